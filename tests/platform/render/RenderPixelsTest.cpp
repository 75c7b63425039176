// Meshes, sprites, draw order, materials and captures, checked pixel by pixel
// on the software rasteriser.
#include <array>
#include <climits>
#include <set>

#include "RenderFixture.h"
#include "platform/Log.h"
#include "platform/Sprite.h"

namespace ib::test {
namespace {

using PixelsTest = RenderScene;

// The hypotenuse is the line x + y = 5: (3.5, 1) sums to 4.5 and is inside, while (3, 3) sums to 6
// and is outside although it lies within the bounding box.
TEST_F(PixelsTest, MeshTriangleCoversItsInsideOnly) {
  GameObject* go = GameObject::Create("tri");
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{0, 0}, {5, 0}, {0, 5}};
  mesh->triangles = {0, 1, 2};
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  go->AddComponent<MeshRenderer>()->sharedMaterial = Flat({1, 0, 0, 1});
  const PixelImage& img = Shot();
  EXPECT_TRUE(Near(At(img, 1, 1), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(At(img, 3.5f, 1.0f), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(At(img, 3, 3), kBg)) << "beyond the hypotenuse";
  EXPECT_TRUE(Near(At(img, -1, 1), kBg));
  EXPECT_TRUE(Near(At(img, 1, -1), kBg));
  // The triangle covers close to its area: 12.5 square units = 1250 pixels.
  EXPECT_NEAR(CountNot(img, kBg), 1250, 60);
}

TEST_F(PixelsTest, TranslucentQuadBlendsEveryPixelOnce) {
  // The two triangles share a diagonal: a gap or a double blend would show on it.
  Quad("q", -5, -5, 5, 5, Flat({1, 1, 1, 0.5f}));
  const PixelImage& img = Shot();
  Color expect = Color::Lerp(kBg, Color::white(), 0.5f);
  // Each pixel's red, green and blue are packed into one number, so a set of size 1 proves that
  // the whole inside has exactly one colour. At 10 pixels a unit the quad covers pixels 50 to 149
  // both ways.
  std::set<uint32_t> inside;
  for (int y = 50; y < 150; ++y)
    for (int x = 50; x < 150; ++x) {
      const uint8_t* p = img.At(x, y);
      inside.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  EXPECT_EQ(inside.size(), 1u);
  EXPECT_TRUE(Near(img.GetPixel(100, 100), expect)) << Str(img.GetPixel(100, 100));
  EXPECT_EQ(CountNot(img, kBg), 100 * 100);
}

TEST_F(PixelsTest, VertexColoursBlendAcrossTheMesh) {
  auto* r = Quad("q", -5, -5, 5, 5, std::make_shared<Material>(ShaderKind::VertexColor));
  Mesh* m = r->GetComponent<MeshFilter>()->mesh();
  // One colour per vertex: the first two are the bottom corners and the last two the top ones. At
  // y = -4.9 the blend is 1% of the way up, so red should be near 0.99.
  m->colors = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
  const PixelImage& img = Shot();
  EXPECT_GT(At(img, 0, -4.9f).r, 0.95f);
  EXPECT_GT(At(img, 0, 4.9f).b, 0.95f);
  Color mid = At(img, 0, 0);
  EXPECT_NEAR(mid.r, 0.5f, 0.06f);
  EXPECT_NEAR(mid.b, 0.5f, 0.06f);
}

TEST_F(PixelsTest, BrokenMeshIsSkippedWithOneError) {
  auto* r = Quad("bad", -5, -5, 5, 5, Flat({1, 0, 0, 1}));
  // The quad has four vertices, so index 7 points past the end of the list.
  r->GetComponent<MeshFilter>()->mesh()->triangles = {0, 1, 7};
  LogCapture log;
  Shot();
  // The second frame meets the same broken mesh again; the count of one shows that the error is
  // logged once per mesh and not once per frame.
  Shot();
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "bad"));
  EXPECT_EQ(CountNot(rs->frame(), kBg), 0);
}

// One pairing of two overlapping quads. The fields left equal in a row show which rule decides it,
// and a row named "beats" sets the weaker rule against the stronger one.
struct OrderCase {
  const char* what;
  int orderA, orderB;
  float zA, zB;
  int queueA, queueB;
  bool bOnTop;  // A is created first
};

// The larger sorting order wins, then the larger render queue, then the smaller z, and last the
// later creation. Quad b lies wholly inside a, so the pixel at the centre shows whichever was
// drawn last.
TEST_F(PixelsTest, DrawOrderSortingThenQueueThenDepthThenCreation) {
  const OrderCase cases[] = {
      {"later creation on top", 0, 0, 0, 0, 0, 0, true},
      {"sorting order beats creation", 1, 0, 0, 0, 0, 0, false},
      {"sorting order beats depth", 0, 1, -5, 5, 0, 0, true},
      {"nearer (smaller z) on top", 0, 0, -1, 0, 0, 0, false},
      {"farther drawn first even if created later", 0, 0, 2, 3, 0, 0, false},
      {"material queue beats depth", 0, 0, 0, 1, 0, 1, true},
      {"sorting order beats queue", 1, 0, 0, 0, 0, 5, false},
  };
  for (const auto& c : cases) {
    // Each row starts from an empty scene; quads left from the row before would cover the centre
    // too.
    engine.ClearScene();
    SetUp();
    auto ma = Flat({1, 0, 0, 1}), mb = Flat({0, 1, 0, 1});
    ma->renderQueue = c.queueA, mb->renderQueue = c.queueB;
    auto* a = Quad("a", -5, -5, 5, 5, ma, c.zA);
    auto* b = Quad("b", -3, -3, 3, 3, mb, c.zB);
    a->sortingOrder = c.orderA, b->sortingOrder = c.orderB;
    Color top = At(Shot(), 0, 0);
    EXPECT_TRUE(Near(top, c.bOnTop ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1})) << c.what << ": " << Str(top);
  }
}

TEST_F(PixelsTest, SpriteDrawsItsTextureTintedMirroredAndPivoted) {
  // 2 x 1 texture: left red, right white; 1 pixel per unit.
  auto tex = std::make_shared<Texture2D>(2, 1);
  tex->filter = Texture2D::Filter::Point;
  tex->SetPixel(0, 0, {1, 0, 0, 1});
  tex->SetPixel(1, 0, {1, 1, 1, 1});
  GameObject* go = GameObject::Create("sprite");
  auto* sr = go->AddComponent<SpriteRenderer>();
  // At half a pixel per unit each texel is 2 units wide, so the red one covers x 0 to 2 and the
  // white one x 2 to 4. The samples at 1 and 3 fall in their middles.
  sr->sprite = Sprite::Create(tex, {0, 0}, 0.5f);  // pivot bottom-left, 2 units a pixel: 4 x 2 units
  sr->color = {0, 1, 1, 1};
  const PixelImage& img = Shot();
  EXPECT_TRUE(Near(At(img, 1, 1), {0, 0, 0, 1})) << "red x cyan tint";
  EXPECT_TRUE(Near(At(img, 3, 1), {0, 1, 1, 1})) << "white x cyan tint";
  EXPECT_TRUE(Near(At(img, -0.5f, 1), kBg)) << "the pivot is the bottom-left corner";
  EXPECT_TRUE(Near(At(img, 1, 2.5f), kBg));
  sr->flipX = true;  // mirrored about the pivot: now covers x -4..0, white on the left
  const PixelImage& flipped = Shot();
  EXPECT_TRUE(Near(At(flipped, -3, 1), {0, 1, 1, 1}));
  EXPECT_TRUE(Near(At(flipped, -1, 1), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(At(flipped, 1, 1), kBg));
  // The bounds follow the mirroring, with the corner moved to x = -4 and the width still positive.
  EXPECT_EQ(sr->bounds(), (Rect{-4, 0, 4, 2}));
}

TEST_F(PixelsTest, TranslucentTextureEdgesHaveNoDarkFringe) {
  // An opaque white texel next to a clear one: bilinear blending must not pull in black.
  auto tex = std::make_shared<Texture2D>(2, 1);
  tex->SetPixel(0, 0, {1, 1, 1, 1});
  GameObject* go = GameObject::Create("sprite");
  // At 0.2 pixels per unit the sprite is 10 x 5 units about the origin, so pixel row 100 runs
  // through its middle.
  go->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(tex, {0.5f, 0.5f}, 0.2f);
  cam->backgroundColor = Color::white();
  const PixelImage& img = Shot();
  // White over white must stay white. Halfway between the texels, a colour of 0.5 mixed with black
  // and blended at alpha 0.5 would give 0.5 x 0.5 + 0.5 = 0.75 and fail here.
  for (int x = 0; x < img.width; ++x) EXPECT_GT(img.GetPixel(x, 100).r, 0.99f) << "x=" << x;
}

TEST_F(PixelsTest, SharedMaterialChangeShowsOnEveryUserButAnInstanceIsOwn) {
  auto shared = Flat({1, 0, 0, 1});
  auto* a = Quad("a", -8, -2, -2, 2, shared);
  auto* b = Quad("b", 2, -2, 8, 2, shared);
  // The change is made after both renderers were given the material, so they must read it when
  // drawing and not when it was assigned.
  shared->SetColorMain({0, 0, 1, 1});
  const PixelImage& one = Shot();
  EXPECT_TRUE(Near(At(one, -5, 0), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(At(one, 5, 0), {0, 0, 1, 1}));
  // A renderer's own material is a copy: changing it leaves the other renderer alone.
  Material* own = b->material();
  EXPECT_EQ(b->material(), own) << "made once";
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(own->name, "flat (Instance)");
  own->SetColorMain({0, 1, 0, 1});
  // The shared material is changed once more after b has its own: a turns yellow while b stays
  // green, so the copy no longer follows its source.
  shared->SetColorMain({1, 1, 0, 1});
  const PixelImage& two = Shot();
  EXPECT_TRUE(Near(At(two, -5, 0), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(At(two, 5, 0), {0, 1, 0, 1}));
  // Asking b for its own material must not swap the one that a refers to.
  EXPECT_EQ(a->sharedMaterial, shared);
}

TEST_F(PixelsTest, ClonedRendererMakesItsOwnInstance) {
  auto* a = Quad("a", -8, -2, -2, 2, Flat({1, 0, 0, 1}));
  // The original gets its own instance before it is cloned; that is the state in which a copy
  // could wrongly end up sharing it.
  a->material()->SetColorMain({0, 1, 0, 1});
  GameObject* copy = Instantiate(a->gameObject());
  auto* c = copy->GetComponent<MeshRenderer>();
  // Moving the copy by 10 puts it at x 2 to 8, clear of the original at -8 to -2, so each can be
  // sampled alone.
  copy->transform()->localPosition = {10, 0, 0};
  EXPECT_EQ(c->sharedMaterial, a->sharedMaterial) << "the copy starts with the same material";
  // Asking the copy for its material must make a new instance: if it handed back the original's,
  // both quads would turn blue.
  c->material()->SetColorMain({0, 0, 1, 1});
  const PixelImage& img = Shot();
  EXPECT_TRUE(Near(At(img, -5, 0), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(At(img, 5, 0), {0, 0, 1, 1}));
}

TEST_F(PixelsTest, ScreenWorldRoundTripMatchesWherePixelsLand) {
  // A camera away from the origin and a size other than 10 make a mapping that forgets the offset
  // or the scale show up in the round trip.
  cam->transform()->localPosition = {3.5f, -2, -10};
  cam->orthographicSize = 7;
  for (Vector3 w : {Vector3{0, 0}, Vector3{3.5f, -2}, Vector3{-2.25f, 4.5f}, Vector3{8, -7}}) {
    Vector3 s = cam->WorldToScreenPoint(w);
    Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, w.x, 1e-4f);
    EXPECT_NEAR(back.y, w.y, 1e-4f);
  }
  // A small quad at a world point lights the pixel the camera maps it to.
  cam->orthographicSize = 10;
  Vector3 p{-2.25f, 4.5f};
  Quad("dot", p.x - 0.1f, p.y - 0.1f, p.x + 0.1f, p.y + 0.1f, Flat({1, 0, 0, 1}));
  const PixelImage& img = Shot();
  // With the camera at (3.5, -2) and 10 pixels a unit the point maps to x = 100 - 57.5 = 42.5 and
  // y = 100 + 65 = 165, so the cast picks pixel (42, 165).
  Vector3 s = cam->WorldToScreenPoint(p);
  EXPECT_TRUE(Near(img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)), {1, 0, 0, 1}));
  EXPECT_EQ(CountNot(img, kBg), 4) << "0.2 units at 10 pixels a unit: 2 x 2 pixels";
  // The camera's own position must land in the middle of the 200 x 200 screen.
  Vector3 centre = cam->WorldToScreenPoint({3.5f, -2});
  EXPECT_NEAR(centre.x, 100, 1e-3f);
  EXPECT_NEAR(centre.y, 100, 1e-3f);
}

TEST_F(PixelsTest, OffscreenCaptureAndThumbnailCrop) {
  Screen::SetSize(640, 1136);
  Quad("red", -1, -1, 1, 1, Flat({1, 0, 0, 1}));
  Quad("green", -4, 6, -3, 7, Flat({0, 1, 0, 1}));
  PixelImage img = rs->RenderCamera(cam, 320, 568);
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 568);
  // The target size is passed because the picture is half the screen's size. At 568 / 20 = 28.4
  // pixels a unit the green quad's centre falls at about (60.6, 468.6).
  Vector3 g = cam->WorldToScreenPoint({-3.5f, 6.5f}, 320, 568);
  EXPECT_TRUE(Near(img.GetPixel(static_cast<int>(g.x), static_cast<int>(g.y)), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(img.GetPixel(160, 284), {1, 0, 0, 1}));
  // The level thumbnail: the 320 x 320 square whose lower-left corner is (0, 158).
  PixelImage thumb = img.Crop(0, 158, 320, 320);
  ASSERT_EQ(thumb.width, 320);
  ASSERT_EQ(thumb.height, 320);
  // A crop keeps the rows in order from the bottom, so row y of the thumbnail is row y + 158 of
  // the picture and its last row, 319, is row 477.
  EXPECT_EQ(thumb.GetPixel(160, 284 - 158), img.GetPixel(160, 284));
  EXPECT_EQ(thumb.GetPixel(0, 0), img.GetPixel(0, 158));
  EXPECT_EQ(thumb.GetPixel(319, 319), img.GetPixel(319, 477));
  // 24-bit PNG that decodes back to the same colours.
  std::string png = EncodePng(thumb, false);
  // The signature and the header chunk of a PNG take 33 bytes together, so the bytes read below
  // exist. The colour type follows the width, the height and the bit depth, at offset 25.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(static_cast<int>(png[25]), 2) << "colour type 2: RGB";
  auto back = DecodePng(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, thumb);
  // A crop partly outside keeps what lies inside; nonsense sizes and far-off corners give nothing.
  EXPECT_EQ(img.Crop(300, 550, 50, 50).width, 20);
  EXPECT_EQ(img.Crop(300, 550, 50, 50).height, 18);
  EXPECT_TRUE(img.Crop(0, 0, -5, 10).empty());
  EXPECT_TRUE(img.Crop(-100, -100, 50, 50).empty());
  // Here x + width does not fit in an int, so a crop that simply added them would go wrong.
  EXPECT_TRUE(img.Crop(INT_MAX - 5, 0, 50, 50).empty());
  LogCapture log;
  // A size of zero gives an empty picture and a logged error rather than a crash.
  EXPECT_TRUE(rs->RenderCamera(cam, 0, 568).empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, "off-screen size"));
}

TEST_F(PixelsTest, APartCaptureIsThatCropOfTheWholePicture) {
  Quad("red", -1, -1, 1, 1, Flat({1, 0, 0, 1}));
  Quad("green", -4, 6, -3, 7, Flat({0, 1, 0, 1}));
  // At 28.4 pixels a unit the band spans rows of about 440 to 540, and the part ends at row 478,
  // so the cut runs through a translucent shape.
  auto* band = Quad("band", -6, 5.5f, 6, 9, Flat({0, 0, 1, 0.5f}));  // across the part's top edge
  const PixelImage whole = rs->RenderCamera(cam, 320, 568);
  // The call returns a function that yields the picture when it is run. It is held back here until
  // another capture has been asked for and read.
  auto later = rs->RenderCameraLater(cam, 320, 568, 0, 158, 320, 320);
  // A second capture while the first is still to be read must not draw into its pixels.
  band->transform()->SetPosition({0, -20, 0});
  const PixelImage moved = rs->RenderCameraLater(cam, 320, 568, 0, 158, 320, 320)();
  const PixelImage part = later();
  ASSERT_EQ(part.width, 320);
  ASSERT_EQ(part.height, 320);
  EXPECT_EQ(part, whole.Crop(0, 158, 320, 320));
  EXPECT_NE(moved, part);
  EXPECT_EQ(moved, rs->RenderCamera(cam, 320, 568).Crop(0, 158, 320, 320));
  LogCapture log;
  // The three rectangles run past the top (300 + 320 is more than 568), start left of the picture
  // and have no width. The returned function can still be called and gives an empty picture.
  for (auto [x, y, w, h] : {std::array{0, 300, 320, 320}, std::array{-1, 0, 10, 10}, std::array{0, 0, 0, 10}})
    EXPECT_TRUE(rs->RenderCameraLater(cam, 320, 568, x, y, w, h)().empty()) << x << " " << y << " " << w;
  EXPECT_TRUE(log.Has(LogLevel::Error, "is not inside"));
}

TEST_F(PixelsTest, ACaptureIsTheSceneAsItWasWhenAskedFor) {
  // The image call runs after the scene has moved on: quads moved, a texture
  // repainted. Made ready at load or not, the picture is the one asked for.
  struct Case {
    const char* what;
    bool textured, prepared;
  } cases[] = {{"flat", false, false},
               {"flat, made ready", false, true},
               {"textured", true, false},
               {"textured, made ready", true, true}};
  for (const Case& c : cases) {
    auto* red = Quad("red", -6, -6, 2, 2, Flat({1, 0, 0, 1}));
    auto* band = Quad("band", -9, 1, 9, 4, Flat({0, 0, 1, 0.5f}));
    std::shared_ptr<Texture2D> tex;
    GameObject* sprite = nullptr;
    if (c.textured) {
      tex = std::make_shared<Texture2D>(2, 1);
      tex->filter = Texture2D::Filter::Point;
      tex->SetPixel(0, 0, {0, 1, 0, 1});
      tex->SetPixel(1, 0, {1, 1, 0, 1});
      sprite = GameObject::Create("sprite");
      sprite->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(tex, {0, 0}, 0.5f);
    }
    // The prepared size is that of the part, 120 x 100, and not of the 200 x 200 picture it is cut
    // from.
    if (c.prepared) rs->PrepareCapture(120, 100);
    // The reference is drawn at once, from the same scene that the later capture is asked for.
    const PixelImage before = rs->RenderCamera(cam, 200, 200).Crop(20, 40, 120, 100);
    auto later = rs->RenderCameraLater(cam, 200, 200, 20, 40, 120, 100);
    red->transform()->SetPosition({3, 3, 0});
    band->transform()->SetPosition({0, -5, 0});
    // Repainting a texel tests that a waiting capture does not read the live texture when it is
    // finally run.
    if (tex) tex->SetPixel(0, 0, {1, 1, 1, 1});
    const PixelImage now = rs->RenderCamera(cam, 200, 200).Crop(20, 40, 120, 100);
    // Run only after the scene has changed and has been drawn again. The second check guards the
    // first: if the changes did not show, equality would prove nothing.
    EXPECT_EQ(later(), before) << c.what;
    EXPECT_NE(now, before) << c.what;
    // The scene is not cleared between the cases, so each one removes its objects, or they would
    // appear in the next one's pictures.
    DestroyImmediate(red->gameObject());
    DestroyImmediate(band->gameObject());
    if (sprite) DestroyImmediate(sprite);
  }
  LogCapture log;
  rs->PrepareCapture(0, 100);
  EXPECT_TRUE(log.Has(LogLevel::Error, "capture size"));
}

TEST_F(PixelsTest, PngRoundTripKeepsAlphaAndRejectsGarbage) {
  PixelImage img(3, 2, {0.2f, 0.4f, 0.6f, 1});
  // A half-clear and a fully clear pixel are included, since a picture written without alpha would
  // lose both.
  img.SetPixel(0, 0, {1, 0, 0, 0.5f});
  img.SetPixel(2, 1, {0, 0, 0, 0});
  auto back = DecodePng(EncodePng(img));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, img);
  // Bad input gives an empty result, with no picture at all; the empty string is the shortest such
  // case.
  EXPECT_FALSE(DecodePng("not an image at all"));
  EXPECT_FALSE(DecodePng(""));
  LogCapture log;
  EXPECT_TRUE(EncodePng(PixelImage()).empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, "png"));
}

// Laid out for 64 x 113.6 (the 640 x 1136 shape): a narrower screen shows the
// same width and more height, a wider one the same height and more width, and
// the pixels follow the mapping: two posts just inside the reference width's
// edges show on every screen.
TEST_F(PixelsTest, AReferenceResolutionKeepsItsWidthInViewOnNarrowerScreens) {
  cam->referenceResolution = {640, 1136};
  // Half the width seen at the reference shape: 10 x 640 / 1136, about 5.63 units.
  const float refHalfW = 10.0f * 640 / 1136;
  Quad("left", -refHalfW, -1, -refHalfW + 0.4f, 1, Flat({1, 0, 0, 1}));
  Quad("right", refHalfW - 0.4f, -1, refHalfW, 1, Flat({0, 1, 0, 1}));
  struct Case {
    int w, h;
    float halfW, halfH;
  } cases[] = {
      {640, 1136, refHalfW, 10},                 // the reference itself
      {90, 210, refHalfW, refHalfW * 210 / 90},  // 9 : 21
      {72, 160, refHalfW, refHalfW * 160 / 72},  // 9 : 20
      {120, 160, 10.0f * 120 / 160, 10},         // 3 : 4
      {200, 200, 10, 10},                        // square
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    // The narrower side decides. For 90 x 210 the half height grows to 5.63 x 210 / 90, about
    // 13.15; 120 x 160 is wider than the reference, so the height stays at 10 and the half width
    // becomes 7.5.
    Rect view = cam->WorldView(c.w, c.h);
    EXPECT_NEAR(view.width / 2, c.halfW, 1e-4f);
    EXPECT_NEAR(view.height / 2, c.halfH, 1e-4f);
    EXPECT_NEAR(cam->ScreenToWorldPoint({static_cast<float>(c.w), 0, 0}).x, c.halfW, 1e-4f);
    EXPECT_NEAR(cam->ScreenToWorldPoint({0, static_cast<float>(c.h), 0}).y, c.halfH, 1e-4f);
    Vector3 s = cam->WorldToScreenPoint({-2.25f, 4.5f});
    EXPECT_NEAR(cam->ScreenToWorldPoint(s).x, -2.25f, 1e-4f);
    EXPECT_NEAR(cam->ScreenToWorldPoint(s).y, 4.5f, 1e-4f);
    const PixelImage& img = Shot();
    // Each post is 0.4 units wide and is sampled in its middle. On the 72 pixel screen that is
    // about 2.6 pixels, so a small error in the mapping would miss it.
    EXPECT_TRUE(Near(At(img, -refHalfW + 0.2f, 0), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(img, refHalfW - 0.2f, 0), {0, 1, 0, 1}));
  }
  // The reference screen keeps the authored size bit for bit, and off-screen targets of its shape too.
  EXPECT_EQ(cam->OrthographicSizeFor(640, 1136), 10.0f);
  EXPECT_EQ(cam->OrthographicSizeFor(320, 568), 10.0f);
  cam->referenceResolution = {0, 0};
  EXPECT_EQ(cam->OrthographicSizeFor(90, 210), 10.0f) << "without a reference the height is kept";
}

TEST_F(PixelsTest, NoCameraGivesTheEmptyColourAndOverlaysStillDraw) {
  // The camera goes with its object, so cam must not be used after this line.
  DestroyImmediate(cam->gameObject());
  rs->emptyColor = {0, 0, 0, 1};
  rs->AddOverlay([](DrawList& d) { d.Quad({10, 10, 20, 20}, {1, 1, 1, 1}); });
  const PixelImage& img = Shot();
  EXPECT_TRUE(Near(img.GetPixel(0, 0), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(img.GetPixel(15, 15), {1, 1, 1, 1}));
  // The overlay's 20 x 20 pixels are the only ones that differ from the empty colour.
  EXPECT_EQ(CountNot(img, {0, 0, 0, 1}), 400);
}

}  // namespace
}  // namespace ib::test
