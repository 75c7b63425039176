// Pointer routing: clicks, topmost hits, pointer-over per pointer, disabled
// widgets, canvas groups, state tints, drags taken over by scroll views.
#include <set>

#include "UIFixture.h"
#include "platform/Log.h"

namespace ib::uitest {
namespace {

using UIEventsTest = UIFixture;

TEST_F(UIEventsTest, ClickIsAReleaseOverTheWidgetThatTookThePress) {
  int a = 0, b = 0;
  MakeButton("a", canvasGo, {-100, 0}, {100, 100}, &a);
  MakeButton("b", canvasGo, {100, 0}, {100, 100}, &b);
  Tap(At({-100, 0}));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);

  // Pressed on a, released on b: neither clicks.
  Down(At({-100, 0}));
  Frame();
  Up(At({100, 0}));
  Frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);

  // Moving off and back before the release still clicks.
  Down(At({-100, 0}));
  Frame();
  Move(At({300, 400}));
  Frame();
  Move(At({-90, 10}));
  Frame();
  Up(At({-90, 10}));
  Frame();
  EXPECT_EQ(a, 2);

  // Down and up within one frame still makes one click.
  Down(At({100, 0}));
  Up(At({100, 0}));
  Frame(2);
  EXPECT_EQ(b, 1);
}

TEST_F(UIEventsTest, TopmostWidgetTakesTheClickAcrossCanvasesAndSiblings) {
  int under = 0, over = 0, other = 0;
  MakeButton("under", canvasGo, {0, 0}, {200, 200}, &under);
  MakeButton("over", canvasGo, {50, 0}, {200, 200}, &over);  // later sibling: drawn on top
  Tap(At({0, 0}));
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  Tap(At({-80, 0}));  // only `under` is there
  EXPECT_EQ(under, 1);

  // Canvases stack by sorting order, whatever their scene order.
  GameObject* popupGo = GameObject::Create("Popup");
  Canvas* popup = popupGo->AddComponent<Canvas>();
  popup->sortingOrder = 5;
  MakeButton("cover", popupGo, {0, 0}, {100, 100}, &other);
  canvas->sortingOrder = 10;
  Tap(At({0, 0}));
  EXPECT_EQ(over, 2);
  EXPECT_EQ(other, 0);
  popup->sortingOrder = 20;
  Tap(At({0, 0}));
  EXPECT_EQ(other, 1);
  EXPECT_EQ(over, 2);

  // A plain image on top blocks; with raycastTarget off the press passes through.
  GameObject* shade = Box("shade", popupGo, {0, 0}, {640, 1136});
  Image* img = shade->AddComponent<Image>();
  Tap(At({-80, 0}));
  EXPECT_EQ(under, 1);
  img->raycastTarget = false;
  Tap(At({-80, 0}));
  EXPECT_EQ(under, 2);
  EXPECT_EQ(EventSystem::current()->RaycastAll(At({0, 0})).size(), 3u);
}

TEST_F(UIEventsTest, PointerOverWidgetIsTrackedPerPointer) {
  MakeButton("b", canvasGo, {0, 0}, {100, 100});
  Down(At({0, 0}), 0);
  Down(At({0, 400}), 1);
  Frame();
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));
  EXPECT_TRUE(EventSystem::IsAnyTouchOverGameObject());
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(7));  // no such finger

  // Finger 1 slides onto the button, finger 0 away from it.
  Move(At({300, 300}), 0);
  Move(At({10, 10}), 1);
  Frame();
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(1));

  // A lifted finger is over nothing once it is gone.
  Up(At({10, 10}), 1);
  Frame();
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(1));  // the frame of the release still sees it
  Frame();
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));

  // The mouse is pointer -1 and is tested where it last was.
  Push(InputEvent::MouseMove, At({0, 0}));
  Frame();
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
  Push(InputEvent::MouseMove, At({0, -300}));
  Frame();
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(-1));
}

TEST_F(UIEventsTest, TheMouseHoversNothingUntilAMouseEventCame) {
  // Under every pixel, the corner where an unused mouse position points included.
  Button* b = MakeButton("all", canvasGo, {0, 0}, {640, 1136});
  Frame();
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(-1));
  Tap(At({0, 0}));  // fingers bring no mouse
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(-1));
  EXPECT_EQ(b->currentState(), Selectable::State::Normal);
  Push(InputEvent::MouseMove, {0, 0});
  Frame();
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(-1));
  EXPECT_EQ(b->currentState(), Selectable::State::Highlighted);
}

TEST_F(UIEventsTest, PointerOverIsKnownToScriptsInTheSameFrame) {
  MakeButton("b", canvasGo, {0, 0}, {100, 100});
  struct Probe : Component {
    bool seen = false;
    void Update() override { seen = EventSystem::IsPointerOverGameObject(0); }
  };
  Probe* p = GameObject::Create("probe")->AddComponent<Probe>();
  Down(At({0, 0}));
  Frame();
  EXPECT_TRUE(p->seen);
}

TEST_F(UIEventsTest, NonInteractableButtonIgnoresClicksAndStillCoversWhatIsBelow) {
  int below = 0, top = 0;
  MakeButton("below", canvasGo, {0, 0}, {200, 200}, &below);
  Button* b = MakeButton("top", canvasGo, {0, 0}, {100, 100}, &top);
  b->SetInteractable(false);
  Tap(At({0, 0}));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(b->currentState(), Selectable::State::Disabled);
  Frame(10);  // the tint has faded to the disabled colour
  EXPECT_EQ(b->targetGraphic->tint(), b->colors.disabledColor);
  b->Press();  // from code too
  EXPECT_EQ(top, 0);
  b->SetInteractable(true);
  Tap(At({0, 0}));
  EXPECT_EQ(top, 1);
}

TEST_F(UIEventsTest, CanvasGroupsBlockLockAndFade) {
  int below = 0, inGroup = 0;
  MakeButton("below", canvasGo, {0, 0}, {300, 300}, &below);
  GameObject* panel = Box("panel", canvasGo, {0, 0}, {200, 200});
  auto* group = panel->AddComponent<CanvasGroup>();
  Button* b = MakeButton("b", panel, {0, 0}, {100, 100}, &inGroup);

  group->interactable = false;
  Tap(At({0, 0}));
  EXPECT_EQ(inGroup, 0);
  EXPECT_EQ(below, 0);  // still blocks
  EXPECT_FALSE(b->IsInteractable());
  EXPECT_EQ(b->currentState(), Selectable::State::Disabled);

  group->interactable = true;
  group->blocksRaycasts = false;
  Tap(At({0, 0}));
  EXPECT_EQ(inGroup, 0);
  EXPECT_EQ(below, 1);  // the press went through the group

  // Nested groups multiply; a group ignoring its parents starts afresh.
  group->blocksRaycasts = true;
  group->alpha = 0.5f;
  GameObject* inner = Box("inner", panel, {}, {10, 10});
  auto* g2 = inner->AddComponent<CanvasGroup>();
  g2->alpha = 0.5f;
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(inner), 0.25f);
  g2->ignoreParentGroups = true;
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(inner), 0.5f);
  group->interactable = false;
  g2->interactable = true;
  EXPECT_TRUE(CanvasGroup::InteractableAt(inner));
}

// The mouse alone finds its widget by walking the scene from the top; that
// must be the widget the full list of hits puts on top, at every point of a
// scene of overlaps, pass-through graphics, groups, masks, turns and canvases.
TEST_F(UIEventsTest, TheMouseHitsWhatTheListOfHitsPutsOnTop) {
  auto image = [](const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* g = Box(name, parent, pos, size);
    g->AddComponent<Image>();
    return g;
  };
  GameObject* panel = image("panel", canvasGo, {0, 0}, {400, 400});
  image("a", panel, {-50, 0}, {100, 100});
  image("b", panel, {0, 0}, {100, 100});
  image("through", panel, {0, 0}, {200, 200})->GetComponent<Image>()->raycastTarget = false;
  image("off", panel, {0, -100}, {100, 100})->GetComponent<Image>()->SetEnabled(false);
  GameObject* open = Box("open", canvasGo, {}, {640, 1136});
  open->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  GameObject* d = image("d", open, {100, 100}, {100, 100});
  GameObject* e = image("e", d, {}, {50, 50});
  auto* again = e->AddComponent<CanvasGroup>();
  again->ignoreParentGroups = true;
  GameObject* mask = image("mask", canvasGo, {-150, -150}, {100, 100});
  mask->AddComponent<RectMask2D>();
  image("f", mask, {60, 60}, {200, 200});  // clipped to the mask's upper right quarter
  image("turned", canvasGo, {150, -150}, {120, 40})->transform()->localEulerAngles.z = 45;
  // Many graphics on one object that take hits, and one that does not.
  GameObject* stack = image("stack", canvasGo, {-150, 150}, {80, 80});
  for (int i = 0; i < 5; ++i) stack->AddComponent<Image>()->raycastTarget = i != 4;
  GameObject* upper = GameObject::Create("upper");
  upper->AddComponent<Canvas>()->sortingOrder = 1;
  image("top", upper, {0, 200}, {60, 60});
  image("under", canvasGo, {0, 200}, {200, 100});

  std::set<std::string> seen;
  for (int y = -250; y <= 250; y += 25)
    for (int x = -250; x <= 250; x += 25) {
      Vector2 p = At({static_cast<float>(x), static_cast<float>(y)});
      Push(InputEvent::MouseMove, p);
      Frame();
      Graphic* listed = EventSystem::current()->RaycastTop(p);
      GameObject* want = listed ? listed->gameObject() : nullptr;
      GameObject* got = EventSystem::current()->pointer(-1)->hit.get();
      EXPECT_EQ(got, want) << "at " << x << ", " << y << ": " << (got ? got->name : "nothing") << " instead of "
                           << (want ? want->name : "nothing");
      seen.insert(want ? want->name : "nothing");
    }
  for (const char* name : {"panel", "a", "b", "e", "mask", "f", "turned", "stack", "top", "under", "nothing"})
    EXPECT_TRUE(seen.count(name)) << name << " is on top nowhere: the scene does not test it";
}

TEST_F(UIEventsTest, TintFollowsPressAndHover) {
  Button* b = MakeButton("b", canvasGo, {0, 0}, {100, 100});
  b->colors.fadeDuration = 0;
  Graphic* g = b->targetGraphic.get();
  ASSERT_NE(g, nullptr);
  Down(At({0, 0}));
  Frame();
  EXPECT_EQ(b->currentState(), Selectable::State::Pressed);
  EXPECT_EQ(g->tint(), b->colors.pressedColor);
  Up(At({0, 0}));
  Frame();
  EXPECT_EQ(g->tint(), b->colors.normalColor);  // a lifted finger hovers nothing

  Push(InputEvent::MouseMove, At({0, 0}));
  Frame();
  EXPECT_EQ(b->currentState(), Selectable::State::Highlighted);
  Push(InputEvent::MouseMove, At({0, 300}));
  Frame();
  EXPECT_EQ(b->currentState(), Selectable::State::Normal);
}

TEST_F(UIEventsTest, MouseClicksWhenNoFingerIsDown) {
  int clicks = 0;
  MakeButton("b", canvasGo, {0, 0}, {100, 100}, &clicks);
  Push(InputEvent::MouseDown, At({0, 0}));
  Frame();
  Push(InputEvent::MouseUp, At({0, 0}));
  Frame();
  EXPECT_EQ(clicks, 1);
  // A desktop backend reports the mouse as finger 0 too: one click, not two.
  Down(At({0, 0}));
  Push(InputEvent::MouseDown, At({0, 0}));
  Frame();
  Up(At({0, 0}));
  Push(InputEvent::MouseUp, At({0, 0}));
  Frame(2);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UIEventsTest, TwoFingersClickTwoButtons) {
  int a = 0, b = 0;
  MakeButton("a", canvasGo, {-150, 0}, {100, 100}, &a);
  MakeButton("b", canvasGo, {150, 0}, {100, 100}, &b);
  Down(At({-150, 0}), 0);
  Down(At({150, 0}), 3);
  Frame();
  Up(At({-150, 0}), 0);
  Up(At({150, 0}), 3);
  Frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST_F(UIEventsTest, DragOnAButtonInAScrollViewScrollsInsteadOfClicking) {
  GameObject* view = Box("view", canvasGo, {0, 0}, {300, 400});
  view->AddComponent<Image>();
  view->AddComponent<RectMask2D>();
  auto* sr = view->AddComponent<ScrollRect>();
  GameObject* content = Box("content", view, {0, 0}, {300, 1000});
  sr->content = content;
  sr->horizontal = false;
  sr->inertia = false;
  int clicks = 0;
  MakeButton("item", content, {0, 0}, {200, 100}, &clicks);

  Swipe(At({0, 0}), At({0, 5}), 2);  // under the drag threshold: a click
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(content->rect()->anchoredPosition.y, 0);

  Swipe(At({0, 0}), At({0, 60}), 6);
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(content->rect()->anchoredPosition.y, 60, 0.01f);
}

TEST_F(UIEventsTest, HandlersMayDestroyWidgetsDuringEvents) {
  Button* a = MakeButton("a", canvasGo, {0, 0}, {100, 100});
  Button* b = MakeButton("b", canvasGo, {0, 0}, {100, 100});
  GameObject* aGo = a->gameObject();
  int aClicks = 0;
  a->onClick.AddListener([&] { ++aClicks; });
  // The topmost button destroys both at once while a second finger is on them.
  b->onClick.AddListener([&] {
    DestroyImmediate(aGo);
    DestroyImmediate(canvasGo);
  });
  Down(At({0, 0}), 0);
  Down(At({0, 0}), 1);
  Frame();
  Up(At({0, 0}), 0);
  Up(At({0, 0}), 1);
  Frame(3);
  EXPECT_EQ(aClicks, 0);
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));
}

}  // namespace
}  // namespace ib::uitest
