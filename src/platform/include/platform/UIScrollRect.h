#pragma once
// A scroll view: the content rectangle moves inside the viewport when the
// pointer drags, glides on with inertia after the release (slowing by
// decelerationRate per second), and is held inside the viewport by an
// elastic pull or a hard clamp. The mouse wheel moves it along the axes it
// scrolls, stopping at the ends. Positions are in the viewport's units; the
// glide runs on real time.
#include "platform/UIEvent.h"
#include "platform/UIEventSystem.h"

namespace ib {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  /// The moving rectangle (a child of the viewport).
  Ref<GameObject> content;
  /// The visible window; this object when null.
  Ref<GameObject> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  /// Seconds the elastic pull takes to bring the content back (roughly).
  float elasticity = 0.1f;
  bool inertia = true;
  /// Fraction of the glide speed kept after one second.
  float decelerationRate = 0.135f;
  /// Content units the wheel moves the content by per notch.
  float scrollSensitivity = 60;
  /// Runs when the content moved, with the normalized position.
  UIEvent<Vector2> onValueChanged;

  /// Content units per second.
  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  /// 0..1 per axis: x 0 shows the content's left end, y 0 its bottom end.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(0, v); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(1, v); }
  /// Moves the content at once so that `child` (below the content) is centred
  /// in the viewport, as far as the content's ends allow; stops the glide.
  void SnapTo(GameObject* child);

  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
  };
  GameObject* view() const;
  bool Ready() const;
  /// Content and view rectangles in the view's units (content at least as large as the view).
  void UpdateBounds();
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentPosition(Vector2 anchored);
  void SetNormalizedAxis(int axis, float v);
  Vector2 ContentPosition() const;
  static float RubberDelta(float overStretching, float viewSize);

  Bounds contentBounds_, viewBounds_;
  Vector2 velocity_;
  Vector2 prevPosition_;
  Vector2 pointerStart_;
  Vector2 contentStart_;
  bool dragging_ = false;
  int dragPointer_ = 0;
  Vector2 lastNormalized_{-1, -1};
};

}  // namespace ib
