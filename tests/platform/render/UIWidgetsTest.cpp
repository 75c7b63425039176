// Toggles, sliders, input fields and scroll views driven by pointer and keys.
#include <algorithm>

#include "UIFixture.h"

namespace ib::uitest {
namespace {

using UIWidgetsTest = UIFixture;

// The check lies over the middle of the box, which is where the tests tap, so it is taken out of
// raycasting and the press reaches the toggle's own image. A null group leaves the toggle
// independent of the others.
Toggle* MakeToggle(const std::string& name, GameObject* parent, Vector2 pos, ToggleGroup* group = nullptr) {
  GameObject* g = UIFixture::Box(name, parent, pos, {80, 80});
  g->AddComponent<Image>();
  GameObject* check = UIFixture::Box("check", g, {}, {40, 40});
  Image* mark = check->AddComponent<Image>();
  mark->raycastTarget = false;
  Toggle* t = g->AddComponent<Toggle>();
  t->graphic = mark;
  t->group = group;
  return t;
}

// Two taps report true and then false. The tint is read only after ten frames because the check
// fades rather than switching at once.
TEST_F(UIWidgetsTest, ToggleFlipsOnClickAndShowsItsCheck) {
  Toggle* t = MakeToggle("t", canvasGo, {0, 0});
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
  Tap(At({0, 0}));
  EXPECT_TRUE(t->isOn());
  Tap(At({0, 0}));
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  Frame(10);
  EXPECT_FLOAT_EQ(t->graphic->tint().a, 0);  // the check fades out while off
  // The silent setter already leaves the value true, so the notifying setter after it has nothing
  // to change. The list stays at two entries, yet the check still fades back in.
  t->SetIsOnWithoutNotify(true);
  t->SetIsOn(true);  // no change: no call
  EXPECT_EQ(seen.size(), 2u);
  Frame(10);
  EXPECT_FLOAT_EQ(t->graphic->tint().a, 1);
}

TEST_F(UIWidgetsTest, ToggleGroupKeepsOneOn) {
  ToggleGroup* group = canvasGo->AddComponent<ToggleGroup>();
  Toggle* a = MakeToggle("a", canvasGo, {-100, 0}, group);
  Toggle* b = MakeToggle("b", canvasGo, {100, 0}, group);
  // Done before the listeners are added, so the log starts empty with a already on.
  a->SetIsOn(true);
  std::vector<std::string> log;
  a->onValueChanged.AddListener([&](bool v) { log.push_back(std::string("a") + (v ? "1" : "0")); });
  b->onValueChanged.AddListener([&](bool v) { log.push_back(std::string("b") + (v ? "1" : "0")); });
  Tap(At({100, 0}));
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  // The order matters: the toggle that loses reports off before the tapped one reports on.
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b1"}));
  Tap(At({100, 0}));  // the last one on stays on
  EXPECT_TRUE(b->isOn());
  EXPECT_EQ(log.size(), 2u);
  // With switching off allowed, the same tap that was refused above now leaves the whole group
  // off.
  group->allowSwitchOff = true;
  Tap(At({100, 0}));
  EXPECT_FALSE(b->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UIWidgetsTest, SliderFollowsThePointerAndClamps) {
  GameObject* g = Box("slider", canvasGo, {0, 0}, {200, 20});  // x 220..420
  g->AddComponent<Image>();
  // The fill has no size of its own. The slider moves its anchors, so its width is the share of
  // the parent between them.
  GameObject* fill = Box("fill", g, {}, {0, 0});
  Slider* s = g->AddComponent<Slider>();
  s->fillRect = fill;
  s->maxValue = 10;
  std::vector<float> values;
  s->onValueChanged.AddListener([&](float v) { values.push_back(v); });

  // 270 is 50 of the 200 pixels past the left edge at 220, so 0.25 of the maximum 10 gives 2.5.
  Down({270, 568});  // a quarter along: the value jumps there
  Frame();
  EXPECT_FLOAT_EQ(s->value(), 2.5f);
  EXPECT_FLOAT_EQ(fill->rect()->anchorMax.x, 0.25f);
  // 150 of 200 pixels gives 7.5. The bar spans y 558 to 578, so at 580 the pointer has left it and
  // the drag still goes on.
  Move({370, 580});  // no drag threshold for sliders
  Frame();
  EXPECT_FLOAT_EQ(s->value(), 7.5f);
  Move({900, 568});
  Frame();
  Up({900, 568});
  Frame();
  EXPECT_FLOAT_EQ(s->value(), 10);
  // One entry for each change: the release at the clamped end adds no second 10.
  EXPECT_EQ(values, (std::vector<float>{2.5f, 7.5f, 10}));
  ExpectRect(UILayout::ScreenRect(fill), {220, 558, 200, 20});

  s->wholeNumbers = true;
  s->direction = Slider::Direction::RightToLeft;
  // 53 of 200 pixels is 0.265, mirrored to 0.735, so 7.35 rounds to 7. The fill now grows from the
  // right edge, which puts its left anchor at 1 - 0.7 = 0.3.
  Tap({273, 568});  // 26.5% from the left is 73.5% of a right-to-left slider
  EXPECT_FLOAT_EQ(s->value(), 7);
  EXPECT_FLOAT_EQ(fill->rect()->anchorMin.x, 0.3f);

  s->SetValue(-4);  // out of range from code
  EXPECT_FLOAT_EQ(s->value(), 0);
  s->SetInteractable(false);
  // If the slider still took input, 400 would mean 0.9 from the left, or 0.1 mirrored, and the
  // value would become 1. The tap is placed where a wrong reaction would show.
  Tap({400, 568});
  EXPECT_FLOAT_EQ(s->value(), 0);
}

// A press on the handle stores how far it is from the handle's centre, and the drag keeps that
// distance. A press on the bare bar, as in the test above, jumps instead.
TEST_F(UIWidgetsTest, SliderHandleKeepsItsGrabPoint) {
  GameObject* g = Box("slider", canvasGo, {0, 0}, {200, 20});
  g->AddComponent<Image>();
  GameObject* area = GameObject::Create("area", g);  // fills the slider
  GameObject* handle = Box("handle", area, {}, {20, 0});
  handle->AddComponent<Image>();
  Slider* s = g->AddComponent<Slider>();
  s->handleRect = handle;
  s->SetValue(0.5f);
  EXPECT_NEAR(UILayout::ScreenCenter(handle).x, 320, 0.01f);
  // The handle spans 310 to 330, so this press is 5 pixels right of its centre. Without the grab
  // offset the value would jump to 0.525.
  Down({325, 568});  // on the handle, right of its centre: no jump
  Frame();
  EXPECT_FLOAT_EQ(s->value(), 0.5f);
  // The centre follows to 345 - 5 = 340, which is 120 of 200 pixels, so 0.6. Ignoring the offset
  // would give 0.625.
  Move({345, 568});
  Frame();
  EXPECT_NEAR(s->value(), 0.6f, 1e-5f);
  Up({345, 568});
  Frame();
}

// An input field together with the two texts it drives: the label mirrors the value, and the hint
// is enabled only while there is nothing to show.
struct Field {
  InputField* field;
  Text* label;
  Text* hint;
};

// Both texts are children of the field's box and do nothing for it until they are assigned to
// textComponent and placeholder.
Field MakeField(GameObject* parent, Vector2 pos) {
  GameObject* g = UIFixture::Box("field", parent, pos, {300, 60});
  g->AddComponent<Image>();
  Text* label = GameObject::Create("Text", g)->AddComponent<Text>();
  Text* hint = GameObject::Create("Placeholder", g)->AddComponent<Text>();
  hint->text = "Enter name";
  InputField* f = g->AddComponent<InputField>();
  f->textComponent = label;
  f->placeholder = hint;
  return {f, label, hint};
}

// Follows one field through its whole life: text before focus is dropped, typing and deleting
// report through onValueChanged, and each way of ending the edit reports once through onEndEdit.
TEST_F(UIWidgetsTest, InputFieldTakesTypedTextWhileFocused) {
  Field fx = MakeField(canvasGo, {0, 0});
  InputField* f = fx.field;
  std::vector<std::string> changes, ends;
  f->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
  f->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
  EXPECT_TRUE(fx.hint->enabled());

  // Sends a whole string as one text event and runs the frame that delivers it.
  auto type = [&](const std::string& s) {
    InputEvent e{};
    e.type = InputEvent::Text;
    e.text = s;
    Input::Push(e);
    Frame();
  };
  // Press and release go into separate frames, as with a real key. The event is reused, so the
  // release carries the same key.
  auto key = [&](Key k) {
    InputEvent e{};
    e.type = InputEvent::KeyDown;
    e.key = k;
    Input::Push(e);
    Frame();
    e.type = InputEvent::KeyUp;
    Input::Push(e);
    Frame();
  };
  type("ignored");  // not focused yet
  EXPECT_EQ(f->text(), "");

  Tap(At({0, 0}));
  EXPECT_TRUE(f->isFocused());
  type("Hello");
  EXPECT_EQ(f->text(), "Hello");
  EXPECT_EQ(fx.label->text, "Hello");
  EXPECT_FALSE(fx.hint->enabled());
  key(Key::Backspace);
  EXPECT_EQ(f->text(), "Hell");
  // Each backspace character acts and reports on its own, so this one event adds "Hel", "He" and
  // "Hep" to the changes.
  type("\b\bp");  // backspaces typed as text characters
  EXPECT_EQ(f->text(), "Hep");
  // "Hep" already uses three of the five characters, so only "lo" of the next text fits and the
  // rest is dropped.
  f->characterLimit = 5;
  type("lo world");
  EXPECT_EQ(f->text(), "Heplo");
  // Characters that arrive together are reported as one change, while deletions are reported one
  // by one.
  EXPECT_EQ(changes, (std::vector<std::string>{"Hello", "Hell", "Hel", "He", "Hep", "Heplo"}));

  key(Key::Return);
  EXPECT_FALSE(f->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"Heplo"}));
  type("x");
  EXPECT_EQ(f->text(), "Heplo");

  // A press elsewhere ends the edit as well.
  Tap(At({0, 0}));
  EXPECT_TRUE(f->isFocused());
  // The field is 60 high around the centre, so a tap 400 above it lands well outside.
  Tap(At({0, 400}));
  EXPECT_FALSE(f->isFocused());
  // The second edit changed nothing and still reports its end.
  EXPECT_EQ(ends.size(), 2u);

  f->SetInteractable(false);
  Tap(At({0, 0}));
  EXPECT_FALSE(f->isFocused());
}

// Append goes through the same filter and limit without focus, events or frames, so the cases need
// no taps.
TEST_F(UIWidgetsTest, InputFieldFiltersByContentTypeAndCountsCharacters) {
  InputField* f = MakeField(canvasGo, {0, 0}).field;
  struct Case {
    InputField::ContentType type;
    // Zero means no limit, as the cases that keep more than zero characters show.
    int limit;
    // A minus counts only in front, a second decimal point is dropped, and alphanumeric text loses
    // spaces and punctuation. The last case keeps three characters that take 1 + 2 + 3 = 6 bytes,
    // so the limit cannot be counting bytes.
    std::string typed, want;
  } cases[] = {
      {InputField::ContentType::IntegerNumber, 0, "a1-2", "12"},
      {InputField::ContentType::IntegerNumber, 0, "-5x", "-5"},
      {InputField::ContentType::DecimalNumber, 0, "3.1.4", "3.14"},
      {InputField::ContentType::Alphanumeric, 0, "ab c_1!", "abc1"},
      {InputField::ContentType::Standard, 3, "n\xC3\xA9\xE6\x97\xA5x", "n\xC3\xA9\xE6\x97\xA5"},  // "né日x"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears what the last case left, since old text would use up the limit and decide whether a
    // minus or a point is still allowed.
    f->SetTextWithoutNotify("");
    f->contentType = c.type;
    f->characterLimit = c.limit;
    f->Append(c.typed);
    EXPECT_EQ(f->text(), c.want);
  }
  f->characterLimit = 2;
  f->SetText("\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5");  // three wide characters from code, cut to two
  EXPECT_EQ(f->text(), "\xE6\x97\xA5\xE6\x97\xA5");
  // Removes a whole character, here three bytes. Cutting one byte would leave broken UTF-8.
  f->Backspace();
  EXPECT_EQ(f->text(), "\xE6\x97\xA5");
}

// A vertical list: view 300 x 400 (x 170..470, y 368..768), content hung
// from the view's top edge.
struct List {
  ScrollRect* sr;
  GameObject* content;
};

// The content's anchor and pivot both sit at the middle of the view's top edge, so its anchored y
// is simply the distance scrolled: 0 at the top and contentHeight - 400 at the bottom.
List MakeList(GameObject* parent, float contentHeight) {
  GameObject* view = UIFixture::Box("view", parent, {0, 0}, {300, 400});
  view->AddComponent<Image>();
  view->AddComponent<RectMask2D>();
  ScrollRect* sr = view->AddComponent<ScrollRect>();
  GameObject* content = UIFixture::Box("content", view, {0, 0}, {300, contentHeight});
  content->rect()->anchorMin = content->rect()->anchorMax = {0.5f, 1};
  content->rect()->pivot = {0.5f, 1};
  sr->content = content;
  sr->horizontal = false;
  return {sr, content};
}

// Grows as the finger moves up and lower rows come into view.
float Y(const List& l) { return l.content->rect()->anchoredPosition.y; }

TEST_F(UIWidgetsTest, ScrollViewDragsAndClampsAtItsEnds) {
  List l = MakeList(canvasGo, 1000);
  l.sr->movementType = ScrollRect::MovementType::Clamped;
  // Without inertia the content must stay where the finger leaves it, so the distances can be
  // checked exactly.
  l.sr->inertia = false;
  EXPECT_FLOAT_EQ(l.sr->verticalNormalizedPosition(), 1);  // showing the top
  Swipe(At({0, -100}), At({0, 100}));
  EXPECT_NEAR(Y(l), 200, 0.01f);  // the content followed the finger exactly
  Frame(30);
  EXPECT_NEAR(Y(l), 200, 0.01f);
  // 200 of the 600 hidden pixels are scrolled, and the normalized position counts from the bottom:
  // 1 - 200 / 600.
  EXPECT_NEAR(l.sr->verticalNormalizedPosition(), 2.0f / 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(l.content->rect()->anchoredPosition.x, 0);  // horizontal is off

  // The first swipe of 400 takes the content from 200 to its end at 600. The second has nowhere
  // left to go and must change nothing.
  Swipe(At({0, -150}), At({0, 250}), 4);
  Swipe(At({0, -150}), At({0, 250}), 4);
  EXPECT_NEAR(Y(l), 600, 0.01f);  // 1000 - 400: the bottom end
  EXPECT_NEAR(l.sr->verticalNormalizedPosition(), 0, 1e-4f);

  l.sr->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(Y(l), 300, 0.01f);

  // Content shorter than the view does not move.
  List small = MakeList(canvasGo, 200);
  small.sr->movementType = ScrollRect::MovementType::Clamped;
  Swipe(At({0, 0}), At({0, 100}));
  EXPECT_NEAR(Y(small), 0, 0.01f);
}

// The content leaves 3600 pixels to scroll, so the glide has to die down by itself and is not cut
// short by the end of the list.
TEST_F(UIWidgetsTest, ScrollViewGlidesAfterAFlingAndSlowsToAStop) {
  List l = MakeList(canvasGo, 4000);
  l.sr->movementType = ScrollRect::MovementType::Clamped;
  Swipe(At({0, -100}), At({0, 50}), 5);  // 30 px a frame
  float released = Y(l);
  EXPECT_GT(released, 150);  // the glide began in the frame of the release
  EXPECT_GT(l.sr->velocity().y, 500);
  Frame(10);
  float later = Y(l);
  EXPECT_GT(later, released + 100);
  // The distance covered in the first ten frames; the next ten must cover less.
  float prevStep = later - released;
  Frame(10);
  EXPECT_LT(Y(l) - later, prevStep);  // slowing down
  Frame(600);
  // Compared exactly: the velocity must really become zero, not just very small, or the list would
  // creep on.
  EXPECT_EQ(l.sr->velocity().y, 0);
  float stopped = Y(l);
  Frame(10);
  EXPECT_EQ(Y(l), stopped);

  // A press stops the glide at once.
  l.sr->SetVelocity({0, 1000});
  Frame(2);
  Down(At({0, 0}));
  Frame();
  // Taken after the frame that handles the press, so any later movement means the glide survived
  // it.
  float held = Y(l);
  Frame(5);
  EXPECT_EQ(Y(l), held);
  Up(At({0, 0}));
  Frame();
}

TEST_F(UIWidgetsTest, ClampedGlideStopsAtTheEndAndElasticSpringsBack) {
  List l = MakeList(canvasGo, 1000);
  l.sr->movementType = ScrollRect::MovementType::Clamped;
  // 60 pixels a frame, leaving the content at 300 with 300 more to go before the end.
  Swipe(At({0, -100}), At({0, 200}), 5);  // a hard fling towards the bottom end
  float highest = 0;
  for (int i = 0; i < 120; ++i) {
    Frame();
    // The peak is tracked in every frame, because an overshoot that was corrected later would not
    // show in the final position.
    highest = std::max(highest, Y(l));
  }
  EXPECT_LT(highest, 600.01f);
  EXPECT_NEAR(Y(l), 600, 0.01f);
  EXPECT_EQ(l.sr->velocity().y, 0);

  // Elastic: pulled past the top it follows the finger less, then springs back.
  l.sr->movementType = ScrollRect::MovementType::Elastic;
  l.sr->SetVerticalNormalizedPosition(1);
  Down(At({0, 100}));
  Frame();
  for (int i = 1; i <= 5; ++i) {
    // The finger goes down 100 pixels in steps of 20 while the list is already at its top, so all
    // of the pull is past the end.
    Move(At({0, 100.0f - 20.0f * static_cast<float>(i)}));
    Frame();
  }
  float pulled = Y(l);
  EXPECT_LT(pulled, -10);
  EXPECT_GT(pulled, -100);  // less than the finger's 100
  Up(At({0, 0}));
  Frame(60);
  EXPECT_NEAR(Y(l), 0, 0.05f);
}

// One notch moves the content 60 pixels. The cases run in order, each starting where the last one
// ended: 60, then 30 more to 90, then 600 at the bottom, and 600 - 120 = 480 on the way back.
// Elastic gives the same numbers as Clamped, because the wheel does not pull past an end.
TEST_F(UIWidgetsTest, TheWheelScrollsTheViewUnderTheMouseAlongItsAxisUpToItsEnds) {
  List l = MakeList(canvasGo, 1000);  // 600 hidden below
  for (auto type : {ScrollRect::MovementType::Clamped, ScrollRect::MovementType::Elastic}) {
    l.sr->movementType = type;
    l.sr->SetVerticalNormalizedPosition(1);
    struct Case {
      const char* what;
      Vector2 mouse, wheel;
      float y;  // the content's position after it, from the one before
    } cases[] = {
        {"a notch down shows what lies below", At({0, 0}), {0, -1}, 60},
        {"half a notch of a smooth wheel", At({0, 0}), {0, -0.5f}, 90},
        {"sideways: the list does not scroll that way", At({0, 0}), {3, 0}, 90},
        {"beside the view", At({250, 0}), {0, -1}, 90},
        {"a long spin stops at the bottom end", At({0, 0}), {0, -40}, 600},
        {"back up", At({0, 100}), {0, 2}, 480},
        {"and past the top end", At({0, 100}), {0, 40}, 0},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      // The move is queued before the wheel so that, within the same frame, the wheel goes to
      // whatever lies under the new position.
      Push(InputEvent::MouseMove, k.mouse);
      Push(InputEvent::Scroll, k.wheel);
      Frame();
      EXPECT_EQ(Input::mouseScrollDelta(), k.wheel);
      EXPECT_NEAR(Y(l), k.y, 0.01f);
      Frame(10);  // no glide, no spring: the wheel moved it only where it may rest
      EXPECT_NEAR(Y(l), k.y, 0.01f);
      EXPECT_EQ(Input::mouseScrollDelta(), Vector2{}) << "a frame's wheel is spent in that frame";
    }
  }
}

TEST_F(UIWidgetsTest, ScrollViewSnapsToAChildByCode) {
  List l = MakeList(canvasGo, 1000);
  // Hangs an item from the content's top edge with its centre fromTop below it.
  auto item = [&](float fromTop) {
    GameObject* g = Box("item", l.content, {0, -fromTop}, {300, 100});
    g->rect()->anchorMin = g->rect()->anchorMax = {0.5f, 1};
    return g;
  };
  GameObject* mid = item(700);
  GameObject* last = item(950);
  std::vector<Vector2> seen;
  l.sr->onValueChanged.AddListener([&](Vector2 p) { seen.push_back(p); });
  // The item's centre is 700 down and the view's centre is 200 below its top, so the content moves
  // to 700 - 200 = 500.
  l.sr->SnapTo(mid);
  EXPECT_NEAR(Y(l), 500, 0.01f);
  EXPECT_NEAR(UILayout::ScreenCenter(mid).y, 568, 0.01f);  // the view's centre
  Frame();
  EXPECT_EQ(seen.size(), 1u);
  // Centring would need 950 - 200 = 750, but the content ends at 600.
  l.sr->SnapTo(last);  // as far as the content's end allows
  EXPECT_NEAR(Y(l), 600, 0.01f);
}

}  // namespace
}  // namespace ib::uitest
