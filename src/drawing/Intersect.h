#pragma once
// The segment crossing test that decides whether a stroke takes up the hint.

namespace ib {

class Intersect {
 public:
  /// True when segment p0-p1 crosses segment p2-p3 (touching ends count).
  /// Parallel and collinear segments never cross.
  static bool CheckLineIntersection(float p0_x, float p0_y, float p1_x, float p1_y, float p2_x, float p2_y, float p3_x,
                                    float p3_y) {
    float s1_x = p1_x - p0_x, s1_y = p1_y - p0_y;
    float s2_x = p3_x - p2_x, s2_y = p3_y - p2_y;
    float denom = s1_x * s2_y - s1_y * s2_x;
    if (denom == 0) return false;
    bool denomPositive = denom > 0;
    float sn = s1_x * (p0_y - p2_y) - s1_y * (p0_x - p2_x);
    if ((sn < 0) == denomPositive) return false;
    float tn = (p0_y - p2_y) * s2_x - (p0_x - p2_x) * s2_y;
    if ((tn < 0) == denomPositive) return false;
    auto abs = [](float v) { return v < 0 ? -v : v; };
    return abs(sn) <= abs(denom) && abs(tn) <= abs(denom);
  }
};

}  // namespace ib
