// Collider shapes: each collider type turns its fields into convex pieces in
// body space; ShapeList only keeps pieces that Box2D accepts as they are.
#include <algorithm>
#include <cmath>
#include <string>

#include "Decompose.h"
#include "World.h"

namespace ib::physics {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(const Affine2& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.tx) &&
         std::isfinite(m.ty);
}

// Builds the local-to-world matrix from local x, y and z-rotation up to the root. The angle is
// summed separately, not read back from the matrix, where mirroring or shear would blur it: a
// child at 30 degrees under a parent at 60 gives 90.
void ObjectPose(const GameObject* go, Affine2& ltw, float& angleDegrees) {
  const Transform* t = go->transform();
  ltw =
      Affine2::TRS({t->localPosition.x, t->localPosition.y}, t->localEulerAngles.z, {t->localScale.x, t->localScale.y});
  angleDegrees = t->localEulerAngles.z;
  for (const GameObject* p = go->parent(); p; p = p->parent()) {
    const Transform* pt = p->transform();
    // The parent goes on the left, so the child's transform is applied to a point first.
    ltw = Affine2::TRS({pt->localPosition.x, pt->localPosition.y}, pt->localEulerAngles.z,
                       {pt->localScale.x, pt->localScale.y}) *
          ltw;
    angleDegrees += pt->localEulerAngles.z;
  }
}

// Takes the rotation back out of m and drops the translation, leaving scale and any shear. For a
// 90 degree turn with scale (2, 3), a, b, c, d are 0, 2, -3, 0 and come out as 2, 0, 0, 3.
Affine2 ResidualLinear(const Affine2& m, float angleDegrees) {
  float r = angleDegrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {c * m.a + s * m.b, -s * m.a + c * m.b, c * m.c + s * m.d, -s * m.c + c * m.d, 0, 0};
}

namespace {
// Bounds the size too, since a finite but huge coordinate is also refused.
bool Sane(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }
bool Sane(b2Vec2 v) { return Sane(v.x) && Sane(v.y); }
}  // namespace

bool ShapeList::AddCircle(b2Vec2 c, float r) {
  if (!Sane(c) || !Sane(r) || !(r > 0)) return false;
  Piece p;
  p.kind = Piece::Circle;
  p.count = 1;
  p.v[0] = c;
  p.radius = r;
  pieces.push_back(p);
  return true;
}

// Does not check that the ends differ; EdgeCollider2D drops near-equal neighbours before calling.
bool ShapeList::AddEdge(b2Vec2 a, b2Vec2 b) {
  if (!Sane(a) || !Sane(b)) return false;
  Piece p;
  p.kind = Piece::Edge;
  p.count = 2;
  p.v[0] = a;
  p.v[1] = b;
  pieces.push_back(p);
  return true;
}

// Adds the counter-clockwise convex hull of the points, so input order does not matter and inner
// points vanish. On false, nothing has been added.
bool ShapeList::AddPolygon(const b2Vec2* pts, int n) {
  // The same welding and hull as b2PolygonShape::Set, so that what passes
  // here never trips its checks.
  if (n < 3 || n > b2_maxPolygonVertices) return false;
  b2Vec2 ps[b2_maxPolygonVertices];
  int count = 0;
  const float weld = 0.5f * b2_linearSlop;
  for (int i = 0; i < n; ++i) {
    if (!Sane(pts[i])) return false;
    bool unique = true;
    // Of points closer than the weld distance the first is kept. Squared lengths save a root.
    for (int j = 0; j < count && unique; ++j)
      if (b2DistanceSquared(pts[i], ps[j]) < weld * weld) unique = false;
    if (unique) ps[count++] = pts[i];
  }
  if (count < 3) return false;
  // The rightmost point, lowest on a tie, is certain to be a hull corner, so the walk can start
  // and end there.
  int i0 = 0;
  float x0 = ps[0].x;
  for (int i = 1; i < count; ++i) {
    float x = ps[i].x;
    if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = x;
    }
  }
  int hull[b2_maxPolygonVertices];
  int m = 0, ih = i0;
  for (;;) {
    // Rounding could keep the walk from returning to its start; this stops it before hull
    // overflows.
    if (m >= count) return false;
    hull[m] = ih;
    int ie = 0;
    for (int j = 1; j < count; ++j) {
      // The candidate may not be the current point itself, as r would then be zero and no cross
      // product could reject it.
      if (ie == ih) {
        ie = j;
        continue;
      }
      b2Vec2 r = ps[ie] - ps[hull[m]];
      b2Vec2 v = ps[j] - ps[hull[m]];
      float c = b2Cross(r, v);
      // A negative cross product puts j clockwise of the candidate, so j is further out. On a tie
      // the farther point wins, dropping points along a side: from (0, 0), (2, 0) replaces (1, 0).
      if (c < 0.0f) ie = j;
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  if (m < 3) return false;
  Piece p;
  p.kind = Piece::Polygon;
  p.count = m;
  float area = 0;
  for (int i = 0; i < m; ++i) p.v[i] = ps[hull[i]];
  for (int i = 0; i < m; ++i) {
    b2Vec2 e = p.v[(i + 1) % m] - p.v[i];
    // The length is squared, so this refuses edges of 0.0001 or shorter.
    if (e.LengthSquared() <= 1e-8f) return false;
    // Sums a fan of triangles from the first corner; a unit square gives 0.5 + 0.5 = 1.
    area += 0.5f * b2Cross(p.v[i] - p.v[0], p.v[(i + 1) % m] - p.v[0]);
  }
  if (!(area > 1e-7f)) return false;
  pieces.push_back(p);
  return true;
}

}  // namespace ib::physics

namespace ib {

using physics::Finite;
using physics::ShapeList;

namespace {

b2Vec2 B(Vector2 v) { return {v.x, v.y}; }

// The object's local axes in body space with their lengths (the scale).
struct Axes {
  // Unit directions, which need not be perpendicular if the matrix has shear; su and sv hold the
  // lengths taken out.
  Vector2 u, v;
  float su, sv;
};

bool AxesOf(const Affine2& m, Axes& ax, ShapeList& out) {
  Vector2 u = m.ApplyVector({1, 0}), v = m.ApplyVector({0, 1});
  ax.su = u.magnitude();
  ax.sv = v.magnitude();
  // Negated comparisons also catch NaN, and the lower bound protects the divisions below. A
  // mirrored scale of -2 passes, with length 2 and a flipped axis.
  if (!(ax.su > 1e-6f) || !(ax.sv > 1e-6f) || !Finite(u) || !Finite(v)) {
    out.error = "the object's scale is zero or not a number";
    return false;
  }
  ax.u = u / ax.su;
  ax.v = v / ax.sv;
  return true;
}

}  // namespace

bool BoxCollider2D::BuildShapes(const Affine2& toBody, ShapeList& out) const {
  if (!Finite(size) || !Finite(offset)) return out.error = "size or offset is not a finite number", false;
  if (!(size.x > 0) || !(size.y > 0)) return out.error = "size must be above zero", false;
  Axes ax;
  if (!AxesOf(toBody, ax, out)) return false;
  Vector2 c = toBody.Apply(offset);
  // Half the size times the axis length, so size 2 at scale 3 gives 3. The minimum keeps a thin
  // box from collapsing when points are welded.
  float hx = std::max(size.x * 0.5f * ax.su, physics::kMinHalfExtent);
  float hy = std::max(size.y * 0.5f * ax.sv, physics::kMinHalfExtent);
  b2Vec2 pts[4] = {B(c - ax.u * hx - ax.v * hy), B(c + ax.u * hx - ax.v * hy), B(c + ax.u * hx + ax.v * hy),
                   B(c - ax.u * hx + ax.v * hy)};
  if (!out.AddPolygon(pts, 4)) return out.error = "the box is too small or too large", false;
  return true;
}

bool CircleCollider2D::BuildShapes(const Affine2& toBody, ShapeList& out) const {
  if (!Finite(radius) || !Finite(offset)) return out.error = "radius or offset is not a finite number", false;
  if (!(radius > 0)) return out.error = "radius must be above zero", false;
  Axes ax;
  if (!AxesOf(toBody, ax, out)) return false;
  // A Box2D circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, 3)
  // gives 1.5.
  if (!out.AddCircle(B(toBody.Apply(offset)), radius * std::max(ax.su, ax.sv)))
    return out.error = "the circle is too large", false;
  return true;
}

bool CapsuleCollider2D::BuildShapes(const Affine2& toBody, ShapeList& out) const {
  if (!Finite(size) || !Finite(offset)) return out.error = "size or offset is not a finite number", false;
  if (!(size.x > 0) || !(size.y > 0)) return out.error = "size must be above zero", false;
  Axes ax;
  if (!AxesOf(toBody, ax, out)) return false;
  Vector2 c = toBody.Apply(offset);
  float w = size.x * ax.su, h = size.y * ax.sv;
  bool vertical = direction == CapsuleDirection2D::Vertical;
  float r = (vertical ? w : h) * 0.5f;
  // Distance from the centre to each cap's centre. A vertical capsule of 1 by 3 has r 0.5 and half
  // 1; one of 3 by 1 would give -1, which is raised to 0 and becomes a circle below.
  float half = std::max(0.0f, (vertical ? h : w) * 0.5f - r);
  Vector2 along = vertical ? ax.v : ax.u, side = vertical ? ax.u : ax.v;
  if (half < physics::kMinHalfExtent) {
    if (!out.AddCircle(B(c), r)) return out.error = "the capsule is too large", false;
    return true;
  }
  if (!out.AddCircle(B(c + along * half), r) || !out.AddCircle(B(c - along * half), r)) {
    // The first cap may already be in the list. Clearing removes everything, so out must hold no
    // other collider's pieces.
    out.pieces.clear();
    return out.error = "the capsule is too large", false;
  }
  float rs = std::max(r, physics::kMinHalfExtent);
  b2Vec2 pts[4] = {B(c - along * half - side * rs), B(c - along * half + side * rs), B(c + along * half + side * rs),
                   B(c + along * half - side * rs)};
  out.AddPolygon(pts, 4);
  return true;
}

// A failing path does not stop the others: its reason is appended to out.error and the result is
// false, yet out may still hold pieces from good paths. Empty paths are skipped without an error.
bool PolygonCollider2D::BuildShapes(const Affine2& toBody, ShapeList& out) const {
  bool ok = true;
  for (size_t i = 0; i < paths_.size(); ++i) {
    const auto& path = paths_[i];
    if (path.empty()) continue;
    std::vector<Vector2> pts;
    pts.reserve(path.size());
    // Points move to body space before the split, so the slop tolerance applies at the final
    // scale.
    for (auto& p : path) pts.push_back(toBody.Apply(p));
    std::vector<std::vector<Vector2>> pieces;
    std::string why;
    if (!physics::ConvexPieces(pts, b2_maxPolygonVertices, b2_linearSlop, pieces, why)) {
      out.error += (out.error.empty() ? "" : "; ") + std::string("path ") + std::to_string(i) + ": " + why;
      ok = false;
      continue;
    }
    for (auto& piece : pieces) {
      // The fixed array relies on ConvexPieces keeping to the vertex limit it was given.
      b2Vec2 v[b2_maxPolygonVertices];
      for (size_t k = 0; k < piece.size(); ++k) v[k] = B(piece[k]);
      out.AddPolygon(v, static_cast<int>(piece.size()));  // slivers left by the split are dropped
    }
  }
  return ok;
}

bool EdgeCollider2D::BuildShapes(const Affine2& toBody, ShapeList& out) const {
  std::vector<Vector2> pts;
  for (auto& p : points) {
    if (!Finite(p)) return out.error = "a point is not a finite number", false;
    Vector2 q = toBody.Apply(p);
    // Measures from the last point kept, not the last one read, so tiny steps add up: with a slop
    // of 0.005, points at 0, 0.003 and 0.006 keep the first and third.
    if (!pts.empty() && Vector2::Distance(q, pts.back()) < b2_linearSlop) continue;
    pts.push_back(q);
  }
  if (pts.size() < 2) return out.error = "an edge needs two distinct points", false;
  // The chain stays open: n points make n - 1 edges, and a loop must repeat its first point at the
  // end.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    if (!out.AddEdge(B(pts[i]), B(pts[i + 1]))) {
      out.pieces.clear();
      return out.error = "the edge is too large", false;
    }
  }
  return true;
}

}  // namespace ib
