#include "Raster.h"

#include <algorithm>
#include <cmath>

#include "Looks.h"

namespace ib::raster {

void Surface::Resize(int w, int h) {
  w = std::max(w, 1), h = std::max(h, 1);
  if (w == width && h == height) return;
  width = w;
  height = h;
  pixels.assign(static_cast<size_t>(w) * h, 0);
  stamps.clear();
  stamp = 0;
}

void Surface::Clear(Color c) {
  float a = Mathf::Clamp01(c.a);
  std::fill(pixels.begin(), pixels.end(), Pack(c.r * a, c.g * a, c.b * a, a));
}

uint32_t Surface::NextStamp() {
  if (stamps.size() != pixels.size()) {
    stamps.assign(pixels.size(), 0);
    stamp = 0;
  }
  if (++stamp == 0) {
    std::fill(stamps.begin(), stamps.end(), 0);
    stamp = 1;
  }
  return stamp;
}

namespace {

// Packs a premultiplied colour, keeping every channel at or below alpha so
// that the blend below never carries into the next byte.
inline uint32_t PackPremul(float r, float g, float b, float a) {
  a = a <= 0 ? 0 : (a >= 1 ? 1 : a);
  r = std::min(r, a), g = std::min(g, a), b = std::min(b, a);
  return Pack(r, g, b, a);
}

struct Edge {
  float A, B, C, invA, y0, y1;  // y0..y1: the rows the edge spans
};

// ceil without a library call (the baseline instruction set has no rounding op).
inline float Ceil(float v) {
  v = std::clamp(v, -1e8f, 1e8f);
  float t = static_cast<float>(static_cast<int>(v));
  return t < v ? t + 1 : t;
}
inline float Floor(float v) { return -Ceil(-v); }
// E(x, y) = A x + B y + C is zero on the line p -> q. The reversed edge
// gives exactly the negated coefficients, which the fill rule relies on.
// 1 / -A is exactly -(1 / A), so multiplying by the reciprocal keeps that symmetry.
inline Edge MakeEdge(const Vtx& p, const Vtx& q) {
  float a = p.y - q.y;
  return {a, q.x - p.x, p.x * q.y - q.x * p.y, a != 0 ? 1.0f / a : 0.0f, std::min(p.y, q.y), std::max(p.y, q.y)};
}

inline void Unpack(uint32_t c, float o[4]) {
  constexpr float k = 1.0f / 255.0f;
  o[0] = static_cast<float>(c & 255) * k;
  o[1] = static_cast<float>((c >> 8) & 255) * k;
  o[2] = static_cast<float>((c >> 16) & 255) * k;
  o[3] = static_cast<float>(c >> 24) * k;
}

inline void Sample(const TextureView& t, float u, float v, float o[4]) {
  if (!t.bilinear) {
    int x = std::clamp(static_cast<int>(Floor(u * static_cast<float>(t.width))), 0, t.width - 1);
    int y = std::clamp(static_cast<int>(Floor((1 - v) * static_cast<float>(t.height))), 0, t.height - 1);
    Unpack(t.pixels[static_cast<size_t>(y) * t.width + x], o);
    return;
  }
  float fx = u * t.width - 0.5f, fy = (1 - v) * t.height - 0.5f;
  if (!(fx > -1e6f && fx < 1e6f && fy > -1e6f && fy < 1e6f)) fx = fy = 0;  // NaN or huge uv
  float flx = Floor(fx), fly = Floor(fy);
  float ax = fx - flx, ay = fy - fly;
  int x0 = static_cast<int>(flx), y0 = static_cast<int>(fly);
  int x1 = std::clamp(x0 + 1, 0, t.width - 1), y1 = std::clamp(y0 + 1, 0, t.height - 1);
  x0 = std::clamp(x0, 0, t.width - 1), y0 = std::clamp(y0, 0, t.height - 1);
  const uint32_t* r0 = t.pixels + static_cast<size_t>(y0) * t.width;
  const uint32_t* r1 = t.pixels + static_cast<size_t>(y1) * t.width;
  uint32_t c00 = r0[x0], c10 = r0[x1], c01 = r1[x0], c11 = r1[x1];
  if (c00 == c10 && c00 == c01 && c00 == c11) {
    Unpack(c00, o);
    return;
  }
  float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
  constexpr float k = 1.0f / 255.0f;
  for (int ch = 0; ch < 4; ++ch) {
    int sh = ch * 8;
    o[ch] = (static_cast<float>((c00 >> sh) & 255) * w00 + static_cast<float>((c10 >> sh) & 255) * w10 +
             static_cast<float>((c01 >> sh) & 255) * w01 + static_cast<float>((c11 >> sh) & 255) * w11) *
            k;
  }
}

// Attribute planes over pixel space: value(x, y) = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
  float base, dx, dy;
};

template <Mode M>
void Triangle(Surface& s, const Vtx* p0, const Vtx* p1, const Vtx* p2, const Shading& sh, uint32_t stamp) {
  float area = (p1->x - p0->x) * (p2->y - p0->y) - (p1->y - p0->y) * (p2->x - p0->x);
  if (!(std::fabs(area) > 1e-9f) || !std::isfinite(area)) return;
  if (area < 0) std::swap(p1, p2);
  const Edge e[3] = {MakeEdge(*p1, *p2), MakeEdge(*p2, *p0), MakeEdge(*p0, *p1)};
  float areaE = e[2].A * p2->x + e[2].B * p2->y + e[2].C;  // the same area, from the edge equations
  if (!(areaE > 0)) return;
  float inv = 1.0f / areaE;

  const IRect& clip = sh.clip;
  float minY = std::min({p0->y, p1->y, p2->y}), maxY = std::max({p0->y, p1->y, p2->y});
  float minX = std::min({p0->x, p1->x, p2->x}), maxX = std::max({p0->x, p1->x, p2->x});
  // Rows whose centres lie within the triangle's height.
  int ya = static_cast<int>(std::max(static_cast<float>(clip.y0), Ceil(minY - 0.5f)));
  int yb = static_cast<int>(std::min(static_cast<float>(clip.y1), Floor(maxY - 0.5f) + 1));
  float xLo = std::max(static_cast<float>(clip.x0), Floor(minX));
  float xHi = std::min(static_cast<float>(clip.x1), Ceil(maxX));
  if (ya >= yb || xLo >= xHi) return;

  auto plane = [&](float a0, float a1, float a2) {
    Plane pl;
    pl.dx = (a0 * e[0].A + a1 * e[1].A + a2 * e[2].A) * inv;
    pl.dy = (a0 * e[0].B + a1 * e[1].B + a2 * e[2].B) * inv;
    pl.base = a0;
    return pl;
  };
  const float ox = p0->x, oy = p0->y;
  Plane pr{}, pg{}, pb{}, pa{}, pu{}, pv{};
  uint32_t solid = 0;
  if constexpr (M == Mode::Solid) {
    solid = PackPremul(p0->r, p0->g, p0->b, p0->a);
    if (solid == 0) return;
  } else {
    pr = plane(p0->r, p1->r, p2->r);
    pg = plane(p0->g, p1->g, p2->g);
    pb = plane(p0->b, p1->b, p2->b);
    pa = plane(p0->a, p1->a, p2->a);
    if constexpr (M != Mode::Gouraud) {
      pu = plane(p0->u, p1->u, p2->u);
      pv = plane(p0->v, p1->v, p2->v);
    }
  }
  // Pixel footprint in the look's 0..1 square (face, glass).
  float pix = 0;
  const Rect& ur = sh.uvRect;
  float iw = ur.width != 0 ? 1.0f / ur.width : 0, ih = ur.height != 0 ? 1.0f / ur.height : 0;
  if constexpr (M == Mode::Face) {
    pix = 0.5f * (std::hypot(pu.dx * iw, pv.dx * ih) + std::hypot(pu.dy * iw, pv.dy * ih));
  } else if constexpr (M == Mode::Glass) {
    pix = std::hypot(pv.dx * ih, pv.dy * ih);
  }
  // Texels mapped one to one onto pixel centres (overlay text and images at
  // their own size) read the same with or without filtering: skip the blend.
  TextureView tex = sh.texture;
  if constexpr (M == Mode::Textured) {
    if (tex.bilinear) {
      float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
      float fx = (pu.base + pu.dx * (0.5f - ox) + pu.dy * (0.5f - oy)) * w - 0.5f;
      float fy = (1 - (pv.base + pv.dx * (0.5f - ox) + pv.dy * (0.5f - oy))) * h - 0.5f;
      auto whole = [](float f) { return std::fabs(f - std::nearbyint(f)) < 1e-3f; };
      if (std::fabs(pu.dx * w - 1) < 1e-4f && std::fabs(pv.dy * h + 1) < 1e-4f && std::fabs(pu.dy * w) < 1e-5f &&
          std::fabs(pv.dx * h) < 1e-5f && whole(fx) && whole(fy))
        tex.bilinear = false;
    }
  }
  const bool once = sh.blendOnce;
  const bool opaqueFill = M == Mode::Solid && (solid >> 24) == 255 && !once;

  for (int py = ya; py < yb; ++py) {
    float y = static_cast<float>(py) + 0.5f;
    float lo = xLo, hi = xHi;
    bool empty = false;
    // Strictly inside the triangle's height a row crosses two edges; the
    // third cannot narrow the span there.
    const bool interior = y > minY && y < maxY;
    for (const Edge& ed : e) {
      if (interior && (y < ed.y0 || y > ed.y1)) continue;
      if (ed.A > 0) {
        lo = std::max(lo, Ceil(-(ed.B * y + ed.C) * ed.invA - 0.5f));
      } else if (ed.A < 0) {
        hi = std::min(hi, Ceil(-(ed.B * y + ed.C) * ed.invA - 0.5f));
      } else {
        float v = ed.B * y + ed.C;
        if (!(v > 0 || (v == 0 && ed.B > 0))) empty = true;
      }
    }
    if (empty || !(lo < hi)) continue;
    int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
    size_t rowBase = static_cast<size_t>(py) * s.width;
    uint32_t* row = s.pixels.data() + rowBase;
    uint32_t* st = once ? s.stamps.data() + rowBase : nullptr;
    if constexpr (M == Mode::Solid) {
      if (opaqueFill) {
        std::fill(row + xs, row + xe, solid);
      } else {
        for (int x = xs; x < xe; ++x) {
          if (st) {
            if (st[x] == stamp) continue;
            st[x] = stamp;
          }
          row[x] = Over(row[x], solid);
        }
      }
    } else {
      float fx = static_cast<float>(xs) + 0.5f - ox, fy = y - oy;
      float r = pr.base + pr.dx * fx + pr.dy * fy, g = pg.base + pg.dx * fx + pg.dy * fy;
      float b = pb.base + pb.dx * fx + pb.dy * fy, a = pa.base + pa.dx * fx + pa.dy * fy;
      float u = 0, v = 0;
      if constexpr (M != Mode::Gouraud) {
        u = pu.base + pu.dx * fx + pu.dy * fy;
        v = pv.base + pv.dx * fx + pv.dy * fy;
      }
      for (int x = xs; x < xe; ++x, r += pr.dx, g += pg.dx, b += pb.dx, a += pa.dx, u += pu.dx, v += pv.dx) {
        if (st) {
          if (st[x] == stamp) continue;
          st[x] = stamp;
        }
        float c[4];
        if constexpr (M == Mode::Gouraud) {
          c[0] = r, c[1] = g, c[2] = b, c[3] = a;
        } else if constexpr (M == Mode::Textured) {
          Sample(tex, u, v, c);
          c[0] *= r, c[1] *= g, c[2] *= b, c[3] *= a;
        } else {
          float qx = (u - ur.x) * iw, qy = (v - ur.y) * ih;
          float look[4];
          if constexpr (M == Mode::Face) {
            ShadeFace(*sh.face, qx, qy, pix, look);
            if (sh.texture.pixels) {
              float t[4];
              Sample(sh.texture, u, v, t);
              float k = 1 - look[3];
              for (int i = 0; i < 4; ++i) look[i] += t[i] * k;
            }
          } else {
            ShadeGlass(*sh.glass, qx, qy, pix, look);
            if (sh.texture.pixels) {
              float t[4];
              Sample(sh.texture, u, v, t);
              for (int i = 0; i < 4; ++i) look[i] *= t[i];
            }
          }
          c[0] = look[0] * r, c[1] = look[1] * g, c[2] = look[2] * b, c[3] = look[3] * a;
        }
        uint32_t src = PackPremul(c[0], c[1], c[2], c[3]);
        row[x] = Over(row[x], src);
      }
    }
  }
}

template <Mode M>
void DrawAll(Surface& s, const Vtx* v, int n, const int* idx, int ni, const Shading& sh, uint32_t stamp) {
  for (int i = 0; i + 2 < ni; i += 3) {
    int a = idx[i], b = idx[i + 1], c = idx[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    Triangle<M>(s, &v[a], &v[b], &v[c], sh, stamp);
  }
}

}  // namespace

void DrawTriangles(Surface& s, const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh) {
  if (!v || !indices || vertexCount <= 0 || indexCount < 3 || s.pixels.empty()) return;
  Shading clipped = sh;
  clipped.clip.x0 = std::max(sh.clip.x0, 0), clipped.clip.y0 = std::max(sh.clip.y0, 0);
  clipped.clip.x1 = std::min(sh.clip.x1, s.width), clipped.clip.y1 = std::min(sh.clip.y1, s.height);
  if (clipped.clip.x0 >= clipped.clip.x1 || clipped.clip.y0 >= clipped.clip.y1) return;
  Mode m = sh.mode;
  if ((m == Mode::Textured) && !sh.texture.pixels) m = Mode::Gouraud;
  if (m == Mode::Face && !sh.face) m = Mode::Gouraud;
  if (m == Mode::Glass && !sh.glass) m = Mode::Gouraud;
  uint32_t stamp = sh.blendOnce ? s.NextStamp() : 0;
  switch (m) {
    case Mode::Solid:
      DrawAll<Mode::Solid>(s, v, vertexCount, indices, indexCount, clipped, stamp);
      break;
    case Mode::Gouraud:
      DrawAll<Mode::Gouraud>(s, v, vertexCount, indices, indexCount, clipped, stamp);
      break;
    case Mode::Textured:
      DrawAll<Mode::Textured>(s, v, vertexCount, indices, indexCount, clipped, stamp);
      break;
    case Mode::Face:
      DrawAll<Mode::Face>(s, v, vertexCount, indices, indexCount, clipped, stamp);
      break;
    case Mode::Glass:
      DrawAll<Mode::Glass>(s, v, vertexCount, indices, indexCount, clipped, stamp);
      break;
  }
}

float UvAspect(const Vtx& a, const Vtx& b, const Vtx& c, Rect uvRect) {
  float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-9f || uvRect.width == 0 || uvRect.height == 0) return 1;
  // Gradients of u and v over the pixel plane.
  float dudx = ((b.u - a.u) * (c.y - a.y) - (c.u - a.u) * (b.y - a.y)) / area;
  float dudy = ((c.u - a.u) * (b.x - a.x) - (b.u - a.u) * (c.x - a.x)) / area;
  float dvdx = ((b.v - a.v) * (c.y - a.y) - (c.v - a.v) * (b.y - a.y)) / area;
  float dvdy = ((c.v - a.v) * (b.x - a.x) - (b.v - a.v) * (c.x - a.x)) / area;
  float lu = std::hypot(dudx, dudy) / std::fabs(uvRect.width), lv = std::hypot(dvdx, dvdy) / std::fabs(uvRect.height);
  if (!(lu > 0) || !(lv > 0) || !std::isfinite(lu / lv)) return 1;
  return std::clamp(lv / lu, 0.05f, 20.0f);
}

}  // namespace ib::raster
