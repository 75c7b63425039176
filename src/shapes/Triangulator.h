#pragma once
// Ear-clipping triangulation of the simple polygons that free-form ground is
// authored as (no holes, no self-crossing).
#include <string>
#include <vector>

#include "platform/Math.h"

namespace ib {

class Triangulator {
 public:
  /// Triangulates the polygon whose corners are `points` in order (x and y
  /// only; either winding). Returns vertex indices, three per triangle, every
  /// triangle wound clockwise as seen by the camera (the same winding as the
  /// band and rectangle meshes). Fewer than three corners give an empty list.
  /// A polygon that crosses or touches itself, or has no area, gives an empty
  /// list and, when `problem` is given, a short reason in it.
  static std::vector<int> Triangulate(const std::vector<Vector3>& points, std::string* problem = nullptr);
  static std::vector<int> Triangulate(const std::vector<Vector2>& points, std::string* problem = nullptr);

  /// Signed area of the polygon (positive when the corners run counter-clockwise).
  static double Area(const std::vector<Vector2>& points);
};

}  // namespace ib
