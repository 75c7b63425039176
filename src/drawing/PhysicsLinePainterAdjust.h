#pragma once
// The painter of the touch-calibration screen: test strokes built and let
// fall as in a level, but outside any level. They spend no ink, never start
// play, know no hints, and always carry the calibration offset.
#include <string>

#include "drawing/PhysicsLinePainter.h"

namespace ib {

struct Touch;

class PhysicsLinePainterAdjust : public PhysicsLinePainter {
 public:
  void Start() override;
  bool IsPointInsideCollider(Vector3 point) const override;
  void ResetPen(Vector3 point) override;
  float CalculateMass(float length) const override { return length < 0.5f ? 900.0f : 300.0f * length; }
  /// The pen template this painter draws with.
  static std::string OffsetPen() { return "redpen1"; }
  static bool IsTouchEnded(const Touch& touch);

 protected:
  bool LevelStopsPainting() const override { return false; }
  bool LevelRefusesStroke() const override { return false; }
  bool KeepsPause() const override { return false; }
  bool SegmentBlocked(Vector3 last, Vector2 d, float dist) const override;
  bool TagsSegments() const override { return false; }
  bool StartsPlay() const override { return false; }
  void CountInk(float) override {}
  void PencilSound() override {}
  void StrokeFinished() override {}
};

}  // namespace ib
