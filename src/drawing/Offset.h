#pragma once
// The touch calibration kept in the preferences: the offset from the finger
// to the drawn point and the pen's deflection, both in world units.
#include "platform/Math.h"

namespace ib {

class Offset {
 public:
  static void UseOffset(bool flag);
  static void WriteOffset(Vector2 offset);
  /// Zero for an axis never stored, or stored as no finite number.
  static Vector2 ReadOffset();
  static float GetDeflection();
  static void SetDeflection(float deflection);
};

}  // namespace ib
