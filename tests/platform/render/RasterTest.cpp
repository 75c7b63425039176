// The triangle filler's quick row bounds and the banded fill of a recorded
// frame, each against the plain filler pixel for pixel, over triangles made
// to land on the awkward cases: corners on pixel centres and row lines, flat
// tops and bottoms, slivers, fans like round line ends, shapes past the edges.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "../../../src/platform/render/Raster.h"

namespace ib::raster {
namespace {

struct Batch {
  std::vector<Vtx> v;
  std::vector<int> idx;
  Shading sh;
};

constexpr int kW = 203, kH = 311;

// Coordinates snapped now and then to whole and half pixels, where the fill
// rule decides.
float Snap(std::mt19937& rng, float f) {
  switch (rng() % 4) {
    case 0:
      return std::floor(f);
    case 1:
      return std::floor(f) + 0.5f;
    default:
      return f;
  }
}

Vtx Point(std::mt19937& rng, float x, float y) {
  std::uniform_real_distribution<float> unit(0, 1);
  float a = 0.3f + 0.7f * unit(rng);
  return {Snap(rng, x), Snap(rng, y), unit(rng), unit(rng), unit(rng) * a, unit(rng) * a, unit(rng) * a, a};
}

using Shape = std::function<void(std::mt19937&, Batch&)>;

// A fan around a centre, as a round line end is made.
void Fan(std::mt19937& rng, Batch& b) {
  std::uniform_real_distribution<float> unit(0, 1);
  float cx = unit(rng) * kW, cy = unit(rng) * kH, r = 2 + unit(rng) * 20, a0 = unit(rng) * 6.283f;
  int slices = 1 + static_cast<int>(rng() % 8);
  int c = static_cast<int>(b.v.size());
  b.v.push_back(Point(rng, cx, cy));
  for (int k = 0; k <= slices; ++k) {
    float a = a0 + 3.1416f * static_cast<float>(k) / static_cast<float>(slices);
    b.v.push_back(Point(rng, cx + r * std::cos(a), cy + r * std::sin(a)));
    if (k) b.idx.insert(b.idx.end(), {c, c + k, c + k + 1});
  }
}

// A thick segment: two triangles of a turned rectangle.
void Segment(std::mt19937& rng, Batch& b) {
  std::uniform_real_distribution<float> unit(0, 1);
  float x = unit(rng) * kW, y = unit(rng) * kH, a = unit(rng) * 6.283f, len = 3 + unit(rng) * 40,
        h = 1 + unit(rng) * 12;
  float dx = std::cos(a), dy = std::sin(a);
  int i = static_cast<int>(b.v.size());
  b.v.push_back(Point(rng, x - dy * h, y + dx * h));
  b.v.push_back(Point(rng, x + dy * h, y - dx * h));
  b.v.push_back(Point(rng, x + dx * len + dy * h, y + dy * len - dx * h));
  b.v.push_back(Point(rng, x + dx * len - dy * h, y + dy * len + dx * h));
  b.idx.insert(b.idx.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

// Any three corners, some far past the surface, some sharing a row.
void Loose(std::mt19937& rng, Batch& b) {
  std::uniform_real_distribution<float> wide(-300, 500);
  int i = static_cast<int>(b.v.size());
  for (int k = 0; k < 3; ++k) b.v.push_back(Point(rng, wide(rng), wide(rng)));
  if (rng() % 3 == 0) b.v[i + 1].y = b.v[i + (rng() % 2 ? 2 : 0)].y;  // a flat top or bottom
  b.idx.insert(b.idx.end(), {i, i + 1, i + 2});
}

// Long and a pixel or less wide.
void Sliver(std::mt19937& rng, Batch& b) {
  std::uniform_real_distribution<float> unit(0, 1);
  int i = static_cast<int>(b.v.size());
  Vtx p = Point(rng, unit(rng) * kW, unit(rng) * kH);
  b.v.push_back(p);
  b.v.push_back(Point(rng, p.x + unit(rng) * 120 - 60, p.y + unit(rng) * 200 - 100));
  Vtx q = b.v.back();
  b.v.push_back(Point(rng, (p.x + q.x) * 0.5f + unit(rng) - 0.5f, (p.y + q.y) * 0.5f + unit(rng) - 0.5f));
  b.idx.insert(b.idx.end(), {i, i + 1, i + 2});
}

std::vector<Batch> Frame(unsigned seed, const std::vector<uint32_t>& texels) {
  std::mt19937 rng(seed);
  const Shape shapes[] = {Fan, Segment, Loose, Sliver};
  std::vector<Batch> out;
  for (int n = 0; n < 120; ++n) {
    Batch b;
    for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k) shapes[rng() % 4](rng, b);
    switch (rng() % 5) {
      case 0:  // opaque, one colour
        for (Vtx& q : b.v) q = {q.x, q.y, q.u, q.v, 0.2f, 0.5f, 0.1f, 1};
        b.sh.mode = Mode::Solid;
        break;
      case 1:  // translucent, one colour, overlaps blended once
        for (Vtx& q : b.v) q = {q.x, q.y, q.u, q.v, 0.3f, 0.1f, 0.2f, 0.5f};
        b.sh.mode = Mode::Solid;
        b.sh.blendOnce = true;
        break;
      case 2:
        b.sh.mode = Mode::Gouraud;
        break;
      default:
        b.sh.mode = Mode::Textured;
        b.sh.texture = {texels.data(), 4, 3, rng() % 2 == 0};
        b.sh.blendOnce = rng() % 2 == 0;
        break;
    }
    b.sh.clip = rng() % 4 ? IRect{0, 0, kW, kH}
                          : IRect{static_cast<int>(rng() % 80), static_cast<int>(rng() % 80),
                                  kW - static_cast<int>(rng() % 80), kH + 10 - static_cast<int>(rng() % 120)};
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<uint32_t> Texels() {
  std::vector<uint32_t> t;
  for (int i = 0; i < 12; ++i) {
    uint32_t a = 80 + 15 * i;
    t.push_back((a / 3) | ((a / 2) << 8) | ((a * i / 12) << 16) | (a << 24));
  }
  return t;
}

int Differing(const Surface& a, const Surface& b) {
  int n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

constexpr Color kBack{0.9f, 0.95f, 1, 1};

TEST(RasterTest, QuickRowBoundsFillWhatEveryEdgeFills) {
  const std::vector<uint32_t> texels = Texels();
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    Surface plain, quick;
    plain.Resize(kW, kH);
    quick.Resize(kW, kH);
    plain.Clear(kBack);
    quick.Clear(kBack);
    for (Batch& b : Frame(seed, texels)) {
      Shading every = b.sh;
      every.everyEdge = true;
      DrawTriangles(plain, b.v.data(), static_cast<int>(b.v.size()), b.idx.data(), static_cast<int>(b.idx.size()),
                    every);
      DrawTriangles(quick, b.v.data(), static_cast<int>(b.v.size()), b.idx.data(), static_cast<int>(b.idx.size()),
                    b.sh);
    }
    EXPECT_EQ(Differing(plain, quick), 0) << "seed " << seed;
    int drawn = 0;
    for (uint32_t c : plain.pixels) drawn += c != plain.pixels[0];
    EXPECT_GT(drawn, kW * kH / 4) << "the frame is mostly drawn on";
  }
}

TEST(RasterTest, ARecordedFrameFilledInBandsIsTheFrameDrawnStraight) {
  const std::vector<uint32_t> texels = Texels();
  struct Case {
    int width, height, threads;
  } cases[] = {{kW, kH, 2}, {kW, kH, 1}, {kW, 40, 2}, {kW, 1, 2}, {kW, 97, 3}};
  for (const Case& c : cases) {
    Surface straight, banded;
    straight.Resize(c.width, c.height);
    banded.Resize(c.width, c.height);
    DrawRecord rec;
    for (unsigned frame = 0; frame < 2; ++frame) {  // the once-only marks carry over between frames
      straight.Clear(kBack);
      if (frame == 1) rec.Reserve(1 << 12, 1 << 13, 64);  // room made between frames
      rec.Begin(banded, kBack);
      for (const Batch& b : Frame(10 + frame, texels)) {
        const int nv = static_cast<int>(b.v.size()), ni = static_cast<int>(b.idx.size());
        DrawTriangles(straight, b.v.data(), nv, b.idx.data(), ni, b.sh);
        rec.Draw(b.v.data(), nv, b.idx.data(), ni, b.sh);
        rec.Reserve(1 << 14, 1 << 15, 256);  // ignored while recording: the draws so far stay
      }
      rec.Fill(c.threads);
      EXPECT_EQ(Differing(straight, banded), 0)
          << c.width << " x " << c.height << " on " << c.threads << " threads, frame " << frame;
    }
  }
}

TEST(RasterTest, AMeshOfAdjacentTrianglesBlendsEachPixelOnce) {
  // A jittered grid of translucent triangles: a pixel covered twice or
  // missed shows as another colour.
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> jitter(-3, 3);
  constexpr int kCells = 12;
  std::vector<Vtx> v;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      bool edge = i == 0 || j == 0 || i == kCells || j == kCells;
      float x = 20 + i * 13.0f + (edge ? 0 : jitter(rng)), y = 20 + j * 21.0f + (edge ? 0 : jitter(rng));
      // Corners on row lines, never on a pixel centre: where several triangles
      // meet at a pixel centre, rounding may give it to two of them.
      if (!edge) x = std::floor(x) + (rng() % 2 ? 0.0f : 0.25f), y = Snap(rng, y);
      v.push_back({x, y, 0, 0, 0.25f, 0, 0, 0.5f});
    }
  std::vector<int> idx;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      if ((i + j) % 2)
        idx.insert(idx.end(), {a, b, d, a, d, c});
      else
        idx.insert(idx.end(), {a, b, c, b, d, c});
    }
  for (bool every : {false, true}) {
    Surface s;
    s.Resize(kW, kH);
    s.Clear({0, 0, 0, 0});
    Shading sh;
    sh.mode = Mode::Solid;
    sh.clip = {0, 0, kW, kH};
    sh.everyEdge = every;
    DrawTriangles(s, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()), sh);
    const uint32_t once = Over(0, Pack(0.25f, 0, 0, 0.5f));
    int inside = 0, wrong = 0;
    for (int y = 20; y < 20 + kCells * 21; ++y)  // the outline is straight: pixel centres 20.5 .. inside
      for (int x = 20; x < 20 + kCells * 13; ++x) {
        ++inside;
        wrong += s.pixels[static_cast<size_t>(y) * kW + x] != once;
      }
    EXPECT_EQ(wrong, 0) << "of " << inside << (every ? " (every edge)" : " (quick rows)");
  }
}

}  // namespace
}  // namespace ib::raster
