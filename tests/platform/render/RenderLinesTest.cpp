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

// Draws strips through the real renderer and reads pixels back by world position, at 10 pixels per
// world unit. The usual course is to build a strip with Line, call Shot to render a frame, and
// compare points with the ink or the background. Later tests also compare the generated vertices
// and count how often a strip is laid out. Shot returns a reference to the renderer's frame, so a
// picture needed after another Shot has to be copied.
class LinesTest : public RenderScene {
 protected:
  // One width and one colour serve both ends. The scene owns the object, so the pointer is good
  // only until the object is destroyed or the scene cleared.
  LineRenderer* Line(std::vector<Vector3> pts, float width, Color c, int corners = 0, int caps = 0) {
    auto* l = GameObject::Create("line")->AddComponent<LineRenderer>();
    l->SetPositions(pts);
    l->SetWidth(width, width);
    l->SetColors(c, c);
    l->numCornerVertices = corners;
    l->numCapVertices = caps;
    return l;
  }
  // Differs from the background by at least 0.2 in each colour channel, far beyond the 0.02 that
  // Near tolerates.
  static constexpr Color kInk{0, 0, 0, 1};
};

// With width 1 the strip reaches 0.5 to each side, and a cap is a half circle of that radius
// around the end point. So (3.35, 0) is inside it, while (3.4, 0.4) lies about 0.57 from (3, 0)
// and is outside.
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
  // The sharp corner's tip is at (0.5, -0.5). This point is about 0.64 from the joint, so a mitre
  // covers it but a round join of radius 0.5 does not; (0.3, -0.3), at about 0.42, is covered by
  // both.
  EXPECT_TRUE(Near(At(mitre, 0.45f, -0.45f), kInk)) << "a sharp corner fills the square";
  l->numCornerVertices = 6;
  const PixelImage& round = Shot();
  EXPECT_TRUE(Near(At(round, 0.3f, -0.3f), kInk)) << "inside the rounded join";
  EXPECT_TRUE(Near(At(round, 0.45f, -0.45f), kBg)) << "beyond the rounded join";
  EXPECT_TRUE(Near(At(round, -0.4f, 0.4f), kInk)) << "the inner side is covered by the segments";
}

// Counts distinct colours in the whole picture. Blending an overlap twice would add a third
// colour, and a strip that drew nothing would leave only one.
TEST_F(LinesTest, TranslucentStripBlendsOnceWhereItsPartsOverlap) {
  // A zigzag with round joins and caps: every join overlaps two segments and a fan.
  Line({{-8, -5}, {-4, 5}, {0, -5}, {4, 5}, {8, -5}}, 1.2f, {1, 0, 0, 0.5f}, 4, 4);
  const PixelImage& img = Shot();
  std::set<uint32_t> colours;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      // Packs red, green and blue into one number; alpha is left out of the comparison.
      colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  EXPECT_EQ(colours.size(), 2u) << "the background and one blend of the line";
}

// With an even run, the width at x = -7.5 is 0.2 + 2.8 * 0.5 / 16, about 0.29, so 0.5 off the axis
// is clear. At x = 7.5 it is about 2.91, which covers 1.2 off the axis.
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
  // The local end (4, 0) turned by 90 degrees is (0, 4), and moved by (2, 1) it is (2, 5), so the
  // strip now runs up along x = 2. Without the turn it would cover (3, 1) instead.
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
  // Both 0 and 360 are included, so the last point falls on the first, up to rounding. With loop
  // set, the closing segment therefore has almost no length, which must not produce a spike.
  for (int i = 0; i <= 360; ++i) {
    float a = static_cast<float>(i) * kDeg2Rad;
    ring.push_back({5 * std::cos(a), 5 * std::sin(a), 0});
  }
  ASSERT_EQ(ring.size(), 361u);
  for (bool loop : {false, true}) {
    engine.ClearScene();
    // Clearing the scene removed the camera as well, so the fixture's setup runs again to make a
    // new one and refresh cam.
    SetUp();
    auto* l = Line(ring, 0.4f, kInk, 2, 4);
    l->loop = loop;
    const PixelImage& img = Shot();
    for (int deg = 0; deg < 360; deg += 15) {
      float a = static_cast<float>(deg) * kDeg2Rad, c = std::cos(a), s = std::sin(a);
      EXPECT_TRUE(Near(At(img, 5 * c, 5 * s), kInk)) << "loop " << loop << " at " << deg;
      // The band spans radii 4.8 to 5.2, so both probes stay 0.25 units, or 2.5 pixels, away from
      // its edges.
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
  // The segments on either side of a joint point in opposite directions, so there is no usable
  // mitre direction; only some output is required here.
  l->SetPositions({{0, 0}, {1, 0}, {0, 0}, {1, 0}});  // folds back on itself
  l->numCornerVertices = 3;
  EXPECT_GT(CountNot(Shot(), kBg), 0);
  // One NaN coordinate discards the whole strip, including its finite points.
  l->SetPositions({{0, 0}, {NAN, 1}, {2, 2}});
  EXPECT_EQ(CountNot(Shot(), kBg), 0) << "a strip with a non-finite point is skipped";
  l->numCapVertices = 1000000;  // counts are capped, not allocated
  l->SetPositions({{0, 0}, {1, 0}});
  EXPECT_GT(CountNot(Shot(), kBg), 0);
}

// What a strip draws is what it lays out afresh where it now stands, vertex
// for vertex, whatever changed since the frame before; it lays out again
// only when something did change.
TEST_F(LinesTest, EachFrameDrawsTheStripLaidOutAfreshAndLaysOutOnlyOnAChange) {
  GameObject* parent = GameObject::Create("parent");
  auto* l = Line({{-2, 0}, {0, 1}, {2, -1}}, 0.5f, kInk, 2, 4);
  l->useWorldSpace = false;
  l->gameObject()->SetParent(parent);
  // Copies the vertices and indices out of the pass, since the pass only points to them. Each Draw
  // replaces the earlier content, and a Render that draws nothing leaves the vectors empty and
  // fails the comparison.
  struct Capture : RenderSink {
    std::vector<RenderVertex> v;
    std::vector<int> i;
    void Draw(const RenderPass& p) override {
      v.assign(p.vertices, p.vertices + p.vertexCount);
      i.assign(p.indices, p.indices + p.indexCount);
    }
  };
  // Draws once and returns the times it laid out.
  auto drawsAfresh = [&](const std::string& what) {
    const int before = l->tessellations();
    Capture got;
    l->Render(got);
    std::vector<RenderVertex> v;
    std::vector<int> i;
    // Builds the reference to compare with. The unchanged frame below expects a count of 0 even
    // though this call was made, so BuildGeometry must not raise the counter.
    l->BuildGeometry(v, i);
    EXPECT_FALSE(v.empty()) << what;
    EXPECT_EQ(got.i, i) << what;
    EXPECT_EQ(got.v.size(), v.size()) << what;
    int differ = 0;
    // A size mismatch above does not stop the test, so the loop is bounded by the shorter list.
    // Vertices are compared exactly, with no tolerance, and differences are counted to give one
    // message instead of one per vertex.
    for (size_t k = 0; k < std::min(v.size(), got.v.size()); ++k) {
      const RenderVertex &a = got.v[k], &b = v[k];
      differ += !(a.position == b.position && a.uv == b.uv && a.color == b.color);
    }
    EXPECT_EQ(differ, 0) << what;
    return l->tessellations() - before;
  };
  EXPECT_EQ(drawsAfresh("the first frame"), 1);
  EXPECT_EQ(drawsAfresh("an unchanged frame"), 0);
  Transform* t = l->transform();
  // The changes pile up, each acting on the state the earlier ones left, so their order matters:
  // the move in world space has to come after the switch to it. Moving or turning the parent does
  // not touch the strip itself, yet must be noticed.
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"moved",
       [&] {
         t->localPosition = {3, 2, 0};
       }},
      {"turned",
       [&] {
         t->localEulerAngles = {0, 0, 37};
       }},
      {"scaled",
       [&] {
         t->localScale = {2, 1, 1};
       }},
      {"its parent moved",
       [&] {
         parent->transform()->localPosition = {-1, 0.5f, 0};
       }},
      {"its parent turned",
       [&] {
         parent->transform()->localEulerAngles = {0, 0, -80};
       }},
      {"its depth", [&] { t->localPosition.z = 3; }},
      {"a point",
       [&] {
         l->SetPosition(1, {0, 2, 0});
       }},
      {"all points",
       [&] {
         l->SetPositions({{-1, -1}, {1, 1}, {2, 0}, {3, 1}});
       }},
      {"the point count", [&] { l->SetPositionCount(5); }},
      {"a width", [&] { l->startWidth = 0.8f; }},
      {"a colour",
       [&] {
         l->endColor = {0.5f, 0, 0, 0.5f};
       }},
      {"the caps", [&] { l->numCapVertices = 0; }},
      {"the corners", [&] { l->numCornerVertices = 0; }},
      {"the loop", [&] { l->loop = true; }},
      {"to world space", [&] { l->useWorldSpace = true; }},
      {"moved in world space",
       [&] {
         t->localPosition = {5, 5, 3};
       }},
  };
  for (const auto& [what, change] : changes) {
    change();
    // In world space the transform has no effect on the points, so moving the object must not
    // cause a new layout. The std::string makes this a comparison of text; two char pointers would
    // compare addresses.
    EXPECT_EQ(drawsAfresh(what), what == std::string("moved in world space") ? 0 : 1) << what;
    EXPECT_EQ(drawsAfresh(std::string(what) + ", the frame after"), 0) << what;
  }
}

// The world is drawn from the renderers alive: a strip turned off, on an
// inactive object or under one, destroyed or in no scene draws nothing, and
// one turned back on draws as it would afresh.
TEST_F(LinesTest, OnlyLiveStripsOfTheSceneDraw) {
  GameObject* parent = GameObject::Create("parent");
  auto* l = Line({{-3, 0}, {3, 0}}, 1, kInk, 2, 4);
  l->useWorldSpace = false;
  l->gameObject()->SetParent(parent);
  // Compares colours exactly and expects two pictures of the same size.
  auto differ = [](const PixelImage& a, const PixelImage& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
    return n;
  };
  struct Case {
    const char* what;
    std::function<void()> off, on;
  };
  for (const Case& c : std::vector<Case>{
           {"turned off", [&] { l->SetEnabled(false); }, [&] { l->SetEnabled(true); }},
           {"its object inactive", [&] { l->gameObject()->SetActive(false); },
            [&] { l->gameObject()->SetActive(true); }},
           {"its parent inactive", [&] { parent->SetActive(false); }, [&] { parent->SetActive(true); }},
       }) {
    // Checked to hold a visible strip before it is hidden, otherwise an empty picture afterwards
    // would prove nothing.
    const PixelImage drawn = Shot();
    ASSERT_GT(CountNot(drawn, kBg), 100) << c.what;
    c.off();
    EXPECT_EQ(CountNot(Shot(), kBg), 0) << c.what;
    // The turn makes any layout kept from before hiding out of date, so drawing it again unchanged
    // would show up in the comparison below.
    l->transform()->localEulerAngles.z += 30;  // moved while hidden
    c.on();
    const PixelImage back = Shot();
    l->SetPositions(l->GetPositions());  // laid out afresh
    EXPECT_EQ(differ(back, Shot()), 0) << c.what;
  }
  // In no scene: a template with a strip of its own.
  auto tmpl = GameObject::CreateTemplate("template");
  auto* free = tmpl->AddComponent<LineRenderer>();
  free->SetPositions({{-3, 3}, {3, 3}});
  const PixelImage both = Shot();
  // The three cases have turned the first strip by 3 * 30 = 90 degrees, so it stands along x = 0
  // and leaves (2, 3) free; ink there could only come from the template.
  EXPECT_TRUE(Near(At(both, 2, 3), kBg)) << "a template draws nothing";
  EXPECT_TRUE(Near(At(both, 0, 0), kInk));
  Destroy(l->gameObject());
  // Destroy is given a frame to take effect, while DestroyImmediate below is checked without one.
  engine.RunFrames(1);
  EXPECT_EQ(CountNot(Shot(), kBg), 0) << "destroyed";
  auto* again = Line({{-3, 0}, {3, 0}}, 1, kInk);
  // Removes only the component; its game object stays in the scene.
  DestroyImmediate(again);
  EXPECT_EQ(CountNot(Shot(), kBg), 0) << "a strip destroyed alone";
}

TEST_F(LinesTest, AStripOfNoAlphaIsNeitherLaidOutNorDrawnUnlessItsShaderIsFlat) {
  auto* l = Line({{-3, 0}, {3, 0}}, 1, {0, 0, 0, 0}, 2, 8);
  EXPECT_EQ(CountNot(Shot(), kBg), 0);
  // Read after a frame was rendered, so the strip was passed over before layout and not merely
  // drawn invisibly.
  EXPECT_EQ(l->tessellations(), 0);
  // The flat shader ignores vertex colours and draws in the material's colour.
  auto flat = std::make_shared<Material>(ShaderKind::Flat, "flat");
  flat->SetColorMain({1, 0, 0, 1});
  // Only the material changes; the strip's own colours still have zero alpha, so the skip has to
  // depend on the shader.
  l->sharedMaterial = flat;
  EXPECT_TRUE(Near(At(Shot(), 0, 0), {1, 0, 0, 1}));
}

TEST_F(LinesTest, PositionEditsOutOfRangeAreRefused) {
  auto* l = Line({{0, 0}, {1, 0}}, 1, kInk);
  LogCapture log;
  // With two positions the last valid index is 1, so 2 is just past the end. Setting a point does
  // not grow the strip.
  l->SetPosition(2, {5, 5});
  l->SetPositionCount(-1);
  EXPECT_EQ(l->positionCount(), 2);
  EXPECT_EQ(l->GetPosition(1), (Vector3{1, 0, 0}));
  // One error for each refused call, with the count and the points left as they were.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  // Growing the strip first makes index 2 valid, so the same edit now succeeds.
  l->SetPositionCount(3);
  l->SetPosition(2, {5, 5});
  EXPECT_EQ(l->GetPosition(2), (Vector3{5, 5, 0}));
}

}  // namespace
}  // namespace ib::test
