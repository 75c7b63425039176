#include "shapes/Triangulator.h"

#include <cmath>

namespace ib {
namespace {

struct P {
  double x, y;
};

// Twice the signed area of (a, b, c): positive when they turn counter-clockwise.
double Orient(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// p is known to be collinear with a and b; is it on the closed segment?
bool Within(P a, P b, P p) {
  return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= p.y &&
         p.y <= std::fmax(a.y, b.y);
}

// Closed segments ab and cd share at least one point.
bool SegmentsMeet(P a, P b, P c, P d) {
  double d1 = Orient(c, d, a), d2 = Orient(c, d, b), d3 = Orient(a, b, c), d4 = Orient(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return (d1 == 0 && Within(c, d, a)) || (d2 == 0 && Within(c, d, b)) || (d3 == 0 && Within(a, b, c)) ||
         (d4 == 0 && Within(a, b, d));
}

// p inside or on the border of the counter-clockwise triangle abc.
bool InTriangle(P a, P b, P c, P p) { return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0; }

std::vector<int> Fail(std::string* problem, const char* why) {
  if (problem) *problem = why;
  return {};
}

std::vector<int> Run(const std::vector<P>& pts, std::string* problem) {
  if (problem) problem->clear();
  const int n = static_cast<int>(pts.size());
  if (n < 3) return Fail(problem, "fewer than three corners");
  for (const P& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Fail(problem, "a corner is not a finite number");

  // A corner repeated right after itself adds nothing; the indices still refer to the caller's list.
  std::vector<int> idx;
  idx.reserve(n);
  for (int i = 0; i < n; ++i) {
    const P& p = pts[i];
    const P& q = pts[(i + n - 1) % n];
    if (p.x != q.x || p.y != q.y) idx.push_back(i);
  }
  const int m = static_cast<int>(idx.size());
  if (m < 3) return Fail(problem, "fewer than three distinct corners");
  auto at = [&](int k) { return pts[idx[k]]; };

  double area2 = 0;
  for (int k = 0; k < m; ++k) {
    P a = at(k), b = at((k + 1) % m);
    area2 += a.x * b.y - b.x * a.y;
  }
  if (area2 == 0 || !std::isfinite(area2)) return Fail(problem, "the polygon has no area");

  // Ear clipping assumes a simple polygon; on a crossing one it would hand out overlapping triangles.
  for (int i = 0; i < m; ++i) {
    P a = at(i), b = at((i + 1) % m);
    for (int j = i + 1; j < m; ++j) {
      P c = at(j), d = at((j + 1) % m);
      bool adjacent = j == i + 1 || (i == 0 && j == m - 1);
      if (adjacent) {
        // Neighbouring edges share a corner; they only overlap when the outline doubles back.
        P shared = j == i + 1 ? b : a;
        P u = j == i + 1 ? a : b;
        P w = j == i + 1 ? d : c;
        if (Orient(u, shared, w) == 0 && (u.x - shared.x) * (w.x - shared.x) + (u.y - shared.y) * (w.y - shared.y) > 0)
          return Fail(problem, "the outline doubles back on itself");
        continue;
      }
      if (SegmentsMeet(a, b, c, d)) return Fail(problem, "the outline crosses or touches itself");
    }
  }

  // Work counter-clockwise whatever the authored order.
  std::vector<int> ring(m);
  for (int k = 0; k < m; ++k) ring[k] = area2 > 0 ? k : m - 1 - k;

  std::vector<int> out;
  out.reserve(3 * (m - 2));
  auto emit = [&](int a, int b, int c) {  // a, b, c counter-clockwise; written clockwise
    out.push_back(idx[a]);
    out.push_back(idx[c]);
    out.push_back(idx[b]);
  };
  while (ring.size() > 3) {
    const int nv = static_cast<int>(ring.size());
    bool clipped = false;
    for (int k = 0; k < nv && !clipped; ++k) {
      int ia = ring[(k + nv - 1) % nv], ib = ring[k], ic = ring[(k + 1) % nv];
      P a = at(ia), b = at(ib), c = at(ic);
      double turn = Orient(a, b, c);
      if (turn < 0) continue;  // reflex corner
      if (turn > 0) {
        bool blocked = false;
        for (int r = 0; r < nv && !blocked; ++r) {
          int ir = ring[r];
          if (ir == ia || ir == ib || ir == ic) continue;
          blocked = InTriangle(a, b, c, at(ir));
        }
        if (blocked) continue;
        emit(ia, ib, ic);
      }
      // A straight corner (turn 0) goes without a triangle: it would have no area.
      ring.erase(ring.begin() + k);
      clipped = true;
    }
    if (!clipped) {
      out.clear();
      return Fail(problem, "no corner could be clipped");
    }
  }
  if (Orient(at(ring[0]), at(ring[1]), at(ring[2])) > 0) emit(ring[0], ring[1], ring[2]);
  return out;
}

}  // namespace

std::vector<int> Triangulator::Triangulate(const std::vector<Vector3>& points, std::string* problem) {
  std::vector<P> pts;
  pts.reserve(points.size());
  for (const Vector3& v : points) pts.push_back({v.x, v.y});
  return Run(pts, problem);
}

std::vector<int> Triangulator::Triangulate(const std::vector<Vector2>& points, std::string* problem) {
  std::vector<P> pts;
  pts.reserve(points.size());
  for (const Vector2& v : points) pts.push_back({v.x, v.y});
  return Run(pts, problem);
}

double Triangulator::Area(const std::vector<Vector2>& points) {
  double a = 0;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector2& p = points[i];
    const Vector2& q = points[(i + 1) % n];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a / 2;
}

}  // namespace ib
