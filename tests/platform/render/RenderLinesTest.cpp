// Line strips: caps, corners, colour and width along the line, translucent
// joins, local and world space, and long closed rings.
#include <cmath>
#include <functional>
#include <set>

#include "RenderFixture.h"
#include "platform/LineRenderer.h"
#include "platform/Log.h"

namespace ib::test {
namespace {

class LinesTest : public RenderScene {
 protected:
  LineRenderer* Line(std::vector<Vector3> pts, float width, Color c, int corners = 0, int caps = 0) {
    auto* l = GameObject::Create("line")->AddComponent<LineRenderer>();
    l->SetPositions(pts);
    l->SetWidth(width, width);
    l->SetColors(c, c);
    l->numCornerVertices = corners;
    l->numCapVertices = caps;
    return l;
  }
  static constexpr Color kInk{0, 0, 0, 1};
};

TEST_F(LinesTest, CapsRoundTheEndsOnlyWhenAsked) {
  auto* l = Line({{-3, 0}, {3, 0}}, 1, kInk);
  const PixelImage& flat = Shot();
  EXPECT_TRUE(Near(At(flat, 2.9f, 0.4f), kInk));
  EXPECT_TRUE(Near(At(flat, 3.25f, 0), kBg)) << "a flat end stops at the point";
  EXPECT_TRUE(Near(At(flat, -3.25f, 0), kBg));
  l->numCapVertices = 8;
  const PixelImage& round = Shot();
  EXPECT_TRUE(Near(At(round, 3.35f, 0), kInk)) << "the cap reaches half the width past the end";
  EXPECT_TRUE(Near(At(round, -3.35f, 0), kInk));
  EXPECT_TRUE(Near(At(round, 3.4f, 0.4f), kBg)) << "outside the half circle";
  EXPECT_TRUE(Near(At(round, 3.6f, 0), kBg));
}

TEST_F(LinesTest, CornersMitreOrRoundTheOuterSide) {
  // An L: right along y = 0, then up along x = 0. The outer corner is at (+, -).
  auto* l = Line({{-3, 0}, {0, 0}, {0, 3}}, 1, kInk);
  const PixelImage& mitre = Shot();
  EXPECT_TRUE(Near(At(mitre, 0.45f, -0.45f), kInk)) << "a sharp corner fills the square";
  l->numCornerVertices = 6;
  const PixelImage& round = Shot();
  EXPECT_TRUE(Near(At(round, 0.3f, -0.3f), kInk)) << "inside the rounded join";
  EXPECT_TRUE(Near(At(round, 0.45f, -0.45f), kBg)) << "beyond the rounded join";
  EXPECT_TRUE(Near(At(round, -0.4f, 0.4f), kInk)) << "the inner side is covered by the segments";
}

TEST_F(LinesTest, TranslucentStripBlendsOnceWhereItsPartsOverlap) {
  // A zigzag with round joins and caps: every join overlaps two segments and a fan.
  Line({{-8, -5}, {-4, 5}, {0, -5}, {4, 5}, {8, -5}}, 1.2f, {1, 0, 0, 0.5f}, 4, 4);
  const PixelImage& img = Shot();
  std::set<uint32_t> colours;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  EXPECT_EQ(colours.size(), 2u) << "the background and one blend of the line";
}

TEST_F(LinesTest, ColourAndWidthRunFromStartToEnd) {
  auto* l = Line({{-8, 0}, {8, 0}}, 1, kInk);
  l->SetWidth(0.2f, 3);
  l->SetColors({1, 0, 0, 1}, {0, 0, 1, 1});
  const PixelImage& img = Shot();
  Color start = At(img, -7.5f, 0), end = At(img, 7.5f, 0);
  EXPECT_GT(start.r, 0.9f);
  EXPECT_GT(end.b, 0.9f);
  EXPECT_TRUE(Near(At(img, -7.5f, 0.5f), kBg)) << "thin at the start";
  EXPECT_FALSE(Near(At(img, 7.5f, 1.2f), kBg)) << "wide at the end";
}

TEST_F(LinesTest, LocalSpaceFollowsTheTransformWorldSpaceIgnoresIt) {
  auto* l = Line({{0, 0}, {4, 0}}, 0.6f, kInk);
  l->transform()->localPosition = {2, 1, 0};
  l->transform()->localEulerAngles = {0, 0, 90};
  l->useWorldSpace = false;
  const PixelImage& local = Shot();
  EXPECT_TRUE(Near(At(local, 2, 4), kInk)) << "turned up from (2, 1)";
  EXPECT_TRUE(Near(At(local, 3, 1), kBg));
  l->useWorldSpace = true;
  const PixelImage& world = Shot();
  EXPECT_TRUE(Near(At(world, 3, 0), kInk));
  EXPECT_TRUE(Near(At(world, 2, 4), kBg));
  // Alignment does not change a strip in the xy plane.
  l->alignment = LineAlignment::TransformZ;
  EXPECT_EQ(CountNot(Shot(), kBg), CountNot(world, kBg));
}

TEST_F(LinesTest, ClosedRingOf361PointsDrawsAnEvenCircle) {
  std::vector<Vector3> ring;
  for (int i = 0; i <= 360; ++i) {
    float a = static_cast<float>(i) * kDeg2Rad;
    ring.push_back({5 * std::cos(a), 5 * std::sin(a), 0});
  }
  ASSERT_EQ(ring.size(), 361u);
  for (bool loop : {false, true}) {
    engine.ClearScene();
    SetUp();
    auto* l = Line(ring, 0.4f, kInk, 2, 4);
    l->loop = loop;
    const PixelImage& img = Shot();
    for (int deg = 0; deg < 360; deg += 15) {
      float a = static_cast<float>(deg) * kDeg2Rad, c = std::cos(a), s = std::sin(a);
      EXPECT_TRUE(Near(At(img, 5 * c, 5 * s), kInk)) << "loop " << loop << " at " << deg;
      EXPECT_TRUE(Near(At(img, 5.45f * c, 5.45f * s), kBg)) << "no spike outside at " << deg;
      EXPECT_TRUE(Near(At(img, 4.55f * c, 4.55f * s), kBg)) << "no spike inside at " << deg;
    }
    EXPECT_TRUE(Near(At(img, 0, 0), kBg));
    // Area close to 2 pi r w = 12.6 square units = 1257 pixels.
    EXPECT_NEAR(CountNot(img, kBg), 1257, 90) << "loop " << loop;
  }
}

TEST_F(LinesTest, DegenerateInputDrawsSafely) {
  auto* l = Line({{1, 1}}, 1, kInk, 0, 4);
  EXPECT_EQ(CountNot(Shot(), kBg), 0) << "one position draws nothing";
  l->SetPositions({{1, 1}, {1, 1}});
  EXPECT_TRUE(Near(At(Shot(), 1, 1), kInk)) << "a zero-length line with round ends is a dot";
  l->SetPositions({{0, 0}, {1, 0}, {0, 0}, {1, 0}});  // folds back on itself
  l->numCornerVertices = 3;
  EXPECT_GT(CountNot(Shot(), kBg), 0);
  l->SetPositions({{0, 0}, {NAN, 1}, {2, 2}});
  EXPECT_EQ(CountNot(Shot(), kBg), 0) << "a strip with a non-finite point is skipped";
  l->numCapVertices = 1000000;  // counts are capped, not allocated
  l->SetPositions({{0, 0}, {1, 0}});
  EXPECT_GT(CountNot(Shot(), kBg), 0);
}

// A strip is laid out again only when its shape changes: a turn and a shift
// move the triangles it has, and the picture is the one laid out afresh.
TEST_F(LinesTest, AMovedStripKeepsItsLayoutAndAChangedOneIsLaidOutAgain) {
  auto* l = Line({{-2, 0}, {0, 1}, {2, -1}}, 0.5f, kInk, 2, 4);
  l->useWorldSpace = false;
  Shot();
  const int once = l->tessellations();
  ASSERT_GE(once, 1);
  Shot();
  EXPECT_EQ(l->tessellations(), once) << "nothing moved";
  l->transform()->localPosition = {3, 2, 0};
  l->transform()->localEulerAngles = {0, 0, 37};
  PixelImage moved = Shot();
  EXPECT_EQ(l->tessellations(), once) << "a rigid move only moves the triangles";
  // The same strip laid out where it now is draws (all but a stray edge pixel) the same.
  auto* fresh = Line({{-2, 0}, {0, 1}, {2, -1}}, 0.5f, kInk, 2, 4);
  fresh->useWorldSpace = false;
  fresh->transform()->localPosition = {3, 2, 0};
  fresh->transform()->localEulerAngles = {0, 0, 37};
  l->SetEnabled(false);
  PixelImage laid = Shot();
  int differ = 0;
  for (int y = 0; y < moved.height; ++y)
    for (int x = 0; x < moved.width; ++x) differ += !Near(moved.GetPixel(x, y), laid.GetPixel(x, y));
  EXPECT_LE(differ, 2);
  EXPECT_GT(CountNot(moved, kBg), 100);
  l->SetEnabled(true);
  fresh->SetEnabled(false);
  // Every input of the shape counts: a field set directly, a point, a scale.
  for (auto change : std::vector<std::function<void()>>{[&] { l->numCapVertices = 0; }, [&] { l->startWidth = 0.8f; },
                                                        [&] { l->SetColors(kBg, kInk); },
                                                        [&] {
                                                          l->SetPosition(1, {0, 2, 0});
                                                        },
                                                        [&] {
                                                          l->transform()->localScale = {2, 1, 1};
                                                        }}) {
    int before = l->tessellations();
    change();
    Shot();
    EXPECT_EQ(l->tessellations(), before + 1);
  }
  EXPECT_GT(CountNot(Shot(), kBg), 100) << "and it still draws";
}

TEST_F(LinesTest, AStripOfNoAlphaIsNeitherLaidOutNorDrawnUnlessItsShaderIsFlat) {
  auto* l = Line({{-3, 0}, {3, 0}}, 1, {0, 0, 0, 0}, 2, 8);
  EXPECT_EQ(CountNot(Shot(), kBg), 0);
  EXPECT_EQ(l->tessellations(), 0);
  // The flat shader ignores vertex colours and draws in the material's colour.
  auto flat = std::make_shared<Material>(ShaderKind::Flat, "flat");
  flat->SetColorMain({1, 0, 0, 1});
  l->sharedMaterial = flat;
  EXPECT_TRUE(Near(At(Shot(), 0, 0), {1, 0, 0, 1}));
}

TEST_F(LinesTest, PositionEditsOutOfRangeAreRefused) {
  auto* l = Line({{0, 0}, {1, 0}}, 1, kInk);
  LogCapture log;
  l->SetPosition(2, {5, 5});
  l->SetPositionCount(-1);
  EXPECT_EQ(l->positionCount(), 2);
  EXPECT_EQ(l->GetPosition(1), (Vector3{1, 0, 0}));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  l->SetPositionCount(3);
  l->SetPosition(2, {5, 5});
  EXPECT_EQ(l->GetPosition(2), (Vector3{5, 5, 0}));
}

}  // namespace
}  // namespace ib::test
