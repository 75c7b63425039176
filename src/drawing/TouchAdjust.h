#pragma once
// The calibration target of the touch-calibration screen: a touch below the
// target circle makes the vector from the touch to the circle's centre the
// touch offset, stored at once. The finger and pen pictures show the result;
// the test area below holds the strokes of the calibration painter.
#include "platform/Engine.h"

namespace ib {

class LineRenderer;

class TouchAdjust : public Component {
 public:
  /// Farthest a touch may be from the circle's centre and still count.
  static constexpr float kReach = 2.5f;

  float Deflection = 0.5f;
  Ref<GameObject> Circle;  ///< carries a 2D collider
  Ref<GameObject> Area;    ///< test strokes land below it
  Ref<GameObject> Finger;  ///< local position: the touch relative to the circle
  Ref<GameObject> Pen;
  Vector2 lastOffset;
  Ref<LineRenderer> lr;  ///< the press-range ring

  void OnEnable() override;
  void Start() override;
  void Update() override;

  bool HitCircle(Vector2 touchPos);
  bool HitArea(Vector2 hitPos) const;
  void SetCircle(Vector2 offset);
  void SetFinger(Vector2 offset);
  void SetPen(Vector2 offset);
  void ResetCircle() { SetCircle({0, 0}); }
  void CleanArea();
  void FingerCircle(Vector2 offset);
};

}  // namespace ib
