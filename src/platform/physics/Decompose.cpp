/*
 * Turns one polygon outline into convex counter-clockwise pieces. ConvexPieces converts the points
 * to double, cleans them, rejects crossing edges and vanishing area, and fixes the winding. An
 * outline that is already convex and small enough is returned whole; otherwise EarClip cuts it
 * into triangles, which are merged greedily across shared edges. The order matters: the later
 * steps rely on distinct corners, no crossings and counter-clockwise order. From the clipping on,
 * corners are handled as indices into the cleaned list, so shared edges can be found by comparing
 * integers.
 */
#include "Decompose.h"

#include <algorithm>
#include <cmath>

namespace ib::physics {
namespace {

struct P {
  double x, y;
};

// Twice the signed area of triangle o, a, b: positive when b lies left of the direction from o to
// a. For (0,0), (1,0), (0,1) it is 1.
double Cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum, positive for counter-clockwise corners. The modulo closes the outline from the
// last corner to the first.
double SignedArea(const std::vector<P>& v) {
  double a = 0;
  for (size_t i = 0, n = v.size(); i < n; ++i) {
    const P& p = v[i];
    const P& q = v[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5;
}

// The side of line a-b on which c lies: 1 left, -1 right, 0 when the cross product is within eps.
int Orient(P a, P b, P c, double eps) {
  double v = Cross(a, b, c);
  return v > eps ? 1 : (v < -eps ? -1 : 0);
}

// Only a bounding box test, so it is meaningful just for a p already known to lie on the line
// through a and b.
bool OnSegment(P a, P b, P p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

bool SegmentsTouch(P a, P b, P c, P d, double eps) {
  int o1 = Orient(a, b, c, eps), o2 = Orient(a, b, d, eps), o3 = Orient(c, d, a, eps), o4 = Orient(c, d, b, eps);
  // A proper crossing: each segment has its ends strictly on opposite sides of the other. The
  // tests below catch an end that lies on the other segment.
  if (o1 != o2 && o3 != o4 && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0) return true;
  if (o1 == 0 && OnSegment(a, b, c)) return true;
  if (o2 == 0 && OnSegment(a, b, d)) return true;
  if (o3 == 0 && OnSegment(c, d, a)) return true;
  if (o4 == 0 && OnSegment(c, d, b)) return true;
  return false;
}

// Drops corners closer than `weld` to the previous kept one and corners on a
// straight line between their neighbours; repeats until stable.
void Clean(std::vector<P>& v, double weld, double lineEps) {
  bool changed = true;
  while (changed && v.size() >= 3) {
    changed = false;
    std::vector<P> out;
    for (const P& p : v) {
      if (!out.empty() && std::hypot(p.x - out.back().x, p.y - out.back().y) < weld) {
        changed = true;
        continue;
      }
      out.push_back(p);
    }
    // The last corner and the first are neighbours too; the last is dropped so that the start of
    // the outline stays put.
    while (out.size() >= 2 && std::hypot(out.front().x - out.back().x, out.front().y - out.back().y) < weld) {
      out.pop_back();
      changed = true;
    }
    // After a removal i stays where it is, because the next corner has moved into that place and
    // has a new neighbour before it.
    for (size_t i = 0; out.size() >= 3 && i < out.size();) {
      size_t n = out.size();
      P a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
      double len = std::hypot(c.x - a.x, c.y - a.y);
      // b on the line a-c (straight on, or the tip of a spike back along it).
      double d = len > 0 ? std::fabs(Cross(a, c, b)) / len : 0;
      if (d < lineEps) {
        // Losing a corner can bring others into line or closer together, hence the outer loop. It
        // may leave fewer than three corners, which the caller rejects.
        out.erase(out.begin() + static_cast<long>(i));
        changed = true;
      } else {
        ++i;
      }
    }
    v.swap(out);
  }
}

bool IsConvex(const std::vector<P>& v, double eps) {
  for (size_t i = 0, n = v.size(); i < n; ++i)
    if (Cross(v[i], v[(i + 1) % n], v[(i + 2) % n]) < -eps) return false;
  return true;
}

bool PointInTriangle(P p, P a, P b, P c) {
  // Counter-clockwise triangle; points on the border count as inside.
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

std::vector<P> ToP(const std::vector<Vector2>& v) {
  std::vector<P> out;
  out.reserve(v.size());
  for (auto& p : v) out.push_back({p.x, p.y});
  return out;
}

}  // namespace

// Cuts off one ear at a time until three corners are left, giving n - 2 triangles: five corners
// make three triangles, or nine indices. Returns false when a full round finds no ear; `triangles`
// then holds the ones cut so far.
bool EarClip(const std::vector<Vector2>& points, std::vector<int>& triangles) {
  std::vector<P> v = ToP(points);
  std::vector<int> idx(v.size());
  for (size_t i = 0; i < v.size(); ++i) idx[i] = static_cast<int>(i);
  triangles.clear();
  while (idx.size() > 3) {
    size_t n = idx.size();
    bool clipped = false;
    for (size_t i = 0; i < n; ++i) {
      int ip = idx[(i + n - 1) % n], ic = idx[i], in = idx[(i + 1) % n];
      P a = v[ip], b = v[ic], c = v[in];
      if (Cross(a, b, c) <= 0) continue;  // reflex or flat: not an ear
      bool empty = true;
      for (size_t k = 0; k < n && empty; ++k) {
        int ik = idx[k];
        if (ik == ip || ik == ic || ik == in) continue;
        P q = v[ik];
        // Another corner at the same position as a or c does not block the ear, although it would
        // count as on the border.
        if ((q.x == a.x && q.y == a.y) || (q.x == c.x && q.y == c.y)) continue;
        if (PointInTriangle(q, a, b, c)) empty = false;
      }
      if (!empty) continue;
      triangles.insert(triangles.end(), {ip, ic, in});
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) return false;
  }
  if (idx.size() == 3) triangles.insert(triangles.end(), {idx[0], idx[1], idx[2]});
  return true;
}

bool ConvexPieces(const std::vector<Vector2>& points, int maxCorners, float weld,
                  std::vector<std::vector<Vector2>>& out, std::string& error) {
  out.clear();
  for (auto& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      error = "a point is not a finite number";
      return false;
    }
  }
  std::vector<P> v = ToP(points);
  double extent = 0;
  for (auto& p : v) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  // The tolerance grows with the largest coordinate, since float rounding does too: an extent of
  // 100 gives 1e-5, and tiny shapes stop at 1e-9.
  const double lineEps = std::max(1e-9, extent * 1e-7);
  Clean(v, weld, lineEps);
  if (v.size() < 3) {
    error = "fewer than three distinct points";
    return false;
  }
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
      if (SegmentsTouch(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n], lineEps)) {
        error = "edges cross each other";
        return false;
      }
    }
  }
  double area = SignedArea(v);
  // The smallest accepted area is half a weld-sized square: a weld of 0.01 demands more than
  // 0.00005.
  if (std::fabs(area) <= static_cast<double>(weld) * weld * 0.5) {
    error = "the polygon has no area";
    return false;
  }
  // Everything from here on expects counter-clockwise corners: the convexity test, the ear test
  // and the output.
  if (area < 0) std::reverse(v.begin(), v.end());

  auto toVec = [](const std::vector<P>& ps) {
    std::vector<Vector2> r;
    r.reserve(ps.size());
    for (auto& p : ps) r.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return r;
  };
  if (IsConvex(v, lineEps) && static_cast<int>(v.size()) <= maxCorners) {
    out.push_back(toVec(v));
    return true;
  }

  std::vector<Vector2> ccw = toVec(v);
  std::vector<int> tris;
  if (!EarClip(ccw, tris)) {
    error = "the polygon could not be split into triangles";
    return false;
  }
  // Merge triangles that share a diagonal while the union stays convex and small.
  std::vector<std::vector<int>> pieces;
  for (size_t t = 0; t + 2 < tris.size(); t += 3) pieces.push_back({tris[t], tris[t + 1], tris[t + 2]});
  // True when the corner at position i of an index list turns left or goes straight on, within
  // lineEps.
  auto convexAt = [&](const std::vector<int>& poly, size_t i) {
    size_t m = poly.size();
    return Cross(v[poly[(i + m - 1) % m]], v[poly[i]], v[poly[(i + 1) % m]]) >= -lineEps;
  };
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t pi = 0; pi < pieces.size() && !merged; ++pi) {
      for (size_t qi = pi + 1; qi < pieces.size() && !merged; ++qi) {
        const auto& pp = pieces[pi];
        const auto& qq = pieces[qi];
        // The two shared corners are counted once: two triangles join into 3 + 3 - 2 = 4 corners.
        if (static_cast<int>(pp.size() + qq.size()) - 2 > maxCorners) continue;
        for (size_t a = 0; a < pp.size() && !merged; ++a) {
          int u = pp[a], w = pp[(a + 1) % pp.size()];
          auto it = std::find(qq.begin(), qq.end(), w);
          if (it == qq.end()) continue;
          size_t b = static_cast<size_t>(it - qq.begin());
          // Both pieces run counter-clockwise, so a shared edge appears as u, w in one and as w, u
          // in the other.
          if (qq[(b + 1) % qq.size()] != u) continue;
          // pp: ... u w ...; qq: ... w u ... -> walk pp from w round to u, then qq after u up to before w.
          std::vector<int> m;
          // Pieces {0,1,2} and {0,2,3} share the edge 2-0, so u is 2 and w is 0. The walk takes 0,
          // 1, 2 from the first and adds 3 from the second, giving {0,1,2,3}.
          for (size_t k = 0; k < pp.size(); ++k) m.push_back(pp[(a + 1 + k) % pp.size()]);
          for (size_t k = 2; k < qq.size(); ++k) m.push_back(qq[(b + k) % qq.size()]);
          bool ok = true;
          // Only u and w get new neighbours in the union; the other corners keep the angles they
          // had.
          for (size_t k = 0; k < m.size() && ok; ++k)
            if (m[k] == u || m[k] == w) ok = convexAt(m, k);
          if (!ok) continue;
          pieces[pi] = std::move(m);
          pieces.erase(pieces.begin() + static_cast<long>(qi));
          // Ends all three search loops, because `pieces` has just changed under them; the outer
          // loop starts the search again.
          merged = true;
        }
      }
    }
  }
  for (auto& piece : pieces) {
    std::vector<P> ps;
    for (int i : piece) ps.push_back(v[i]);
    out.push_back(toVec(ps));
  }
  return true;
}

}  // namespace ib::physics
