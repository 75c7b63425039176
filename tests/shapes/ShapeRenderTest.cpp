// A small level built from a prefab file with every kind of shape, drawn
// off-screen: fills, outlines and the ground around them are checked by
// pixels. The bg layer must show as an outline under the fg fill.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Camera.h"
#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Render.h"
#include "platform/Resources.h"
#include "shapes/ShapeCore.h"
#include "shapes/ShapePolygon.h"
#include "shapes/ShapeRect.h"

namespace ib {
namespace {

// What a level author writes: a square block, a half ring, a floor plank and
// free-form ground whose outline is its collider.
const char* kScene = R"({
  "name": "level",
  "children": [
    { "name": "block", "position": [-2.5, 2.5, 0],
      "components": [ { "type": "Shape", "radius": 1.5, "border": 0.2,
                        "bg": "materials/shapes/shapebg", "fg": "materials/shapes/shapefg1" } ] },
    { "name": "arch", "position": [2.5, 2.5, 0],
      "components": [ { "type": "Shape", "begin": -90, "end": 90, "depth": 30, "radius": 1.8, "width": 0.6,
                        "border": 0.2, "bg": "materials/shapes/shapebg", "fg": "materials/shapes/shapefg1" } ] },
    { "name": "plank", "position": [-4, -4.5, 0],
      "components": [ { "type": "ShapeRect", "rect": [0, 0, 3, 1], "border": 0.2,
                        "bg": "materials/shapes/shapebg", "fg": "materials/shapes/shapefg1" } ] },
    { "name": "ground", "position": [2, -2.5, 0], "rect": { "sizeDelta": [1, 1] },
      "components": [ { "type": "PolygonCollider2D",
                        "paths": [ [ [-1, -2], [2, -2], [2, -1], [0, -1], [0, 1], [-1, 1] ] ] },
                      { "type": "ShapePolygon", "border": 0.1,
                        "bg": "materials/shapes/shapebg", "fg": "materials/shapes/shapefg1" } ] }
  ]
})";

// 40 pixels a world unit: the camera's half-height 5 over 400 pixels, centred on the origin.
constexpr int kSize = 400;
constexpr float kPixelsPerUnit = 40;

struct ShapeRender : ::testing::Test {
  Engine engine;
  void SetUp() override {
    Resources::ClearCache();
    Resources::SetRoot(IB_SOURCE_DIR "/assets");
  }
  void TearDown() override { Resources::ClearCache(); }
};

Color At(const PixelImage& img, float x, float y) {
  return img.GetPixel(static_cast<int>(std::floor((x + 5) * kPixelsPerUnit)),
                      static_cast<int>(std::floor((y + 5) * kPixelsPerUnit)));
}

bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 0.03f && std::fabs(a.g - b.g) < 0.03f && std::fabs(a.b - b.b) < 0.03f;
}

TEST_F(ShapeRender, EveryShapeKindDrawsFillOverOutline) {
  std::string error;
  auto prefab = Prefab::Parse(kScene, "tests/shape_scene.prefab", error);
  ASSERT_TRUE(prefab) << error;
  GameObject* level = prefab->Instantiate();
  ASSERT_TRUE(level);
  auto* collider = level->FindChild("ground")->GetComponent<PolygonCollider2D>();
  ASSERT_TRUE(collider);

  GameObject* camObject = GameObject::Create("camera");
  camObject->transform()->localPosition = Vector3{0, 0, -10};
  auto* camera = camObject->AddComponent<Camera>();
  camera->orthographicSize = 5;
  LogCapture log;
  engine.Frame(1.0 / 60);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0) << log.Text();

  auto* render = engine.GetOrAddSystem<RenderSystem>();
  EXPECT_EQ(collider->GetPath(0)[0], (Vector2{-1.5f, -1.5f}));
  const PixelImage img = render->RenderCamera(camera, kSize, kSize);
  ASSERT_EQ(img.width, kSize);
  SavePng(img, IB_BINARY_DIR "/shapes_scene.png");

  const auto bgMat = Resources::Load<Material>("materials/shapes/shapebg");
  const auto fgMat = Resources::Load<Material>("materials/shapes/shapefg1");
  ASSERT_TRUE(bgMat && fgMat);
  const Color outline = bgMat->color(), fill = fgMat->color(), ground = camera->backgroundColor;
  ASSERT_FALSE(Near(outline, fill));
  ASSERT_FALSE(Near(fill, ground));

  struct Probe {
    const char* where;
    float x, y;
    Color expected;
  } probes[] = {
      // Square block: corners at 1.06 from its centre along each axis, outline 0.2 wider.
      {"block centre", -2.5f, 2.5f, fill},
      {"block near a corner", -2.5f + 1.0f, 2.5f - 1.0f, fill},
      {"block outline right", -2.5f + 1.16f, 2.5f, outline},
      {"block outline top", -2.5f, 2.5f + 1.16f, outline},
      {"beside the block", -2.5f + 1.4f, 2.5f, ground},
      // Half ring over the top: band from radius 1.2 to 1.8, open below.
      {"arch band top", 2.5f, 2.5f + 1.5f, fill},
      {"arch band right", 2.5f + 1.5f, 2.5f + 0.1f, fill},
      {"arch outer outline", 2.5f, 2.5f + 1.9f, outline},
      {"arch inner outline", 2.5f, 2.5f + 1.1f, outline},
      {"inside the arch", 2.5f, 2.5f + 0.4f, ground},
      {"arch end cap", 2.5f + 1.5f, 2.5f - 0.1f, outline},
      {"below the arch", 2.5f + 1.5f, 2.5f - 0.4f, ground},
      // Plank: fill (-4..-1, -4.5..-3.5), outline 0.2 around it.
      {"plank middle", -2.5f, -4.0f, fill},
      {"plank outline left", -4.1f, -4.0f, outline},
      {"plank outline top", -2.5f, -3.4f, outline},
      {"above the plank", -2.5f, -3.1f, ground},
      // L-shaped ground, authored off-centre and re-centred on (2, -2.5) at start; its notch stays
      // empty and outline lines 0.2 wide run along its edges.
      {"ground foot", 2.0f + 1.0f, -2.5f - 1.0f, fill},
      {"ground stem", 2.0f - 1.0f, -2.5f + 1.0f, fill},
      {"ground notch", 2.0f + 0.5f, -2.5f + 0.5f, ground},
      {"ground outline left", 2.0f - 1.55f, -2.5f, outline},
      {"ground outline notch", 2.0f + 0.5f, -2.5f - 0.45f, outline},
      {"left of the ground", 2.0f - 1.8f, -2.5f, ground},
  };
  for (auto& p : probes) {
    Color c = At(img, p.x, p.y);
    EXPECT_TRUE(Near(c, p.expected)) << p.where << ": got (" << c.r << ", " << c.g << ", " << c.b << ")";
  }
}

}  // namespace
}  // namespace ib
