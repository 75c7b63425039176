// Widgets drawn by the renderer: above the world, faded by groups, sprites
// the right way up, fills, clipping and text.
#include "UIFixture.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "platform/Sprite.h"

namespace ib::uitest {
namespace {

// Draws widgets over a small world and checks single pixels of the finished image. A test builds
// widgets on the fixture's canvas, calls Draw, which runs a frame and then renders it, and
// compares pixels with a tolerance of 0.03 per channel, ignoring alpha. The screen is 640 x 1136
// with y going up, so a box at {0, 0} is centred on pixel (320, 568). Draw hands out a reference
// to the renderer's image, so read its pixels before drawing again. Behind the widgets lie a red
// block and a white background, which show where nothing was drawn.
bool Near(Color a, Color b, float tol = 0.03f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}
::testing::AssertionResult PixelIs(const PixelImage& img, int x, int y, Color want) {
  // Returning an AssertionResult puts the position and both colours into the failure text, where a
  // plain bool would give just "false".
  Color c = img.GetPixel(x, y);
  if (Near(c, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.r << " " << c.g << " " << c.b
                                       << ", expected " << want.r << " " << want.g << " " << want.b;
}

const Color kRed{1, 0, 0}, kBlue{0, 0, 1}, kWhite{1, 1, 1}, kGreen{0, 1, 0}, kYellow{1, 1, 0};

class UIDrawTest : public UIFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, as the rest builds on it.
    UIFixture::SetUp();
    render = engine.GetOrAddSystem<RenderSystem>();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = kWhite;
    // A red square of 4 x 4 world units (about 227 pixels) in the middle of the world.
    auto tex = std::make_shared<Texture2D>(4, 4, kRed);
    auto* sr = GameObject::Create("block")->AddComponent<SpriteRenderer>();
    // One pixel per unit makes the 4 x 4 texture four units wide. On screen it covers roughly x
    // 207 to 433 and y 455 to 681, the range in which red is expected around a widget.
    sr->sprite = Sprite::Create(tex, {0.5f, 0.5f}, 1);
  }
  const PixelImage& Draw() {
    Frame();
    render->RenderFrame();
    return render->frame();
  }
  RenderSystem* render = nullptr;
};

// The box covers x 270 to 370, so the pixel at 400 is beside it but still on the red block, and
// (20, 20) is outside both.
TEST_F(UIDrawTest, ImageDrawsAboveTheWorldAndFadesWithItsGroup) {
  GameObject* box = Box("box", canvasGo, {0, 0}, {100, 100});
  box->AddComponent<Image>()->color = kBlue;
  const PixelImage& img = Draw();
  EXPECT_TRUE(PixelIs(img, 320, 568, kBlue));
  EXPECT_TRUE(PixelIs(img, 320 + 80, 568, kRed));  // the world sprite around the image
  EXPECT_TRUE(PixelIs(img, 20, 20, kWhite));

  box->AddComponent<CanvasGroup>()->alpha = 0.5f;
  // Half of blue over half of red. With the canvas disabled below, the plain red returns.
  EXPECT_TRUE(PixelIs(Draw(), 320, 568, {0.5f, 0, 0.5f}));
  canvas->SetEnabled(false);
  EXPECT_TRUE(PixelIs(Draw(), 320, 568, kRed));
}

// A border is drawn at its pixel width times 100 / ppu: 2 pixels stay 2 at 100 and become 4 at 50.
// The third box is 3 wide and cannot hold 2 + 2, so each side shrinks to 1.5.
TEST_F(UIDrawTest, SlicedImageKeepsItsBorderAndNativeSizeFollowsPixelsPerUnit) {
  // 8 x 8: a 2-pixel green frame around blue.
  auto tex = std::make_shared<Texture2D>(8, 8, kGreen);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) tex->SetPixel(x, y, kBlue);
  tex->filter = Texture2D::Filter::Point;
  struct Case {
    float ppu;
    Vector2 size;
    float frame;  // drawn width of the frame, screen pixels
  } cases[] = {{100, {200, 100}, 2}, {50, {200, 100}, 4}, {100, {3, 100}, 1.5f}};
  for (const Case& c : cases) {
    auto s = Sprite::Create(tex, {0.5f, 0.5f}, c.ppu);
    s->borderLeft = s->borderBottom = s->borderRight = s->borderTop = 2;
    GameObject* box = Box("sliced", canvasGo, {0, 0}, c.size);
    Image* im = box->AddComponent<Image>();
    im->sprite = s;
    im->type = Image::Type::Sliced;
    const PixelImage& img = Draw();
    // The box's leftmost column: 220 for a width of 200. For a width of 3 it is 318.5, which
    // lround takes to 319.
    int left = static_cast<int>(std::lround(320 - c.size.x / 2));
    EXPECT_TRUE(PixelIs(img, left, 568, kGreen)) << c.ppu;
    // True for the wide boxes (200 > 6 and 200 > 10), false for the narrow one (3 > 5), which has
    // no middle to test.
    if (c.size.x > 2 * c.frame + 2) {
      EXPECT_TRUE(PixelIs(img, left + static_cast<int>(c.frame) - 1, 568, kGreen)) << c.ppu;
      EXPECT_TRUE(PixelIs(img, left + static_cast<int>(c.frame) + 1, 568, kBlue)) << c.ppu;
      EXPECT_TRUE(PixelIs(img, 320, 568, kBlue)) << "the middle stretches";
    } else {
      // The box spans y 518 to 618, so 608 is well below the top border. Green here means that the
      // left and right borders meet and leave no blue between them.
      EXPECT_TRUE(PixelIs(img, 320, 568 + 40, kGreen)) << "a box narrower than the borders shrinks them";
    }
    im->SetNativeSize();
    // Native size uses the same factor: 8 pixels give 8 at 100 pixels per unit and 16 at 50.
    EXPECT_EQ(box->rect()->sizeDelta, (Vector2{8 * 100 / c.ppu, 8 * 100 / c.ppu}));
    // Removed at once so that the next case does not draw together with this box.
    engine.DestroyImmediate(box);
  }
}

// The tint multiplies the picture, so blue under a half grey becomes 0.5 blue.
TEST_F(UIDrawTest, ASlicedMiddleIsTintedAndAMixedOneStillShowsItsPicture) {
  // The middle of a plain frame is filled flat; a middle with a picture is still sampled.
  auto plain = std::make_shared<Texture2D>(8, 8, kGreen), mixed = std::make_shared<Texture2D>(8, 8, kGreen);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) plain->SetPixel(x, y, kBlue), mixed->SetPixel(x, y, x < 4 ? kBlue : kYellow);
  struct Case {
    std::shared_ptr<Texture2D> tex;
    Color tint, left, right;  // the middle's left and right quarters
  } cases[] = {{plain, Color::white(), kBlue, kBlue},
               {plain, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}},
               {mixed, Color::white(), kBlue, kYellow}};
  for (const Case& k : cases) {
    k.tex->filter = Texture2D::Filter::Point;
    auto s = Sprite::Create(k.tex, {0.5f, 0.5f}, 100);
    s->borderLeft = s->borderBottom = s->borderRight = s->borderTop = 2;
    GameObject* box = Box("sliced", canvasGo, {0, 0}, {200, 100});  // x 220..420
    Image* im = box->AddComponent<Image>();
    im->sprite = s;
    im->type = Image::Type::Sliced;
    im->color = k.tint;
    const PixelImage& img = Draw();
    // The middle spans x 222 to 418 and changes colour at 320, so 260 and 380 lie clearly on
    // either side.
    EXPECT_TRUE(PixelIs(img, 260, 568, k.left));
    EXPECT_TRUE(PixelIs(img, 380, 568, k.right));
    engine.DestroyImmediate(box);
  }
}

// Stretched over 200 x 200, each texel is 50 wide and 100 high, and row 0 is at the bottom. Pixel
// (230, 480) therefore falls in texel (0, 0), the single blue one, which would show up elsewhere
// if the picture were flipped.
TEST_F(UIDrawTest, SpriteImageKeepsItsOrientationAndAspect) {
  // Left half green, right half yellow; bottom row blue to show which way is up.
  auto tex = std::make_shared<Texture2D>(4, 2, kGreen);
  tex->filter = Texture2D::Filter::Point;
  for (int y = 0; y < 2; ++y) tex->SetPixel(2, y, kYellow), tex->SetPixel(3, y, kYellow);
  tex->SetPixel(0, 0, kBlue);
  GameObject* box = Box("pic", canvasGo, {0, 0}, {200, 200});  // x 220..420, y 468..668
  Image* im = box->AddComponent<Image>();
  im->sprite = Sprite::Create(tex);
  const PixelImage& a = Draw();
  EXPECT_TRUE(PixelIs(a, 240, 640, kGreen));
  EXPECT_TRUE(PixelIs(a, 400, 640, kYellow));
  EXPECT_TRUE(PixelIs(a, 230, 480, kBlue));

  // The picture now covers y 518 to 618 with texels 50 high, so 600 is in the upper row, 525 in
  // the lower, and 640 is outside.
  im->preserveAspect = true;  // 2:1 in a square: 200 x 100, centred
  const PixelImage& b = Draw();
  EXPECT_TRUE(PixelIs(b, 240, 600, kGreen));
  EXPECT_TRUE(PixelIs(b, 240, 640, kRed));  // above the picture: the world shows
  EXPECT_TRUE(PixelIs(b, 230, 525, kBlue));
}

// A quarter of the 200-wide box is 50 pixels, so the horizontal fill ends at 270, between the two
// pixels tested.
TEST_F(UIDrawTest, FilledImagesDrawOnlyTheirPart) {
  GameObject* box = Box("fill", canvasGo, {0, 0}, {200, 200});  // centre 320, 568
  Image* im = box->AddComponent<Image>();
  im->color = kBlue;
  im->type = Image::Type::Filled;
  im->fillAmount = 0.25f;
  const PixelImage& h = Draw();  // horizontal from the left: x 220..270
  EXPECT_TRUE(PixelIs(h, 240, 568, kBlue));
  EXPECT_TRUE(PixelIs(h, 300, 568, kRed));

  im->fillMethod = Image::FillMethod::Radial360;
  // A quarter of a full turn is 90 degrees, so starting at the top it fills exactly one corner.
  // The direction then decides which one.
  im->fillOrigin = 2;  // from the top, clockwise: the upper-right quarter
  const PixelImage& r = Draw();
  EXPECT_TRUE(PixelIs(r, 380, 630, kBlue));
  EXPECT_TRUE(PixelIs(r, 260, 630, kRed));
  EXPECT_TRUE(PixelIs(r, 380, 500, kRed));
  im->fillClockwise = false;  // the upper-left quarter
  const PixelImage& l = Draw();
  EXPECT_TRUE(PixelIs(l, 260, 630, kBlue));
  EXPECT_TRUE(PixelIs(l, 380, 630, kRed));
}

// The child is 400 wide, but the mask cuts it to x 270 to 370, so the block shows at 400. The text
// part counts pixels, since the exact shape of the glyphs is not fixed here.
TEST_F(UIDrawTest, MasksClipChildrenAndTextDraws) {
  GameObject* view = Box("view", canvasGo, {0, 0}, {100, 100});
  view->AddComponent<RectMask2D>();
  GameObject* big = Box("big", view, {0, 0}, {400, 400});
  big->AddComponent<Image>()->color = kBlue;
  const PixelImage& a = Draw();
  EXPECT_TRUE(PixelIs(a, 320, 568, kBlue));
  EXPECT_TRUE(PixelIs(a, 320 + 80, 568, kRed));  // outside the mask

  DestroyImmediate(view);
  GameObject* label = Box("label", canvasGo, {0, 300}, {400, 80});  // y 828..908, over the white sky
  Text* t = label->AddComponent<Text>();
  t->text = "Level 12";
  t->fontSize = 48;
  t->color = Color::black();
  t->alignment = TextAnchor::MiddleCenter;
  const PixelImage& b = Draw();
  int dark = 0, outside = 0;
  for (int y = 0; y < 1136; ++y)
    for (int x = 0; x < 640; ++x) {
      Color c = b.GetPixel(x, y);
      // Skips the light pixels, which include the white sky and the red block with its r of 1, and
      // everything below y 700. What remains is dark text, counted by whether it lies in the
      // label's box.
      if (c.r > 0.5f || y < 700) continue;
      (x >= 120 && x < 520 && y >= 828 && y < 908 ? dark : outside)++;
    }
  // More than 200 dark pixels show that glyphs were really drawn, and none outside show that they
  // stay within the box.
  EXPECT_GT(dark, 200);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace ib::uitest
