#pragma once
// Fall height from the speed at impact, for the boy's landing pose.
#include <cmath>

namespace ib {

class Parabola {
 public:
  /// Height in world units of a free fall that ends at `velocityY` (units per
  /// second, either sign) under a gravity of 9.8: v^2 / 9.8 * 0.5.
  static float CalcHeight(float velocityY) { return velocityY * velocityY / 9.8f * 0.5f; }
};

}  // namespace ib
