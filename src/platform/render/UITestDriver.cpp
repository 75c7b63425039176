// The screen test driver: real pointer and key events through Input::Push.
#include "platform/UITestDriver.h"

#include <algorithm>
#include <functional>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace ib {
namespace {

// A match has to start at a segment boundary: "Play" finds "Root/Play" but not "Root/AutoPlay",
// where the character before the suffix is 'o'. The strict size test keeps both subtractions from
// wrapping.
bool EndsWithPath(const std::string& full, const std::string& path) {
  if (full == path) return true;
  return full.size() > path.size() && full.compare(full.size() - path.size(), path.size(), path) == 0 &&
         full[full.size() - path.size() - 1] == '/';
}

bool IsAbove(const GameObject* a, const GameObject* b) {  // a is b or an ancestor of b
  for (const GameObject* g = b; g; g = g->parent())
    if (g == a) return true;
  return false;
}

// Width and height are not clamped: rectangles that lie apart give negative values, which
// IsVisible relies on. Spans 0..10 and 15..20 give x0 = 15, x1 = 10 and a width of -5.
Rect Overlap(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// The search goes depth first, a parent before its children and roots in order, so the first match
// wins when several objects share a path ending.
GameObject* UITestDriver::Find(const std::string& path) const {
  GameObject* found = nullptr;
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    // An inactive object hides its whole branch from the search. Once there is a match, the
    // remaining calls return here at once.
    if (found || !g->activeInHierarchy()) return;
    if (EndsWithPath(g->Path(), path)) {
      found = g;
      return;
    }
    for (auto& c : g->children()) walk(c.get());
  };
  for (auto& r : engine_.roots()) walk(r.get());
  return found;
}

// This only queues events; callers run a frame afterwards so that the press, move or release is
// handled before the next one is queued.
void UITestDriver::Pointer(int type, Vector2 pos) {
  InputEvent e{};
  e.type = static_cast<InputEvent::Type>(type);
  e.finger = finger_;
  e.position = pos;
  Input::Push(e);
  if (finger_ != 0) return;
  InputEvent m = e;  // finger 0 is also the mouse, as the desktop backend reports it
  m.finger = 0;
  m.type = type == InputEvent::FingerDown ? InputEvent::MouseDown
           : type == InputEvent::FingerUp ? InputEvent::MouseUp
                                          : InputEvent::MouseMove;
  Input::Push(m);
}

// A missing widget gives a default Vector2, so a caller that must tell the two apart has to use
// Find.
Vector2 UITestDriver::CenterOf(const std::string& path) const {
  GameObject* go = Find(path);
  return go ? UILayout::ScreenCenter(go) : Vector2{};
}

bool UITestDriver::Click(const std::string& path) {
  GameObject* go = Find(path);
  if (!go) {
    Log::Error("UITestDriver: no active widget at '", path, "'");
    return false;
  }
  if (!IsVisible(path)) {
    Log::Error("UITestDriver: widget '", path, "' is not visible");
    return false;
  }
  // The position is taken once, so the release lands where the press did even if the first frame
  // moves or destroys the widget.
  Vector2 pos = UILayout::ScreenCenter(go);
  bool reached = true;
  // Without a current event system the cover test is skipped and the click counts as having
  // reached the widget.
  if (EventSystem* es = EventSystem::current()) {
    Canvas::ForceUpdateCanvases();
    Graphic* top = es->RaycastTop(pos);
    // The hit may be the widget itself, something inside it such as a button's label, or one of
    // its ancestors. Anything else counts as covering it.
    if (!top || !(IsAbove(go, top->gameObject()) || IsAbove(top->gameObject(), go))) {
      Log::Error("UITestDriver: '", path, "' is covered at its centre by '",
                 top ? top->gameObject()->Path() : std::string("nothing that takes a press"), "'");
      reached = false;
    }
  }
  // The press is sent even when the widget is covered, so false can also mean that something else
  // received the click.
  Pointer(InputEvent::FingerDown, pos);
  engine_.Frame(1.0 / 60);
  Pointer(InputEvent::FingerUp, pos);
  engine_.Frame(1.0 / 60);
  return reached;
}

bool UITestDriver::Type(const std::string& path, const std::string& text, bool submit) {
  if (!Click(path)) return false;
  // Click ran two frames, whose handlers may have replaced or destroyed the object, so the path is
  // looked up again.
  GameObject* go = Find(path);
  InputField* field = go ? go->GetComponent<InputField>() : nullptr;
  if (!field || !field->isFocused()) {
    Log::Error("UITestDriver: '", path, "' is not an input field that took focus");
    return false;
  }
  InputEvent t{};
  t.type = InputEvent::Text;
  // The whole string travels in one text event and is handled in a single frame.
  t.text = text;
  Input::Push(t);
  engine_.Frame(1.0 / 60);
  if (submit) {
    InputEvent k{};
    k.type = InputEvent::KeyDown;
    k.key = Key::Return;
    Input::Push(k);
    engine_.Frame(1.0 / 60);
    k.type = InputEvent::KeyUp;
    Input::Push(k);
    engine_.Frame(1.0 / 60);
  }
  return true;
}

void UITestDriver::Backspace(int count) {
  InputEvent k{};
  k.key = Key::Backspace;
  for (int i = 0; i < count; ++i) {
    k.type = InputEvent::KeyDown;
    Input::Push(k);
    engine_.Frame(1.0 / 60);
    k.type = InputEvent::KeyUp;
    // The key-up shares a frame with the next key-down, and the frame after the loop takes the
    // last one. A count of 3 therefore runs four frames.
    Input::Push(k);
  }
  engine_.Frame(1.0 / 60);
}

bool UITestDriver::Drag(const std::string& path, Vector2 delta, int frames) {
  GameObject* go = Find(path);
  if (!go || !IsVisible(path)) {
    Log::Error("UITestDriver: no visible widget at '", path, "' to drag");
    return false;
  }
  // At least one move is sent, which also keeps the division below away from zero.
  frames = std::max(frames, 1);
  Vector2 start = UILayout::ScreenCenter(go);
  Pointer(InputEvent::FingerDown, start);
  engine_.Frame(1.0 / 60);
  for (int i = 1; i <= frames; ++i) {
    // Each position is worked out from the start, so rounding does not add up. With 4 frames and a
    // delta of 100 the offsets are 25, 50, 75 and 100.
    Pointer(InputEvent::FingerMove, start + delta * (static_cast<float>(i) / static_cast<float>(frames)));
    engine_.Frame(1.0 / 60);
  }
  Pointer(InputEvent::FingerUp, start + delta);
  engine_.Frame(1.0 / 60);
  return true;
}

bool UITestDriver::IsVisible(const std::string& path) const {
  GameObject* go = Find(path);
  if (!go) return false;
  Canvas* canvas = UILayout::CanvasOf(go);
  if (!canvas || !canvas->isActiveAndEnabled()) return false;
  float alpha = CanvasGroup::AlphaOf(go);
  if (alpha <= 0) return false;
  // A widget that draws shows only through an enabled, not fully transparent graphic.
  auto graphics = go->GetComponents<Graphic>();
  // A widget with no graphics, such as a plain container, passes this test; otherwise one showing
  // graphic is enough.
  if (!graphics.empty() && std::none_of(graphics.begin(), graphics.end(),
                                        [&](Graphic* g) { return g->enabled() && g->DrawColor(alpha).a > 0; }))
    return false;
  Rect r = UILayout::ScreenRect(go);
  Rect view{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  // The walk begins at the parent because a mask clips what is below it, not its own object.
  // Nested masks narrow the view step by step.
  for (const GameObject* g = go->parent(); g; g = g->parent())
    for (RectMask2D* m : g->GetComponents<RectMask2D>())
      if (m->enabled()) view = Overlap(view, UILayout::ScreenRect(g));
  Rect seen = Overlap(r, view);
  // A widget of zero size inside the view still counts, hence >= for it and > for the view. On an
  // 800 wide screen, a widget starting at 900 gives -100 and fails.
  return seen.width >= 0 && seen.height >= 0 && view.width > 0 && view.height > 0;
}

std::string UITestDriver::TextOf(const std::string& path) const {
  GameObject* go = Find(path);
  if (!go) return "";
  // The field's own value is asked for first, since the search through children could return some
  // other label.
  if (InputField* f = go->GetComponent<InputField>()) return f->text();
  if (Text* t = go->GetComponentInChildren<Text>()) return t->text;
  return "";
}

bool UITestDriver::IsInteractable(const std::string& path) const {
  GameObject* go = Find(path);
  Selectable* s = go ? go->GetComponent<Selectable>() : nullptr;
  return s && s->IsInteractable();
}

}  // namespace ib
