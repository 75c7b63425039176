// The game's UI kit as it ships: every sprite of the kit loads from the
// packed bundles at its size, and a sheet of all of them draws with sliced
// panels and both type faces (written to the build folder for a look).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ImageIO.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/UI.h"

namespace ib {
namespace {

// Checks the UI sprites from two sides: as loaded data and as drawn pixels. The first test loads
// the list built by Kit from the packed bundles, then again from the source folder, and compares
// the two pictures pixel by pixel. The second lays the sprites out on one panel, renders a frame,
// saves it and samples points along the panel's edge. Both depend on global asset paths and
// caches, which the fixture sets up and clears again around each test.
const char* kIcons[] = {"coin",      "idea",      "star_full", "star_grey", "retry", "home",  "settings", "sound_on",
                        "sound_off", "vibration", "hint",      "play",      "lock",  "close", "video",    "finger"};

struct KitSprite {
  std::string name;
  Vector2 size;  // canvas units
  bool sliced;
};

// The sizes are the expected ones in canvas units; the textures behind them are twice as large.
// The sliced flag must match whether the sprite has a border.
std::vector<KitSprite> Kit() {
  std::vector<KitSprite> kit;
  for (const char* icon : kIcons) kit.push_back({std::string("ui/icons/") + icon, {64, 64}, false});
  kit.push_back({"ui/panel", {64, 64}, true});
  kit.push_back({"ui/button", {64, 64}, true});
  kit.push_back({"ui/button_round", {64, 64}, false});
  kit.push_back({"ui/bar_bg", {48, 32}, true});
  kit.push_back({"ui/bar_fill", {40, 24}, true});
  return kit;
}

class UIKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppInfo::SetStreamingAssetsPath(IB_STREAMING_DIR);
    AppInfo::SetPackagePath(std::string(IB_STREAMING_DIR) + "/inkbridge.pkg");
    // The paths are set first, then the bundle manager and the cache are reset, so the first load
    // looks in the new places and not at leftovers of an earlier test.
    AssetBundleManager::ResetMain();
    Resources::ClearCache();
    Resources::SetByteSource(FindAsset);
  }
  void TearDown() override {
    Resources::ClearCache();
    Resources::SetByteSource(nullptr);
    AssetBundleManager::ResetMain();
    AppInfo::Reset();
    Screen::SetSize(640, 1136);
  }
  Engine engine;
};

TEST_F(UIKitTest, EverySpriteOfTheKitLoadsAtItsSize) {
  // The packed bundles, and the source folder a run without bundles reads.
  std::map<std::string, std::shared_ptr<Sprite>> packed;
  // The packed pass has to come first, because it fills the map that the source pass compares
  // against. A sprite missing there ends the test, so the later lookup finds an entry.
  for (bool fromSource : {false, true}) {
    if (fromSource) {
      AssetBundleManager::ResetMain();
      AppInfo::SetStreamingAssetsPath(std::string(IB_BINARY_DIR) + "/nobundles");
      AppInfo::SetPackagePath(std::string(IB_BINARY_DIR) + "/nobundles/inkbridge.pkg");
      AppInfo::SetSourceAssetsPath(std::string(IB_SOURCE_DIR) + "/assets");
      // Without this the second pass would get the packed sprites back from the cache and compare
      // them with themselves. The map keeps the first set alive.
      Resources::ClearCache();
    }
    LogCapture log;
    for (const KitSprite& k : Kit()) {
      SCOPED_TRACE(k.name + (fromSource ? " from the source folder" : " packed"));
      auto s = Resources::Load<Sprite>(k.name);
      ASSERT_TRUE(s);
      // The name tells which route was taken: the source folder yields the .svg file, the bundles
      // something else.
      EXPECT_EQ(s->name.ends_with(".svg"), fromSource) << s->name;
      // Drawn at twice the canvas size, so that it stays sharp on larger screens.
      const Texture2D& t = *s->texture;
      EXPECT_EQ(t.width(), static_cast<int>(k.size.x * 2));
      // Canvas size is pixels times 100 over pixels per unit. A 64-unit icon is 128 pixels wide,
      // so it needs 200 pixels per unit: 128 * 100 / 200 = 64.
      EXPECT_FLOAT_EQ(s->rect.width * 100 / s->pixelsPerUnit, k.size.x);
      EXPECT_FLOAT_EQ(s->rect.height * 100 / s->pixelsPerUnit, k.size.y);
      EXPECT_EQ(s->hasBorder(), k.sliced);
      // Round shapes: clear corners, and a good part of the picture solid.
      EXPECT_LT(t.GetPixel(0, 0).a, 0.05f);
      int solid = 0;
      for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) solid += t.GetPixel(x, y).a > 0.95f;
      // For a 128 x 128 icon more than 3276 of the 16384 pixels must be opaque, which catches a
      // blank or barely drawn picture.
      EXPECT_GT(solid, t.width() * t.height() / 5);
      if (!fromSource) {
        packed[k.name] = s;
        continue;
      }
      // The same picture either way.
      const Sprite& p = *packed[k.name];
      EXPECT_EQ(s->borderLeft, p.borderLeft);
      EXPECT_EQ(s->borderTop, p.borderTop);
      EXPECT_EQ(s->pivot, p.pivot);
      int differ = 0;
      for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
          Color a = t.GetPixel(x, y), b = p.texture->GetPixel(x, y);
          // Colour is compared only where alpha is above 0.1, as the colour of a nearly clear
          // pixel cannot be seen. The small tolerances allow for rounding, but one pixel beyond
          // them fails.
          differ += std::fabs(a.a - b.a) > 0.02f || (a.a > 0.1f && std::fabs(a.r - b.r) > 0.03f);
        }
      EXPECT_EQ(differ, 0);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << log.Text();
  }
}

TEST_F(UIKitTest, SheetOfTheKitDraws) {
  Screen::SetSize(640, 1136);
  auto* render = engine.GetOrAddSystem<RenderSystem>();
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  const Color bg{0.957f, 0.937f, 0.902f};
  cam->AddComponent<Camera>()->backgroundColor = bg;
  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<Canvas>();
  auto box = [](const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* g = GameObject::Create(name, parent);
    RectTransform* rt = g->AddRect();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return g;
  };
  auto image = [&](const std::string& sprite, GameObject* parent, Vector2 pos, Vector2 size, bool sliced) {
    Image* im = box(sprite, parent, pos, size)->AddComponent<Image>();
    im->sprite = Resources::Load<Sprite>(sprite);
    if (sliced) im->type = Image::Type::Sliced;
    return im;
  };
  auto text = [&](const std::string& s, GameObject* parent, Vector2 pos, int size, FontFace face, Color c) {
    Text* t = box("text", parent, pos, {560, 60})->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->font = face;
    t->color = c;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
  };
  const Rect panel{20, 200, 600, 760};  // screen pixels, from the bottom left
  // The offset puts the panel on the rectangle above: the screen's centre is at 568, and 568 + 12
  // = 580 is the middle of 200 to 960.
  GameObject* p = image("ui/panel", canvasGo, {0, 12}, {panel.width, panel.height}, true)->gameObject();
  const Color ink{0.227f, 0.247f, 0.294f};
  text("Level 12  第一章", p, {0, 320}, 44, FontFace::Display, ink);
  text("Draw a line to lead the boy to the girl. 画一条线。", p, {0, 262}, 20, FontFace::Body, ink);
  // Five columns, 105 units apart: icon 7 lands in column 2 of row 1, at x = -210 + 210 = 0 and y
  // = 170 - 105 = 65. The last icon in the list is not drawn.
  for (int i = 0; i < 15; ++i) {
    Vector2 at{-210.0f + static_cast<float>(i % 5) * 105, 170.0f - static_cast<float>(i / 5) * 105};
    // The coin, the idea, both stars, the lock and the video icon are drawn without a button
    // behind them.
    bool onButton = i >= 4 && i != 12 && i != 14;  // the glyph icons sit on round buttons
    if (onButton) image("ui/button_round", p, at, {88, 88}, false);
    image(std::string("ui/icons/") + kIcons[i], p, at, {64, 64}, false);
  }
  GameObject* btn = image("ui/button", p, {-140, -200}, {240, 88}, true)->gameObject();
  text("Next", btn, {0, 4}, 36, FontFace::Display, Color::white());
  GameObject* off = image("ui/button", p, {140, -200}, {240, 88}, true)->gameObject();
  text("1250", off, {0, 4}, 36, FontFace::Display, Color::white());
  for (Image* im : off->GetComponentsInChildren<Image>()) im->color = Color{0.5f, 0.5f, 0.5f};
  image("ui/bar_bg", p, {0, -300}, {480, 40}, true);
  // Sits 6 units inside the bar: its left edge is -60 - 174 = -234 against -240 for the
  // background, and 28 is 12 less than the height of 40.
  Image* fill = image("ui/bar_fill", p, {-60, -300}, {348, 28}, true);
  fill->color = Color{183 / 255.0f, 219 / 255.0f, 133 / 255.0f};

  // The frame lets the new objects start and lay out before the picture is taken.
  engine.RunFrames(1);
  render->RenderFrame();
  const PixelImage& img = render->frame();
  EXPECT_TRUE(SavePng(img, std::string(IB_BINARY_DIR) + "/ui_kit_sheet.png"));

  // Compares each colour channel within 0.04, about 10 steps of 255, and ignores alpha.
  auto near = [&](int x, int y, Color want) {
    Color c = img.GetPixel(x, y);
    return std::fabs(c.r - want.r) < 0.04f && std::fabs(c.g - want.g) < 0.04f && std::fabs(c.b - want.b) < 0.04f;
  };
  const Color cream{1, 0.973f, 0.925f};
  // The samples follow from the panel's place: its left edge is at 20, so x = 22 falls on the
  // outline, which ends at 24, and x = 30 is past it. A stretched outline would still show dark
  // there.
  int midY = static_cast<int>(panel.y + panel.height / 2), left = static_cast<int>(panel.x);
  // Sliced: the outline stays its own 4 units wide however far the panel stretches.
  EXPECT_TRUE(near(left + 2, midY, ink));
  EXPECT_TRUE(near(left + 10, midY, cream));
  EXPECT_TRUE(near(left + 300, static_cast<int>(panel.y) + 30, cream));
  // The rounded corner is kept, not stretched into a square.
  EXPECT_TRUE(near(left + 2, static_cast<int>(panel.yMax()) - 3, bg));
}

}  // namespace
}  // namespace ib
