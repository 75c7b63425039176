// Text in overlays and in the world, measuring and wrapping, clip
// rectangles and the order of overlays.
#include "RenderFixture.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/TextMesh.h"
#include "platform/render/TextEngine.h"

namespace ib::test {
namespace {

// Draws text in black on white and reads its place back from the picture: Ink gives the box around
// the dark pixels, which the tests hold against the rectangle, the measured size or the world
// position asked for. Overlay draws one callback for a single frame and removes it again, so
// successive calls in a test do not pile up.
class TextTest : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    ASSERT_TRUE(TextFontAvailable()) << "DejaVu Sans is needed (fonts-dejavu-core)";
    cam->backgroundColor = Color::white();
  }
  static bool Dark(Color c) { return c.r < 0.5f && c.g < 0.5f && c.b < 0.5f; }
  static int CountDark(const PixelImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += Dark(img.GetPixel(x, y));
    return n;
  }
  // Bounding box of dark pixels, in screen pixels from the bottom left.
  static Rect Ink(const PixelImage& img) {
    // The box starts inside out, so the first dark pixel sets all four sides. If x1 is still -1
    // there was none, and the result is an empty rectangle.
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (Dark(img.GetPixel(x, y)))
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return {};
    // Both end pixels belong to the box, hence the + 1: dark pixels 50 to 99 make a width of 50.
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
            static_cast<float>(y1 - y0 + 1)};
  }
  PixelImage Overlay(std::function<void(DrawList&)> fn) {
    // The id has to be kept to take the overlay out again; otherwise the next picture would show
    // this one's text as well.
    int id = rs->AddOverlay(std::move(fn));
    PixelImage img = Shot();
    rs->RemoveOverlay(id);
    return img;
  }
};

TEST_F(TextTest, AlignmentPlacesTheTextInItsRectangle) {
  const Rect box{20, 40, 160, 120};
  struct Case {
    TextAnchor a;
    int col, row;  // 0 left/top, 1 centre, 2 right/bottom
  } cases[] = {{TextAnchor::UpperLeft, 0, 0}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2}};
  for (auto& c : cases) {
    Rect ink = Ink(Overlay([&](DrawList& d) { d.Text("Hello", 24, Color::black(), box, c.a, false); }));
    ASSERT_GT(ink.width, 30) << static_cast<int>(c.a);
    ASSERT_LT(ink.width, 100);
    float cx = ink.x + ink.width / 2, cy = ink.y + ink.height / 2;
    // The expected centre comes from the ink's own width, so no glyph sizes are written down. For
    // the middle case it is 20 + 160 / 2 = 100.
    float wantX = c.col == 0 ? box.x + ink.width / 2 : c.col == 1 ? box.x + box.width / 2 : box.xMax() - ink.width / 2;
    EXPECT_NEAR(cx, wantX, 6) << static_cast<int>(c.a);
    EXPECT_GE(ink.y, box.y);
    EXPECT_LE(ink.yMax(), box.yMax());
    // Rows are counted from the top but y grows upwards, so row 0 sits against yMax.
    float wantY = c.row == 0   ? box.yMax() - ink.height / 2
                  : c.row == 1 ? box.y + box.height / 2
                               : box.y + ink.height / 2;
    EXPECT_NEAR(cy, wantY, 8) << static_cast<int>(c.a);
  }
}

TEST_F(TextTest, ColourAndUtf8) {
  PixelImage img = Overlay([](DrawList& d) {
    d.Text("Ünïcødé ✓", 30, {1, 0, 0, 1}, {0, 0, 200, 200}, TextAnchor::MiddleCenter);
  });
  int red = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Color c = img.GetPixel(x, y);
      // The narrow limits count only pixels that the text covers almost fully; its soft edges
      // blend with the white and drop out.
      red += c.r > 0.95f && c.g < 0.1f && c.b < 0.1f;
    }
  EXPECT_GT(red, 150);
}

TEST_F(TextTest, CharactersAFaceLacksComeFromTheFallbackFonts) {
  auto& te = render::TextEngine::Get();
  // The slots are 0 for the body face, 1 for the display face and 2 for the CJK one. The cases
  // need all three, so a missing font stops the test here.
  ASSERT_FALSE(te.FontPath(1).empty()) << "the display face is needed (fonts-comfortaa)";
  ASSERT_FALSE(te.FontPath(2).empty()) << "the CJK face is needed (fonts-wqy-microhei)";
  struct Case {
    FontFace face;
    std::string line;
    std::vector<std::pair<int, std::string>> runs;  // font slot, text
  } cases[] = {
      {FontFace::Body, "Level 12", {{0, "Level 12"}}},
      {FontFace::Body, "第3关", {{2, "第"}, {0, "3"}, {2, "关"}}},
      {FontFace::Display, "Level 第一章 ✓", {{1, "Level "}, {2, "第一章"}, {1, " "}, {0, "✓"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::string>> got;
    // A line is cut wherever the font changes, and it returns to the chosen face as soon as that
    // has the character: in the last case the space goes back to slot 1 before the tick is taken
    // from slot 0.
    for (auto& r : te.Runs(c.line, 24, c.face)) got.emplace_back(r.slot, r.text);
    EXPECT_EQ(got, c.runs) << c.line;
  }
  // Mixed lines measure and draw as one: the width is the sum of the pieces.
  float mixed = MeasureText("ab中文", 30).x, ab = MeasureText("ab", 30).x, cjk = MeasureText("中文", 30).x;
  // The pieces must join without a gap or an overlap where the font changes.
  EXPECT_NEAR(mixed, ab + cjk, 1);
  TextStyle st;
  st.fontSize = 30;
  st.color = Color::black();
  Rect ink = Ink(Overlay([&](DrawList& d) { d.Text("ab中文", {0, 0, 200, 200}, st); }));
  EXPECT_NEAR(ink.width, mixed, 4);
  // The faces differ in shape.
  EXPECT_NE(MeasureText("Level 25", 30, 0, 1, FontFace::Display).x, MeasureText("Level 25", 30).x);
}

TEST_F(TextTest, MeasureMatchesDrawingAndWrapsAtTheWidth) {
  Vector2 one = MeasureText("Hello", 24), two = MeasureText("Hello Hello", 24);
  EXPECT_GT(two.x, one.x * 1.8f);
  EXPECT_FLOAT_EQ(two.y, one.y);
  EXPECT_FLOAT_EQ(MeasureText("a\nb", 24).y, one.y + TextLineHeight(24));
  // One and a half words of room hold one "Hello" but not two, so each word gets a line of its
  // own: the first line's height plus two line steps.
  Vector2 wrapped = MeasureText("Hello Hello Hello", 24, one.x * 1.5f);
  EXPECT_LE(wrapped.x, one.x * 1.5f);
  EXPECT_FLOAT_EQ(wrapped.y, one.y + 2 * TextLineHeight(24)) << "three lines";
  // A word longer than the line is cut between characters rather than overflowing.
  Vector2 longWord = MeasureText("Incomprehensibilities", 24, 60);
  EXPECT_LE(longWord.x, 60);
  EXPECT_GT(longWord.y, one.y * 2);
  // Empty text measures zero in height too, not one line.
  EXPECT_EQ(MeasureText("", 24), (Vector2{0, 0}));
  // The drawn width agrees with the measure.
  Rect ink = Ink(Overlay([](DrawList& d) { d.Text("Hello Hello", 24, Color::black(), {0, 0, 200, 200}); }));
  EXPECT_NEAR(ink.width, two.x, 4);
}

TEST_F(TextTest, ClipRectanglesNestAndLimitDraws) {
  PixelImage img = Overlay([](DrawList& d) {
    d.PushClip({50, 50, 100, 100});
    // An inner clip can only narrow the outer one, so popping it brings back the full (50, 50) to
    // (150, 150).
    d.PushClip({0, 0, 100, 100});  // intersected: (50, 50)-(100, 100)
    d.Quad({0, 0, 200, 200}, Color::black());
    d.PopClip();
    d.Quad({140, 140, 60, 60}, {1, 0, 0, 1});  // clipped to (140, 140)-(150, 150)
    d.PopClip();
    d.Quad({190, 0, 10, 10}, {0, 0, 1, 1});  // no clip
  });
  // Red and blue do not count as dark, so the box holds the black square alone.
  EXPECT_EQ(Ink(img), (Rect{50, 50, 50, 50})) << "black square";
  EXPECT_TRUE(Near(img.GetPixel(145, 145), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(img.GetPixel(155, 155), Color::white()));
  EXPECT_TRUE(Near(img.GetPixel(195, 5), {0, 0, 1, 1}));
  LogCapture log;
  // A pop without a push must leave an error in the log.
  Overlay([](DrawList& d) { d.PopClip(); });
  EXPECT_TRUE(log.Has(LogLevel::Error, "PopClip"));
}

TEST_F(TextTest, OverlaysDrawAboveTheWorldInOrder) {
  // Even a sorting order of 1000 keeps the quad below the overlays, since that order ranks things
  // within the world only.
  Quad("world", -10, -10, 10, 10, Flat({0, 1, 0, 1}), 0)->sortingOrder = 1000;
  // Added first but with the higher order, so it is the order and not the time of adding that puts
  // it on top where the two overlap, from 50 to 100.
  rs->AddOverlay([](DrawList& d) { d.Quad({0, 0, 100, 100}, {0, 0, 1, 1}); }, 5);
  int red = rs->AddOverlay([](DrawList& d) { d.Quad({50, 50, 100, 100}, {1, 0, 0, 1}); }, -5);
  const PixelImage& img = Shot();
  EXPECT_TRUE(Near(img.GetPixel(75, 75), {0, 0, 1, 1})) << "order 5 over order -5";
  EXPECT_TRUE(Near(img.GetPixel(125, 125), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(img.GetPixel(175, 175), {0, 1, 0, 1}));
  rs->RemoveOverlay(red);
  // With the red overlay gone the world shows there again.
  EXPECT_TRUE(Near(Shot().GetPixel(125, 125), {0, 1, 0, 1}));
}

TEST_F(TextTest, OverlayImagesAndTexturedTriangles) {
  auto tex = std::make_shared<Texture2D>(2, 2, Color{1, 0, 0, 1});
  tex->filter = Texture2D::Filter::Point;
  tex->SetPixel(1, 1, {0, 0, 1, 1});
  auto sprite = Sprite::Create(tex, Rect{1, 1, 1, 1});  // only the blue texel
  PixelImage img = Overlay([&](DrawList& d) {
    // The square sprite is limited by the height of 50, so it spans x 25 to 75; the checks at 24,
    // 26, 74 and 76 stand on both sides of its edges.
    d.Image({0, 0, 100, 50}, sprite, Color::white(), true);  // fitted: a 50 x 50 square in the middle
    d.Triangles(
        {{{150, 150}, {0, 0}, {1, 1, 1, 1}}, {{190, 150}, {1, 0}, {1, 1, 1, 1}}, {{150, 190}, {0, 1}, {1, 1, 1, 1}}},
        {0, 1, 2}, tex);
  });
  EXPECT_TRUE(Near(img.GetPixel(26, 25), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(img.GetPixel(74, 25), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(img.GetPixel(24, 25), Color::white())) << "fitted: 50 x 50 in the middle";
  EXPECT_TRUE(Near(img.GetPixel(76, 25), Color::white()));
  // About a twentieth of the way along both sides, the texture coordinates fall in the first
  // texel, which is red.
  EXPECT_TRUE(Near(img.GetPixel(152, 152), {1, 0, 0, 1}));
}

TEST_F(TextTest, TextMeshStandsInTheWorldAtItsAnchor) {
  auto* t = GameObject::Create("label")->AddComponent<TextMesh>();
  t->text = "12";
  t->fontSize = 32;
  t->characterSize = 0.5f;  // 0.05 units a font pixel: lines about 1.9 units tall
  t->color = Color::black();
  t->anchor = TextAnchor::MiddleCenter;
  t->transform()->localPosition = {3, -2, 0};
  Rect b = t->bounds();
  EXPECT_NEAR(b.x + b.width / 2, 3, 0.05f);
  EXPECT_NEAR(b.y + b.height / 2, -2, 0.05f);
  // One line of text stands one line height tall, scaled by the 0.05 units a font pixel.
  EXPECT_NEAR(b.height, 0.05f * TextLineHeight(32), 0.3f);
  Rect ink = Ink(Shot());
  Vector3 c = cam->WorldToScreenPoint({3, -2, 0});
  EXPECT_NEAR(ink.x + ink.width / 2, c.x, 3);
  EXPECT_NEAR(ink.y + ink.height / 2, c.y, 4);
  // A nearer z offset draws it over a quad at the same depth and sorting order.
  Quad("pane", 0, -5, 6, 1, Flat({0, 0, 1, 1}));
  t->offsetZ = -5;
  EXPECT_GT(CountDark(Shot()), 30);
  // A positive offset moves the text behind the pane, and not one dark pixel may remain.
  t->offsetZ = 5;
  EXPECT_EQ(CountDark(Shot()), 0);
}

}  // namespace
}  // namespace ib::test
