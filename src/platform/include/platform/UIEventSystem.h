#pragma once
// Pointer events for widgets. After the input stage of every frame the event
// system finds, per pointer (each touch by finger id, and the mouse as -1),
// the topmost graphic that takes pointer hits, and turns presses, moves and
// releases into enter/exit, down/up, click and drag events, and the mouse
// wheel into scroll events. An event goes to the nearest object, from the hit
// upwards, with an enabled component that handles it; clicks go to the
// topmost widget only.
//
// Touches and the mouse: a desktop backend reports the mouse as finger 0 as
// well, so mouse buttons press widgets only while no touch is down (the
// mouse still moves and hovers).
#include <map>
#include <vector>

#include "platform/Engine.h"

namespace ib {

class Graphic;
class RenderSystem;

/// One pointer's state, handed to the handlers. Positions in screen pixels.
struct PointerEventData {
  int pointerId = -1;
  Vector2 position;
  /// Movement since the last frame.
  Vector2 delta;
  Vector2 pressPosition;
  /// The wheel's motion this frame (the mouse only), as Input::mouseScrollDelta.
  Vector2 scrollDelta;
  bool pressed = false;
  bool dragging = false;
  /// The press may still become a click (cleared once a drag takes over).
  bool eligibleForClick = false;
  /// Drags start only after the pointer moved pixelDragThreshold pixels;
  /// sliders clear this to follow the pointer at once.
  bool useDragThreshold = true;
  /// The topmost pointer target under the pointer, and what the press and the
  /// drag went to. Null when none.
  Ref<GameObject> hit;
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> pointerDrag;
  std::vector<Ref<GameObject>> hovered;  // objects that got enter and not yet exit
};

// Handler interfaces: a component implements the ones it needs.
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
/// A release over the same widget that took the press.
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
/// Sent at the press to the widget that may be dragged (scroll views stop gliding).
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
/// The mouse wheel turned over the widget (the nearest handler from the hit upwards).
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
struct ISelectHandler {
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
struct IDeselectHandler {
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
/// Called every frame on the selected object, after the pointers (keyboard text).
struct IUpdateSelectedHandler {
  virtual ~IUpdateSelectedHandler() = default;
  virtual void OnUpdateSelected() = 0;
};

/// The engine system that routes pointers to widgets (one per engine; every
/// canvas makes sure it exists).
class EventSystem : public EngineSystem {
 public:
  /// The current engine's event system, or null.
  static EventSystem* current();
  /// The current engine's event system, added when missing.
  static EventSystem* Ensure();

  /// True when pointer `pointerId` (a finger id; -1 the mouse) was over a
  /// widget that takes pointer hits at its last position this frame.
  static bool IsPointerOverGameObject(int pointerId = -1);
  /// True when any current touch is over such a widget.
  static bool IsAnyTouchOverGameObject();

  /// Pixels a pressed pointer must move before a drag starts.
  float pixelDragThreshold = 10;

  /// The topmost graphic taking pointer hits at a screen pixel, or null.
  Graphic* RaycastTop(Vector2 screen) const;
  /// Every graphic taking pointer hits at a screen pixel, topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screen) const;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  /// Moves the selection (deselect and select handlers run).
  void SetSelectedGameObject(GameObject* go);
  /// A pointer's state this frame, or null when it is not known.
  const PointerEventData* pointer(int pointerId) const;

  /// The nearest object from `go` upwards with an enabled component of
  /// interface H, and that component.
  template <class H>
  static H* FindHandler(GameObject* go, GameObject** owner = nullptr) {
    for (GameObject* g = go; g; g = g->parent()) {
      if (!g->activeInHierarchy()) continue;
      for (auto& c : g->components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (H* h = ComponentAs<H>(c.get())) {
          if (owner) *owner = g;
          return h;
        }
      }
    }
    return nullptr;
  }

  /// Registers the widget overlay with the engine's render system (once per
  /// render system; canvases and every frame's input stage call this).
  void AttachOverlay();
  void OnAfterInput() override;
  void OnObjectDestroyed(GameObject* go) override;

 private:
  PointerEventData& State(int id);
  void ProcessPointer(PointerEventData& e, GameObject* hit, Vector2 pos, bool down, bool up, bool canceled);
  void UpdateHover(PointerEventData& e, GameObject* newHit);
  void Press(PointerEventData& e);
  void Release(PointerEventData& e, bool canceled);
  void Drag(PointerEventData& e);

  std::map<int, PointerEventData> pointers_;
  Ref<GameObject> selected_;
  bool mousePressActive_ = false;
  RenderSystem* overlayOn_ = nullptr;
};

}  // namespace ib
