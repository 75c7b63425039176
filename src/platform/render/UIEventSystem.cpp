// Pointer routing: hits per pointer, enter/exit, press/release/click, drags,
// selection, and the overlay registration with the renderer.
#include <algorithm>
#include <set>

#include "UIWalk.h"
#include "platform/Input.h"

namespace ib {
namespace {

// Runs `fn` on every enabled component of `go` with interface H. The list is
// taken first: a handler may add or destroy components.
template <class H, class F>
void Execute(GameObject* go, F&& fn) {
  if (!go || !go->activeInHierarchy()) return;
  std::vector<Ref<Component>> comps;
  for (auto& c : go->components()) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (H* h = ComponentAs<H>(c)) fn(*h);
  }
}

GameObject* TopHit(const std::vector<uiwalk::Item>& items, Vector2 pos) {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (uiwalk::Hits(*it, pos)) return it->graphic.get()->gameObject();
  return nullptr;
}

}  // namespace

EventSystem* EventSystem::current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<EventSystem>() : nullptr;
}

EventSystem* EventSystem::Ensure() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  EventSystem* es = e->GetOrAddSystem<EventSystem>();
  es->AttachOverlay();
  return es;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  EventSystem* es = current();
  if (!es) return false;
  const PointerEventData* p = es->pointer(pointerId);
  return p && p->hit.get() != nullptr;
}

bool EventSystem::IsAnyTouchOverGameObject() {
  EventSystem* es = current();
  if (!es) return false;
  for (auto& [id, p] : es->pointers_)
    if (id >= 0 && p.hit.get()) return true;
  return false;
}

const PointerEventData* EventSystem::pointer(int id) const {
  auto it = pointers_.find(id);
  return it == pointers_.end() ? nullptr : &it->second;
}

PointerEventData& EventSystem::State(int id) {
  auto [it, fresh] = pointers_.try_emplace(id);
  if (fresh) it->second.pointerId = id;
  return it->second;
}

Graphic* EventSystem::RaycastTop(Vector2 screen) const {
  std::vector<uiwalk::Item> items;
  uiwalk::Collect(items);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (uiwalk::Hits(*it, screen)) return it->graphic.get();
  return nullptr;
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screen) const {
  std::vector<uiwalk::Item> items;
  uiwalk::Collect(items);
  std::vector<Graphic*> out;
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (uiwalk::Hits(*it, screen)) out.push_back(it->graphic.get());
  return out;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selected_.get() == go) return;
  Ref<GameObject> old = selected_;
  selected_ = go;
  Execute<IDeselectHandler>(old.get(), [](IDeselectHandler& h) { h.OnDeselect(); });
  if (selected_.get() == go) Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::OnObjectDestroyed(GameObject*) {
  // Refs turn null by themselves; nothing is held by raw pointer.
}

void EventSystem::AttachOverlay() {
  Engine* e = Engine::Current();
  RenderSystem* rs = e ? e->GetSystem<RenderSystem>() : nullptr;
  if (!rs || rs == overlayOn_) return;
  rs->AddOverlay([](DrawList& list) { uiwalk::Draw(list); }, 0);
  overlayOn_ = rs;
}

void EventSystem::OnAfterInput() {
  AttachOverlay();
  // Laying out moves and sizes widgets but switches none on or off, so the
  // root canvases found for it are still those of the hit pass. The list
  // keeps its storage from frame to frame.
  static std::vector<Canvas*> roots;
  Canvas::RootCanvases(roots);
  for (Canvas* c : roots) LayoutRebuilder::Rebuild(c->gameObject());

  static std::vector<Touch> touches;  // a copy: handlers may feed input
  touches = Input::touches();
  // The widget list is for hit tests only: a frame with no finger down and no
  // mouse has none to make. With no finger down or lifted, the mouse's is the
  // only test and no handler runs before it, so it walks the scene from the
  // top and stops at the first hit instead. The list keeps its storage.
  static std::vector<uiwalk::Item> items;
  const bool mouse = Input::mousePresent();
  const bool mouseOnly = touches.empty() && (pointers_.empty() || pointers_.rbegin()->first < 0);
  if (!mouseOnly && (mouse || !touches.empty())) uiwalk::Collect(items, roots);
  std::set<int> seen;
  for (const Touch& t : touches) {
    PointerEventData& e = State(t.fingerId);
    seen.insert(t.fingerId);
    bool began = t.phase == TouchPhase::Began;
    bool ended = t.phase == TouchPhase::Ended;
    bool canceled = t.phase == TouchPhase::Canceled;
    ProcessPointer(e, TopHit(items, t.position), t.position, began, ended, canceled);
    if (ended || canceled) UpdateHover(e, nullptr);  // a lifted finger hovers nothing
  }
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    if (it->first >= 0 && !seen.count(it->first)) {
      if (it->second.pressed) Release(it->second, true);
      UpdateHover(it->second, nullptr);
      it = pointers_.erase(it);
    } else {
      ++it;
    }
  }

  // The mouse presses only while no finger is down (a desktop backend also
  // reports it as finger 0); it always moves and, once present, hovers.
  Vector2 at = Input::mousePosition();
  bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
  if (down) mousePressActive_ = touches.empty();
  PointerEventData& m = State(-1);
  bool mouseUp = up && mousePressActive_;
  GameObject* mouseHit = nullptr;
  if (mouse) {
    Graphic* top = mouseOnly ? uiwalk::TopHit(roots, at) : nullptr;
    mouseHit = mouseOnly ? (top ? top->gameObject() : nullptr) : TopHit(items, at);
  }
  ProcessPointer(m, mouseHit, at, down && mousePressActive_, mouseUp, false);
  items.clear();  // holds no widget past the frame
  if (up) mousePressActive_ = false;
  m.scrollDelta = Input::mouseScrollDelta();
  GameObject* scrollOwner = nullptr;
  if (m.scrollDelta != Vector2{} && FindHandler<IScrollHandler>(m.hit.get(), &scrollOwner))
    Execute<IScrollHandler>(scrollOwner, [&](IScrollHandler& h) { h.OnScroll(m); });

  if (GameObject* sel = selected_.get())
    Execute<IUpdateSelectedHandler>(sel, [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
}

void EventSystem::ProcessPointer(PointerEventData& e, GameObject* hit, Vector2 pos, bool down, bool up, bool canceled) {
  e.delta = down ? Vector2{} : pos - e.position;
  e.position = pos;
  e.hit = hit;
  UpdateHover(e, hit);
  if (down) Press(e);
  if (e.pressed) Drag(e);
  if (e.pressed && (up || canceled)) Release(e, canceled);
}

void EventSystem::UpdateHover(PointerEventData& e, GameObject* hit) {
  // Still over what it was over (every frame a mouse rests on a widget): no
  // object enters or leaves, and the chain is the one held.
  size_t same = 0;
  const GameObject* at = hit;
  for (; at && same < e.hovered.size() && e.hovered[same].get() == at; at = at->parent()) ++same;
  if (!at && same == e.hovered.size()) return;

  std::vector<Ref<GameObject>> chain;
  for (GameObject* g = hit; g; g = g->parent()) chain.emplace_back(g);
  auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
    return std::any_of(v.begin(), v.end(), [g](const Ref<GameObject>& r) { return r.get() == g; });
  };
  std::vector<Ref<GameObject>> old = e.hovered;
  e.hovered = chain;
  for (auto& r : old)
    if (GameObject* g = r.get(); g && !contains(chain, g))
      Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
  for (auto& r : chain)
    if (GameObject* g = r.get(); g && !contains(old, g))
      Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void EventSystem::Press(PointerEventData& e) {
  e.pressed = true;
  e.pressPosition = e.position;
  e.delta = {};
  e.dragging = false;
  e.eligibleForClick = true;
  e.useDragThreshold = true;
  GameObject* go = e.hit.get();

  // A press outside the selected widget ends its selection (an input field stops editing).
  GameObject* selectOwner = nullptr;
  FindHandler<ISelectHandler>(go, &selectOwner);
  if (selected_.get() && selectOwner != selected_.get()) SetSelectedGameObject(nullptr);

  GameObject* pressOwner = nullptr;
  if (FindHandler<IPointerDownHandler>(go, &pressOwner))
    Execute<IPointerDownHandler>(pressOwner, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  else
    FindHandler<IPointerClickHandler>(go, &pressOwner);
  e.pointerPress = pressOwner;
  e.rawPointerPress = go;

  GameObject* dragOwner = nullptr;
  FindHandler<IDragHandler>(e.hit.get(), &dragOwner);
  e.pointerDrag = dragOwner;
  if (dragOwner)
    Execute<IInitializePotentialDragHandler>(
        dragOwner, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::Drag(PointerEventData& e) {
  GameObject* drag = e.pointerDrag.get();
  if (!drag || e.delta == Vector2{}) return;
  if (!e.dragging) {
    Vector2 moved = e.position - e.pressPosition;
    if (e.useDragThreshold && moved.sqrMagnitude() < pixelDragThreshold * pixelDragThreshold) return;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    e.dragging = true;
  }
  // A drag taken by another widget (a scroll view under a button) ends the press without a click.
  if (GameObject* press = e.pointerPress.get(); press && press != drag) {
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    e.eligibleForClick = false;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
  }
  if (GameObject* d = e.pointerDrag.get()) Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::Release(PointerEventData& e, bool canceled) {
  Ref<GameObject> press = e.pointerPress;
  if (GameObject* p = press.get()) Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* clickOwner = nullptr;
  FindHandler<IPointerClickHandler>(e.hit.get(), &clickOwner);
  if (!canceled && press.get() && press.get() == clickOwner && e.eligibleForClick)
    Execute<IPointerClickHandler>(clickOwner, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  if (GameObject* d = e.pointerDrag.get(); d && e.dragging)
    Execute<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  e.pressed = false;
  e.dragging = false;
  e.eligibleForClick = false;
  e.pointerPress = nullptr;
  e.rawPointerPress = nullptr;
  e.pointerDrag = nullptr;
}

}  // namespace ib
