#pragma once
// The vertex arithmetic behind the shape components, apart from the scene so
// that the numbers can be checked on their own. Everything is 32-bit float,
// in the shape's local units, in the XY plane.
#include <string>
#include <vector>

#include "platform/Math.h"

namespace ib {

namespace ShapeGeometry {

/// The degree-to-radian factor the shapes use (a float, as authored).
constexpr float kDeg2Rad = 0.017453292f;

/// The point at radius `r` and `angle` degrees: 0 points up (+y) and angles
/// grow clockwise as seen by the camera (90 points to +x). A negative radius
/// lands on the opposite side of the centre.
Vector3 GetPos(float r, float angle);

/// Numbers of one band (arc, ring, pie or regular polygon) as authored.
struct Band {
  int begin = 0;        ///< start angle, degrees
  int end = 360;        ///< end angle, degrees
  int depth = 70;       ///< angle of one straight segment, degrees
  float radius = 3;     ///< outer radius before the border
  float width = 2.5f;   ///< radial width; clamped to 0..radius by BuildBand
  float border = 0.5f;  ///< growth on every side
};

/// Fills the three buffers with the band: six vertices per segment (two
/// clockwise triangles) and six untouched vertices at the end, indexes 0..n-1
/// and zero texture coordinates. Buffers keep their storage while their
/// length fits. Clamps `band.width` into 0..radius. Numbers that cannot make
/// a band (depth not positive, end before begin, a bordered depth of 180 or
/// more, absurdly many segments) leave everything untouched and return false
/// with the reason in `error`.
bool BuildBand(Band& band, std::vector<Vector3>& vertices, std::vector<int>& indexes, std::vector<Vector2>& uvs,
               std::string* error = nullptr);

/// Fills the buffers with the rectangle `rect` grown by `border` on every
/// side: six vertices A, B, C, C, B, D (lower left, upper left, lower right,
/// lower right, upper left, upper right), two clockwise triangles.
void BuildRect(Rect rect, float border, std::vector<Vector3>& vertices, std::vector<int>& indexes,
               std::vector<Vector2>& uvs);

}  // namespace ShapeGeometry

}  // namespace ib
