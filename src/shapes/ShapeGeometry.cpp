#include "shapes/ShapeGeometry.h"

#include <cmath>

namespace ib {
namespace ShapeGeometry {
namespace {

constexpr Vector3 kForward{0, 0, 1};
constexpr int kMaxSegments = 100000;  // far beyond any level; keeps a typo from eating memory

Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Normalized(Vector3 v) {
  float m = v.magnitude();
  return m > 1e-5f ? v / m : Vector3{};
}
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

// The offset that moves an end edge of an open arc `border` outwards, along
// the inner edge line so that the edge stays parallel to itself. `normal`
// points into the band; `dist` is the far inner corner's distance from the
// edge. When that corner lies on the edge line (a pie whose inner corners
// meet at the centre) the inner edge gives no direction, and the edge is
// pushed straight out instead of being sent to infinity.
Vector3 CapOffset(Vector3 from, Vector3 along, Vector3 normal, float dist, float border) {
  if (std::fabs(dist) < 1e-5f) return normal * border;
  float t = border / dist;
  Vector3 n = from + (along - from) * t;
  return n - from;
}

template <class T>
void Fit(std::vector<T>& v, size_t count) {
  if (v.size() != count) v.assign(count, T{});
}

bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

Vector3 GetPos(float r, float angle) {
  float rad = angle * kDeg2Rad;
  return {Sin(rad) * r, Cos(rad) * r, 0};
}

bool BuildBand(Band& band, std::vector<Vector3>& vertices, std::vector<int>& indexes, std::vector<Vector2>& uvs,
               std::string* error) {
  if (error) error->clear();
  const int begin = band.begin, end = band.end, depth = band.depth;
  const float border = band.border;
  if (depth <= 0) return Refuse(error, "depth " + std::to_string(depth) + " is not positive");
  if (end < begin) return Refuse(error, "end " + std::to_string(end) + " lies before begin " + std::to_string(begin));
  if (border != 0 && depth >= 180)
    return Refuse(error, "a bordered band needs a depth below 180, not " + std::to_string(depth));
  const long long span = static_cast<long long>(end) - begin;
  const int n = static_cast<int>(std::floor(static_cast<float>(span) / static_cast<float>(depth)));
  if (n > kMaxSegments) return Refuse(error, std::to_string(n) + " segments are too many");

  if (band.radius < band.width) band.width = band.radius;
  if (band.width < 0) band.width = 0;

  const size_t count = 6 * static_cast<size_t>(n) + 6;
  Fit(vertices, count);
  Fit(indexes, count);
  Fit(uvs, count);

  // Each straight edge lies border away from its unbordered place when the
  // corners move out by border / sin of the half corner angle (truncated to whole degrees).
  const int half = (180 - depth) / 2;
  const float e = border == 0 ? 0.0f : border / Sin(static_cast<float>(half) * kDeg2Rad);
  const float rIn = band.radius - band.width - e;
  const float rOut = band.radius + e;
  const bool open = span < 360;

  int s = 0;
  for (long long a = begin; a <= static_cast<long long>(end) - depth && s < n; a += depth, ++s) {
    const float a0 = static_cast<float>(a), a1 = static_cast<float>(a + depth);
    Vector3 i0 = GetPos(rIn, a0), o0 = GetPos(rOut, a0);
    Vector3 i1 = GetPos(rIn, a1), o1 = GetPos(rOut, a1);
    if (open && border > 0 && a == begin) {
      Vector3 normal = Normalized(Cross(o0 - i0, kForward));
      Vector3 d = CapOffset(i0, i1, normal, Dot(normal, i1 - i0), border);
      o0 -= d;
      i0 -= d;
      Vector3 moved = Normalized(Cross(o0 - i0, kForward));
      if (Dot(moved, i1 - i0) < 0 && rIn < 0) i1 = i0;
    }
    if (open && border > 0 && a + depth > static_cast<long long>(end) - depth) {
      Vector3 normal = Normalized(Cross(kForward, o1 - i1));
      Vector3 d = CapOffset(i1, i0, normal, Dot(normal, i0 - i1), border);
      o1 -= d;
      i1 -= d;
    }
    Vector3* v = &vertices[6 * static_cast<size_t>(s)];
    v[0] = i0;
    v[1] = o0;
    v[2] = i1;
    v[3] = i1;
    v[4] = o0;
    v[5] = o1;
  }
  for (size_t j = 0; j < count; ++j) {
    indexes[j] = static_cast<int>(j);
    uvs[j] = Vector2{0, 0};
  }
  return true;
}

void BuildRect(Rect rect, float border, std::vector<Vector3>& vertices, std::vector<int>& indexes,
               std::vector<Vector2>& uvs) {
  const float xMin = rect.x - border, yMin = rect.y - border;
  const float xMax = rect.x + rect.width + border, yMax = rect.y + rect.height + border;
  const Vector3 a{xMin, yMin, 0}, b{xMin, yMax, 0}, c{xMax, yMin, 0}, d{xMax, yMax, 0};
  Fit(vertices, 6);
  Fit(indexes, 6);
  Fit(uvs, 6);
  const Vector3 order[6] = {a, b, c, c, b, d};
  for (int j = 0; j < 6; ++j) {
    vertices[j] = order[j];
    indexes[j] = j;
    uvs[j] = Vector2{0, 0};
  }
}

}  // namespace ShapeGeometry
}  // namespace ib
