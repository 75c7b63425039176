// The drawn-in-code looks: the seven face expressions and the glass pane's
// crack stages must read differently on screen.
#include <cstdlib>

#include "RenderFixture.h"
#include "platform/Sprite.h"

namespace ib::test {
namespace {

// Draws one material on a single quad and judges the picture by counting pixels, so two looks can
// be compared without a stored reference image. Face builds the scene anew for each call and
// returns the picture by value, which lets a test collect several and compare them afterwards.
class LooksTest : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    cam->backgroundColor = {1, 0.85f, 0.7f, 1};  // a skin tone under the face
  }
  PixelImage Face(const std::vector<std::pair<const char*, float>>& floats) {
    // Clearing first keeps the quad of an earlier call from lying under this one. The base SetUp
    // is called rather than the override, so the skin tone has to be given again.
    engine.ClearScene();
    RenderScene::SetUp();
    cam->backgroundColor = {1, 0.85f, 0.7f, 1};
    auto m = std::make_shared<Material>(ShaderKind::Face, "face");
    for (auto& [n, v] : floats) m->SetFloat(n, v);
    Quad("face", -9, -9, 9, 9, m);
    PixelImage img = Shot();
    // Repeated calls write the same face.png, so a dump keeps the last face drawn.
    if (const char* dir = std::getenv("IB_RENDER_DUMP")) SavePng(img, std::string(dir) + "/face.png");
    return img;
  }
  static int Diff(const PixelImage& a, const PixelImage& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += !Near(a.GetPixel(x, y), b.GetPixel(x, y), 0.1f);
    return n;
  }
  static int Count(const PixelImage& img, Color c, float tol) { return img.width * img.height - CountNot(img, c, tol); }
};

// The expression table: "_a_bc1", "_b_c1", "_c_d", "_b_e", "_run", "_run_2".
const float kExpressions[7][6] = {
    {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0},
    {0, 0, 0, 0, 1, 1}, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0},
};
// Column i of kExpressions holds the value for kNames[i], so reordering one means reordering the
// other.
const char* kNames[6] = {"_a_bc1", "_b_c1", "_c_d", "_b_e", "_run", "_run_2"};

TEST_F(LooksTest, SevenExpressionsLookDifferentAndOnlyCryingHasTears) {
  std::vector<PixelImage> faces;
  for (auto& e : kExpressions) {
    std::vector<std::pair<const char*, float>> f;
    for (int i = 0; i < 6; ++i) f.emplace_back(kNames[i], e[i]);
    faces.push_back(Face(f));
  }
  const int pixels = 200 * 200;
  for (int i = 0; i < 7; ++i) {
    EXPECT_GT(CountNot(faces[i], {1, 0.85f, 0.7f, 1}, 0.05f), pixels / 100) << "expression " << i + 1 << " draws";
    // Starting at i + 1 takes each pair once, 21 in all, and asks for more than 400 differing
    // pixels out of 40000.
    for (int j = i + 1; j < 7; ++j)
      EXPECT_GT(Diff(faces[i], faces[j]), pixels / 100) << "expressions " << i + 1 << " and " << j + 1;
  }
  // Tears are light blue: only expression 3 has them.
  Color tear = Color::Lerp({1, 0.85f, 0.7f, 1}, {0.4f, 0.75f, 1, 1}, 0.9f);
  for (int i = 0; i < 7; ++i) {
    // The tear colour works out at about (0.46, 0.76, 0.97). The sixth row also sets "_b_c1", as
    // the crying one does, yet must stay under 20 such pixels.
    int blue = Count(faces[i], tear, 0.08f);
    if (i == 2)
      EXPECT_GT(blue, 200) << "crying";
    else
      EXPECT_LT(blue, 20) << "expression " << i + 1;
  }
}

TEST_F(LooksTest, FaceIsTransparentAroundItsFeatures) {
  PixelImage img = Face({});
  EXPECT_TRUE(Near(At(img, -8, -8), {1, 0.85f, 0.7f, 1}));
  EXPECT_TRUE(Near(At(img, 0, 8), {1, 0.85f, 0.7f, 1}));
  // The eye's place is a fraction of the quad's 18 units a side: (-3.06, 1.8) in the world.
  EXPECT_TRUE(Near(At(img, -0.17f * 18, 0.1f * 18), {0.13f, 0.1f, 0.1f, 1}, 0.05f)) << "an eye's centre is ink";
}

TEST_F(LooksTest, GlassCracksGrowWithEachStage) {
  auto pane = [&](float m1, float m2, float seed) {
    engine.ClearScene();
    RenderScene::SetUp();
    cam->backgroundColor = {0.1f, 0.1f, 0.1f, 1};
    auto m = std::make_shared<Material>(ShaderKind::Glass, "glass");
    m->SetFloat("_mask01", m1);
    m->SetFloat("_mask02", m2);
    m->SetFloat("_CrackSeed", seed);
    m->SetFloat("_Shine", 0);  // highlights off: count crack pixels only
    Quad("pane", -6, -9, 6, 9, m);
    return Shot();
  };
  // Red alone tells a crack from the pane: the backdrop has 0.1, and the whole pane must count
  // exactly 0.
  auto cracks = [](const PixelImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += img.GetPixel(x, y).r > 0.75f;
    return n;
  };
  PixelImage whole = pane(0, 0, 0), first = pane(1, 0, 0), second = pane(1, 1, 0), other = pane(1, 0, 7);
  EXPECT_EQ(cracks(whole), 0);
  EXPECT_GT(cracks(first), 300);
  EXPECT_GT(cracks(second), cracks(first) + 300) << "the second stage adds a ring and branches";
  EXPECT_GT(Diff(first, other), 300) << "another seed, another pattern";
  // The pane itself is a translucent tint over what lies behind.
  Color c = At(whole, -5, -8);
  // The backdrop's blue is 0.1, so the lower bound shows that the pane adds colour even where
  // nothing is cracked.
  EXPECT_GT(c.b, 0.35f);
  EXPECT_LT(c.b, 0.8f);
  if (const char* dir = std::getenv("IB_RENDER_DUMP")) SavePng(second, std::string(dir) + "/glass.png");
}

}  // namespace
}  // namespace ib::test
