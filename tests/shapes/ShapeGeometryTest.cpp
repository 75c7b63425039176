#include "shapes/ShapeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ib {
namespace {

using ShapeGeometry::Band;
using ShapeGeometry::BuildBand;
using ShapeGeometry::GetPos;

constexpr float kTol = 1e-4f;

struct Buffers {
  std::vector<Vector3> v;
  std::vector<int> idx;
  std::vector<Vector2> uv;
  bool Build(Band& b) { return BuildBand(b, v, idx, uv); }
};

#define EXPECT_VEC(actual, ex, ey)            \
  do {                                        \
    Vector3 a_ = (actual);                    \
    EXPECT_NEAR(a_.x, (ex), kTol) << #actual; \
    EXPECT_NEAR(a_.y, (ey), kTol) << #actual; \
    EXPECT_EQ(a_.z, 0.0f) << #actual;         \
  } while (0)

double SignedArea2(Vector3 a, Vector3 b, Vector3 c) {
  return (static_cast<double>(b.x) - a.x) * (c.y - a.y) - (static_cast<double>(b.y) - a.y) * (c.x - a.x);
}

void ExpectTailAtOrigin(const Buffers& b) {
  ASSERT_GE(b.v.size(), 6u);
  for (size_t j = b.v.size() - 6; j < b.v.size(); ++j) EXPECT_EQ(b.v[j], Vector3{}) << "vertex " << j;
}

TEST(ShapeGeometry, AnglesStartUpAndGrowClockwise) {
  EXPECT_VEC(GetPos(2, 0), 0, 2);
  EXPECT_VEC(GetPos(2, 90), 2, 0);
  EXPECT_VEC(GetPos(2, 180), 0, -2);
  EXPECT_VEC(GetPos(-1, 90), -1, 0);
  EXPECT_VEC(GetPos(1, 405), std::sqrt(0.5f), std::sqrt(0.5f));
}

TEST(ShapeGeometry, DefaultShapeLayersAreOutlinedSquares) {
  // The fg layer: border 0, width clamped from 10 down to the radius.
  Band fg{45, 405, 90, 3, 10, 0};
  Buffers f;
  ASSERT_TRUE(f.Build(fg));
  EXPECT_EQ(fg.width, 3.0f);
  ASSERT_EQ(f.v.size(), 30u);
  ASSERT_EQ(f.idx.size(), 30u);
  ASSERT_EQ(f.uv.size(), 30u);
  const float c = 2.1213f;
  const float corners[5][2] = {{c, c}, {c, -c}, {-c, -c}, {-c, c}, {c, c}};
  for (int s = 0; s < 4; ++s) {
    EXPECT_VEC(f.v[6 * s + 0], 0, 0);  // inner corners meet at the centre: a filled square
    EXPECT_VEC(f.v[6 * s + 1], corners[s][0], corners[s][1]);
    EXPECT_VEC(f.v[6 * s + 5], corners[s + 1][0], corners[s + 1][1]);
  }
  ExpectTailAtOrigin(f);
  for (int j = 0; j < 30; ++j) {
    EXPECT_EQ(f.idx[j], j);
    EXPECT_EQ(f.uv[j], Vector2{});
  }

  // The bg layer: corners out by 0.1 / sin 45 on both sides of the centre, no caps (a full turn).
  Band bg{45, 405, 90, 3, 10, 0.1f};
  Buffers b;
  ASSERT_TRUE(b.Build(bg));
  const float rIn = -0.14142f, rOut = 3.14142f;
  EXPECT_NEAR(b.v[0].magnitude(), -rIn, kTol);
  EXPECT_VEC(b.v[0], rIn * std::sqrt(0.5f), rIn * std::sqrt(0.5f));  // across the centre
  EXPECT_NEAR(b.v[1].magnitude(), rOut, kTol);
  EXPECT_VEC(b.v[1], c + 0.1f, c + 0.1f);
  EXPECT_VEC(b.v[5], c + 0.1f, -c - 0.1f);
  ExpectTailAtOrigin(b);

  // Clockwise as the camera sees it (the fill's first triangles have no area: their inner corners meet).
  for (int t = 0; t < 24; t += 6) {
    EXPECT_LE(SignedArea2(f.v[t], f.v[t + 1], f.v[t + 2]), 0);
    EXPECT_LT(SignedArea2(f.v[t + 3], f.v[t + 4], f.v[t + 5]), 0);
  }
}

TEST(ShapeGeometry, OpenArcCapsMoveTheEndEdgesOutParallel) {
  // A half ring of three segments: the bordered layer's ends lie 0.5 past angle 0 and past angle 180.
  Band bg{0, 180, 60, 3, 2.5f, 0.5f};
  Buffers b;
  ASSERT_TRUE(b.Build(bg));
  ASSERT_EQ(b.v.size(), 24u);
  const Vector3 startIn = b.v[0], startOut = b.v[1], endIn = b.v[12 + 2], endOut = b.v[12 + 5];
  EXPECT_NEAR(startIn.x, -0.5f, kTol);
  EXPECT_NEAR(startOut.x, -0.5f, kTol);
  EXPECT_NEAR(endIn.x, -0.5f, kTol);
  EXPECT_NEAR(endOut.x, -0.5f, kTol);
  EXPECT_GT(startOut.y, 3.5f);
  EXPECT_LT(endOut.y, -3.5f);
  // The moved start corner stays on the line of the inner edge it slid along.
  const float e = 0.5f / std::sin(60 * ShapeGeometry::kDeg2Rad);
  const Vector3 i0 = GetPos(0.5f - e, 0), i1 = GetPos(0.5f - e, 60);
  EXPECT_NEAR(SignedArea2(i0, i1, startIn), 0, 1e-5);
  // Middle corners are not touched by the caps.
  EXPECT_VEC(b.v[6], GetPos(0.5f - e, 60).x, GetPos(0.5f - e, 60).y);
  ExpectTailAtOrigin(b);

  // The unbordered layer ends exactly on the two angles.
  Band fg{0, 180, 60, 3, 2.5f, 0};
  Buffers f;
  ASSERT_TRUE(f.Build(fg));
  EXPECT_EQ(f.v[0], (Vector3{0, 0.5f, 0}));
  EXPECT_EQ(f.v[1], (Vector3{0, 3, 0}));
  EXPECT_VEC(f.v[12 + 5], 0, -3);
}

TEST(ShapeGeometry, ArcStopsAtTheLastWholeSegment) {
  // 0 to 100 by 30: three segments ending at 90, the last 10 degrees left out.
  for (float border : {0.0f, 0.5f}) {
    Band band{0, 100, 30, 3, 1, border};
    Buffers b;
    ASSERT_TRUE(b.Build(band));
    ASSERT_EQ(b.v.size(), 24u) << border;
    ExpectTailAtOrigin(b);
    if (border == 0) {
      EXPECT_VEC(b.v[17], 3, 0);
      EXPECT_VEC(b.v[14], 2, 0);
    } else {
      EXPECT_NEAR(b.v[17].y, -0.5f, kTol);  // end edge 0.5 past angle 90, not past 100
      EXPECT_NEAR(b.v[14].y, -0.5f, kTol);
    }
  }
}

TEST(ShapeGeometry, FullTurnsGetNoCaps) {
  struct Case {
    int begin, end, depth;
  } cases[] = {{0, 360, 90}, {0, 400, 40}, {-30, 330, 120}};
  for (auto& c : cases) {
    Band band{c.begin, c.end, c.depth, 3, 1, 0.5f};
    Buffers b;
    ASSERT_TRUE(b.Build(band));
    const int n = (c.end - c.begin) / c.depth;
    const float e = 0.5f / std::sin(static_cast<float>((180 - c.depth) / 2) * ShapeGeometry::kDeg2Rad);
    EXPECT_EQ(b.v[0], GetPos(2 - e, static_cast<float>(c.begin))) << c.end;
    EXPECT_EQ(b.v[1], GetPos(3 + e, static_cast<float>(c.begin))) << c.end;
    EXPECT_EQ(b.v[6 * (n - 1) + 5], GetPos(3 + e, static_cast<float>(c.begin + n * c.depth))) << c.end;
  }
}

TEST(ShapeGeometry, OddDepthUsesTheTruncatedHalfAngle) {
  Band band{0, 360, 45, 3, 1, 0.2f};
  Buffers b;
  ASSERT_TRUE(b.Build(band));
  ASSERT_EQ(b.v.size(), 54u);
  const float truncated = 3 + 0.2f / std::sin(67 * ShapeGeometry::kDeg2Rad);
  EXPECT_NEAR(b.v[1].magnitude(), truncated, 1e-5f);
  EXPECT_GT(std::fabs(truncated - (3 + 0.2f / std::sin(67.5f * ShapeGeometry::kDeg2Rad))), 5e-4f);
}

TEST(ShapeGeometry, BuffersAreReusedWhileTheirLengthFits) {
  Buffers b;
  Band band{0, 360, 90, 3, 1, 0};
  ASSERT_TRUE(b.Build(band));
  const Vector3* storage = b.v.data();
  band.radius = 5;
  ASSERT_TRUE(b.Build(band));
  EXPECT_EQ(b.v.data(), storage);
  EXPECT_VEC(b.v[1], 0, 5);
  ExpectTailAtOrigin(b);
  band.depth = 45;
  ASSERT_TRUE(b.Build(band));
  EXPECT_EQ(b.v.size(), 54u);
  ExpectTailAtOrigin(b);
}

TEST(ShapeGeometry, WidthIsClampedIntoZeroToRadius) {
  Buffers b;
  Band wide{0, 360, 90, 2, 7, 0};
  ASSERT_TRUE(b.Build(wide));
  EXPECT_EQ(wide.width, 2.0f);
  Band negative{0, 360, 90, 2, -1, 0};
  ASSERT_TRUE(b.Build(negative));
  EXPECT_EQ(negative.width, 0.0f);
  EXPECT_VEC(b.v[0], 0, 2);  // a zero-width band: inner and outer corners coincide
  EXPECT_VEC(b.v[1], 0, 2);
}

TEST(ShapeGeometry, NumbersThatMakeNoBandKeepThePreviousBuffers) {
  Buffers b;
  Band good{0, 360, 90, 3, 1, 0.1f};
  ASSERT_TRUE(b.Build(good));
  const auto before = b.v;
  struct Case {
    const char* name;
    Band band;
  } cases[] = {{"zero depth", {0, 360, 0, 3, 1, 0.1f}},
               {"negative depth", {0, 360, -30, 3, 1, 0.1f}},
               {"end before begin", {90, 0, 30, 3, 1, 0.1f}},
               {"straight segments with a border", {0, 360, 180, 3, 1, 0.1f}},
               {"too many segments", {0, 2000000000, 1, 3, 1, 0}}};
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(BuildBand(c.band, b.v, b.idx, b.uv, &error)) << c.name;
    EXPECT_NE(error, "") << c.name;
    EXPECT_EQ(b.v, before) << c.name;
    EXPECT_EQ(c.band.width, 1.0f) << c.name;
  }
}

TEST(ShapeGeometry, DegenerateCornersStayFinite) {
  // A half-turn segment without a border used to give 0 / 0; a bordered
  // quarter pie collapses its inner corner onto the start and then had no
  // direction for the end cap.
  Band half{0, 360, 180, 3, 3, 0};
  Band pie{0, 90, 90, 3, 3, 0.1f};
  for (Band* band : {&half, &pie}) {
    Buffers b;
    ASSERT_TRUE(b.Build(*band));
    for (auto& v : b.v) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << band->depth;
  }
  Buffers b;
  ASSERT_TRUE(b.Build(pie));
  EXPECT_NEAR(b.v[0].x, -0.1f, kTol);  // start edge 0.1 left of angle 0
  EXPECT_NEAR(b.v[1].x, -0.1f, kTol);
  EXPECT_NEAR(b.v[5].y, -0.1f, 1e-3f);  // end edge pushed out below angle 90
}

TEST(ShapeGeometry, RectangleGrowsByTheBorderInItsFixedOrder) {
  std::vector<Vector3> v;
  std::vector<int> idx;
  std::vector<Vector2> uv;
  ShapeGeometry::BuildRect(Rect{0, 0, 2, 1}, 0.5f, v, idx, uv);
  const std::vector<Vector3> expected{{-0.5f, -0.5f}, {-0.5f, 1.5f}, {2.5f, -0.5f},
                                      {2.5f, -0.5f},  {-0.5f, 1.5f}, {2.5f, 1.5f}};
  EXPECT_EQ(v, expected);
  EXPECT_EQ(idx, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(uv, std::vector<Vector2>(6));
  EXPECT_LT(SignedArea2(v[0], v[1], v[2]), 0);
  EXPECT_LT(SignedArea2(v[3], v[4], v[5]), 0);
  const Vector3* storage = v.data();
  ShapeGeometry::BuildRect(Rect{1, 1, 1, 1}, 0, v, idx, uv);
  EXPECT_EQ(v.data(), storage);
  EXPECT_EQ(v[5], (Vector3{2, 2, 0}));
}

}  // namespace
}  // namespace ib
