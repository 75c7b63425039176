#include "Raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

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

namespace {
// Sets n words to c four at a time: the compiler leaves a plain loop one
// word a store, and clears and opaque spans are most of the frame's stores.
inline void FillWords(uint32_t* p, ptrdiff_t n, uint32_t c) {
  typedef uint32_t Four __attribute__((vector_size(16)));
  const Four four = {c, c, c, c};
  ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, sizeof four);
  for (; i < n; ++i) p[i] = c;
}
}  // namespace

void Surface::Clear(Color c) { ClearRows(c, 0, height); }

void Surface::ClearRows(Color c, int y0, int y1) {
  y0 = std::max(y0, 0), y1 = std::min(y1, height);
  if (y0 >= y1 || pixels.empty()) return;
  float a = Mathf::Clamp01(c.a);
  FillWords(pixels.data() + static_cast<ptrdiff_t>(y0) * width, static_cast<ptrdiff_t>(y1 - y0) * width,
            Pack(c.r * a, c.g * a, c.b * a, a));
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
  const IRect& clip = sh.clip;
  float minY = std::min({p0->y, p1->y, p2->y}), maxY = std::max({p0->y, p1->y, p2->y});
  // Rows whose centres lie within the triangle's height; none within the
  // clip (a band of rows drawn apart) ends the triangle before its setup.
  int ya = static_cast<int>(std::max(static_cast<float>(clip.y0), Ceil(minY - 0.5f)));
  int yb = static_cast<int>(std::min(static_cast<float>(clip.y1), Floor(maxY - 0.5f) + 1));
  if (ya >= yb) return;
  float area = (p1->x - p0->x) * (p2->y - p0->y) - (p1->y - p0->y) * (p2->x - p0->x);
  if (!(std::fabs(area) > 1e-9f) || !std::isfinite(area)) return;
  if (area < 0) std::swap(p1, p2);
  const Edge e[3] = {MakeEdge(*p1, *p2), MakeEdge(*p2, *p0), MakeEdge(*p0, *p1)};
  float areaE = e[2].A * p2->x + e[2].B * p2->y + e[2].C;  // the same area, from the edge equations
  if (!(areaE > 0)) return;
  float inv = 1.0f / areaE;
  float minX = std::min({p0->x, p1->x, p2->x}), maxX = std::max({p0->x, p1->x, p2->x});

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

  // A row strictly between the top and the middle vertex crosses the two
  // edges from the top one; a row between the middle and the bottom vertex
  // the two to the bottom one. Other rows take every edge into account.
  struct Side {
    const Edge *lo = nullptr, *hi = nullptr;
    bool ok = true;
  } upper, lower;
  auto pick = [](Side& sd, const Edge& ed) {
    const Edge*& slot = ed.A > 0 ? sd.lo : sd.hi;
    if (ed.A == 0 || slot) sd.ok = false;
    slot = &ed;
  };
  for (const Edge& ed : e) {
    if (ed.y0 == minY) pick(upper, ed);
    if (ed.y1 == maxY) pick(lower, ed);
  }
  upper.ok = upper.ok && upper.lo && upper.hi;
  lower.ok = lower.ok && lower.lo && lower.hi;
  const float midY = std::max(std::min(p0->y, p1->y), std::min(std::max(p0->y, p1->y), p2->y));
  auto cut = [](const Edge& ed, float y) { return Ceil(-(ed.B * y + ed.C) * ed.invA - 0.5f); };

  for (int py = ya; py < yb; ++py) {
    float y = static_cast<float>(py) + 0.5f;
    float lo = xLo, hi = xHi;
    const Side* side = sh.everyEdge || !(y > minY && y < maxY) ? nullptr
                       : y < midY                              ? &upper
                       : y > midY                              ? &lower
                                                               : nullptr;
    if (side && side->ok) {
      lo = std::max(lo, cut(*side->lo, y));
      hi = std::min(hi, cut(*side->hi, y));
      if (!(lo < hi)) continue;
    } else {
      bool empty = false;
      // Strictly inside the triangle's height a row crosses two edges; the
      // third cannot narrow the span there.
      const bool interior = y > minY && y < maxY;
      for (const Edge& ed : e) {
        if (interior && (y < ed.y0 || y > ed.y1)) continue;
        if (ed.A > 0) {
          lo = std::max(lo, cut(ed, y));
        } else if (ed.A < 0) {
          hi = std::min(hi, cut(ed, y));
        } else {
          float v = ed.B * y + ed.C;
          if (!(v > 0 || (v == 0 && ed.B > 0))) empty = true;
        }
      }
      if (empty || !(lo < hi)) continue;
    }
    int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
    size_t rowBase = static_cast<size_t>(py) * s.width;
    uint32_t* row = s.pixels.data() + rowBase;
    uint32_t* st = once ? s.stamps.data() + rowBase : nullptr;
    if constexpr (M == Mode::Solid) {
      if (opaqueFill) {
        FillWords(row + xs, xe - xs, solid);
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

// The draw as the filler takes it: the clip within the surface and the mode
// its inputs allow. False: it draws nothing.
bool Prepare(const Surface& s, const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh,
             Shading& out, Mode& m) {
  if (!v || !indices || vertexCount <= 0 || indexCount < 3 || s.pixels.empty()) return false;
  out = sh;
  out.clip.x0 = std::max(sh.clip.x0, 0), out.clip.y0 = std::max(sh.clip.y0, 0);
  out.clip.x1 = std::min(sh.clip.x1, s.width), out.clip.y1 = std::min(sh.clip.y1, s.height);
  if (out.clip.x0 >= out.clip.x1 || out.clip.y0 >= out.clip.y1) return false;
  m = sh.mode;
  if ((m == Mode::Textured) && !sh.texture.pixels) m = Mode::Gouraud;
  if (m == Mode::Face && !sh.face) m = Mode::Gouraud;
  if (m == Mode::Glass && !sh.glass) m = Mode::Gouraud;
  out.mode = m;
  return true;
}

void Dispatch(Surface& s, const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh,
              uint32_t stamp) {
  switch (sh.mode) {
    case Mode::Solid:
      DrawAll<Mode::Solid>(s, v, vertexCount, indices, indexCount, sh, stamp);
      break;
    case Mode::Gouraud:
      DrawAll<Mode::Gouraud>(s, v, vertexCount, indices, indexCount, sh, stamp);
      break;
    case Mode::Textured:
      DrawAll<Mode::Textured>(s, v, vertexCount, indices, indexCount, sh, stamp);
      break;
    case Mode::Face:
      DrawAll<Mode::Face>(s, v, vertexCount, indices, indexCount, sh, stamp);
      break;
    case Mode::Glass:
      DrawAll<Mode::Glass>(s, v, vertexCount, indices, indexCount, sh, stamp);
      break;
  }
}

// The helper threads of DrawRecord::Fill, made on first use and never ended
// (a frame drawn from a static's destructor may still want them).
class Helpers {
 public:
  static Helpers& Get() {
    static auto* h = new Helpers;
    return *h;
  }

  // job(0) .. job(count - 1) on this thread and up to `helpers` others. A
  // second caller while one runs does all of its jobs itself.
  void Run(int count, int helpers, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> one(busy_, std::try_to_lock);
    if (one.owns_lock()) helpers = Start(std::min(helpers, count - 1));
    if (!one.owns_lock() || helpers <= 0) {
      for (int i = 0; i < count; ++i) job(i);
      return;
    }
    {
      std::lock_guard<std::mutex> l(m_);
      job_ = &job;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      active_ = running_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    Work();
    std::unique_lock<std::mutex> l(m_);
    done_.wait(l, [&] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  // The number of helpers there are, up to `want`.
  int Start(int want) {
    std::lock_guard<std::mutex> l(m_);
    while (started_ < want) {
      try {
        int id = started_;
        std::thread([this, id] { Loop(id); }).detach();
      } catch (const std::system_error&) {
        break;
      }
      ++started_;
    }
    return std::min(want, started_);
  }

  void Work() {
    for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) (*job_)(i);
  }

  void Loop(int id) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      wake_.wait(l, [&] { return generation_ != seen; });
      seen = generation_;
      if (id >= active_) continue;
      l.unlock();
      Work();
      l.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::mutex busy_, m_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  std::atomic<int> next_{0};
  int count_ = 0, started_ = 0, active_ = 0, running_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace

void DrawTriangles(Surface& s, const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh) {
  Shading clipped;
  Mode m;
  if (!Prepare(s, v, vertexCount, indices, indexCount, sh, clipped, m)) return;
  uint32_t stamp = sh.blendOnce ? s.NextStamp() : 0;
  Dispatch(s, v, vertexCount, indices, indexCount, clipped, stamp);
}

// ---- DrawRecord ---------------------------------------------------------------

struct DrawRecord::Command {
  Shading sh;
  const uint32_t* blend = nullptr;  // a box of pixels to blend (sh.clip) instead of triangles
  uint32_t stamp;
  int firstVertex, vertexCount, firstIndex, indexCount;
  int y0, y1;                 // the rows it can reach
  int face = -1, glass = -1;  // its look among the record's copies
};

DrawRecord::DrawRecord() = default;
DrawRecord::~DrawRecord() = default;

void DrawRecord::Begin(Surface& s, Color c) {
  Begin(s);
  clear_ = c;
  clears_ = true;
}

void DrawRecord::Begin(Surface& s) {
  s_ = &s;
  clears_ = false;
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  faces_.clear();
  glasses_.clear();
}

void DrawRecord::Draw(const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh) {
  if (!s_) return;
  Command c;
  Mode m;
  if (!Prepare(*s_, v, vertexCount, indices, indexCount, sh, c.sh, m)) return;
  // Rows within reach of the vertices; one that is not a number is in no
  // triangle that draws.
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (int i = 0; i < vertexCount; ++i) {
    float y = v[i].y;
    if (y < lo) lo = y;
    if (y > hi) hi = y;
  }
  if (!(lo <= hi)) return;
  c.y0 = static_cast<int>(std::max(static_cast<float>(c.sh.clip.y0), Ceil(lo - 0.5f)));
  c.y1 = static_cast<int>(std::min(static_cast<float>(c.sh.clip.y1), Floor(hi - 0.5f) + 1));
  c.stamp = sh.blendOnce ? s_->NextStamp() : 0;
  if (c.y0 >= c.y1) return;
  c.firstVertex = static_cast<int>(vertices_.size());
  c.vertexCount = vertexCount;
  c.firstIndex = static_cast<int>(indices_.size());
  c.indexCount = indexCount;
  vertices_.insert(vertices_.end(), v, v + vertexCount);
  indices_.insert(indices_.end(), indices, indices + indexCount);
  if (m == Mode::Face) {
    c.face = static_cast<int>(faces_.size());
    faces_.push_back(*sh.face);
  } else if (m == Mode::Glass) {
    c.glass = static_cast<int>(glasses_.size());
    glasses_.push_back(*sh.glass);
  }
  c.sh.face = nullptr;
  c.sh.glass = nullptr;
  commands_.push_back(c);
}

void DrawRecord::Blend(IRect box, const uint32_t* pixels) {
  if (!s_ || !pixels || box.x0 < 0 || box.y0 < 0 || box.x1 > s_->width || box.y1 > s_->height || box.x0 >= box.x1 ||
      box.y0 >= box.y1)
    return;
  Command c{};
  c.sh.clip = box;
  c.blend = pixels;
  c.y0 = box.y0, c.y1 = box.y1;
  commands_.push_back(c);
}

void DrawRecord::Fill(int threads) {
  if (!s_) return;
  Surface& s = *s_;
  s_ = nullptr;
  // Bands of rows small enough to share out evenly and to stay in a core's
  // cache while their draws fill them, large enough that few triangles
  // cross into a second one.
  constexpr int kRows = 48;
  const int nb = (s.height + kRows - 1) / kRows;
  if (static_cast<int>(bands_.size()) < nb) bands_.resize(static_cast<size_t>(nb));
  for (auto& b : bands_) b.clear();
  for (size_t i = 0; i < commands_.size(); ++i) {
    const Command& c = commands_[i];
    for (int b = c.y0 / kRows; b <= (c.y1 - 1) / kRows; ++b)
      bands_[static_cast<size_t>(b)].push_back(static_cast<int>(i));
  }
  std::function<void(int)> band = [&](int b) {
    const int r0 = b * kRows, r1 = std::min(s.height, r0 + kRows);
    if (clears_) s.ClearRows(clear_, r0, r1);
    for (int i : bands_[static_cast<size_t>(b)]) {
      const Command& c = commands_[static_cast<size_t>(i)];
      if (c.blend) {
        const IRect& box = c.sh.clip;
        const int bw = box.x1 - box.x0;
        for (int y = std::max(box.y0, r0); y < std::min(box.y1, r1); ++y) {
          const uint32_t* src = c.blend + static_cast<ptrdiff_t>(y - box.y0) * bw;
          uint32_t* row = s.pixels.data() + static_cast<ptrdiff_t>(y) * s.width + box.x0;
          for (int x = 0; x < bw; ++x)
            if (src[x]) row[x] = Over(row[x], src[x]);
        }
        continue;
      }
      Shading sh = c.sh;
      sh.clip.y0 = std::max(sh.clip.y0, r0), sh.clip.y1 = std::min(sh.clip.y1, r1);
      if (c.face >= 0) sh.face = &faces_[static_cast<size_t>(c.face)];
      if (c.glass >= 0) sh.glass = &glasses_[static_cast<size_t>(c.glass)];
      Dispatch(s, vertices_.data() + c.firstVertex, c.vertexCount, indices_.data() + c.firstIndex, c.indexCount, sh,
               c.stamp);
    }
  };
  if (threads <= 1) {
    // Not through the helpers: a fill on another thread leaves them to the game's frames.
    for (int b = 0; b < nb; ++b) band(b);
    return;
  }
  Helpers::Get().Run(nb, threads - 1, band);
}

bool DrawRecord::SelfContained() const {
  return std::none_of(commands_.begin(), commands_.end(),
                      [](const Command& c) { return c.blend || c.sh.texture.pixels; });
}

void DrawRecord::Reserve(int vertexCount, int indexCount, int drawCount) {
  if (s_) return;
  // Resized then emptied: the capacity stays, its pages already written.
  auto room = [](auto& list, int n) {
    if (n <= 0 || list.capacity() >= static_cast<size_t>(n)) return;
    list.clear();
    list.resize(static_cast<size_t>(n));
    list.clear();
  };
  room(vertices_, vertexCount);
  room(indices_, indexCount);
  room(commands_, drawCount);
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
