// Rectangle shapes: layers, sizing from the rectangle transform with the box
// collider, and the fill tint from the level background.
#include <gtest/gtest.h>

#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "shapes/ShapeLevelHost.h"
#include "shapes/ShapeRect.h"

namespace ib {
namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kSand{0.8f, 0.7f, 0.5f, 1};

// The fill material starts white, so a tint shows as a change of colour. The level host is
// installed through static calls and outlives a test, so it is cleared afterwards; otherwise its
// colour would reach the next test.
struct RectScene : ::testing::Test {
  Engine engine;
  std::shared_ptr<Material> bgMat = std::make_shared<Material>(ShaderKind::Flat, "shapebg");
  std::shared_ptr<Material> fgMat = std::make_shared<Material>(ShaderKind::Flat, "level_shapefg1");
  GameObject* go = GameObject::Create("floor");

  void SetUp() override { fgMat->SetColor("_Color", kWhite); }
  void TearDown() override { ShapeLevelHost::Clear(); }

  ShapeRect* AddShape() {
    auto* s = go->AddComponent<ShapeRect>();
    s->bg = bgMat;
    s->fg = fgMat;
    return s;
  }
  // Installs two callbacks: whether this is a test scene, and the background's shape colour, where
  // an empty optional means there is none. Both capture by value because they are called after
  // this function has returned.
  static void InstallHost(bool testscene, std::optional<Color> color) {
    ShapeLevelHost::Install({[testscene] { return testscene; }, [color] { return color; }});
  }
};

TEST_F(RectScene, LayersAreBuiltFromTheRectangle) {
  ShapeRect* shape = AddShape();
  shape->rect = Rect{0, 0, 2, 1};
  shape->border = 0.5f;
  engine.Frame(1.0 / 60);
  ASSERT_TRUE(shape->m_bg && shape->m_fg);
  EXPECT_EQ(shape->m_bg->gameObject()->name, "bg");
  EXPECT_EQ(shape->m_fg->gameObject()->name, "fg");
  // The shape's border of 0.5 goes to the outline layer only. The fill covers the rectangle
  // exactly, and the outline shows as the 0.5 by which its own mesh is larger.
  EXPECT_EQ(shape->m_fg->border, 0.0f);
  const Bounds bg = shape->m_bg->GetComponent<MeshFilter>()->sharedMesh->bounds();
  const Bounds fg = shape->m_fg->GetComponent<MeshFilter>()->sharedMesh->bounds();
  EXPECT_EQ(bg.min, (Vector3{-0.5f, -0.5f, 0}));
  EXPECT_EQ(bg.max, (Vector3{2.5f, 1.5f, 0}));
  EXPECT_EQ(fg.min, Vector3{});
  EXPECT_EQ(fg.max, (Vector3{2, 1, 0}));
  EXPECT_EQ(shape->m_bg->GetComponent<MeshRenderer>()->sharedMaterial, bgMat);
  // A second sync must find the two layers by name and not add another pair.
  shape->SyncAttribs();
  EXPECT_EQ(go->children().size(), 2u);
}

TEST_F(RectScene, FitBoxColliderSizesRectangleAndColliderFromTheTransform) {
  RectTransform* rt = go->AddRect();
  rt->sizeDelta = Vector2{4, 2};
  auto* box = go->AddComponent<BoxCollider2D>();
  ShapeRect* shape = AddShape();
  shape->fitBoxCollider = true;
  engine.Frame(1.0 / 60);
  // The offset is half the size, which puts the collider's lower left corner at the object's
  // origin, where the fitted outline starts too.
  EXPECT_EQ(box->offset, (Vector2{2, 1}));
  EXPECT_EQ(box->size, (Vector2{4, 2}));
  // The rectangle is pulled in by the border, here 0.025: x starts at 0.025 and the width is 4 - 2
  // * 0.025 = 3.95. The outline adds the border back, so its mesh spans 0 to 4 and 0 to 2, the
  // same area as the collider.
  EXPECT_FLOAT_EQ(shape->rect.x, 0.025f);
  EXPECT_FLOAT_EQ(shape->rect.y, 0.025f);
  EXPECT_FLOAT_EQ(shape->rect.width, 3.95f);
  EXPECT_FLOAT_EQ(shape->rect.height, 1.95f);
  const Bounds bg = shape->m_bg->mesh->bounds();
  EXPECT_NEAR(bg.min.x, 0, 1e-6f);
  EXPECT_NEAR(bg.min.y, 0, 1e-6f);
  EXPECT_NEAR(bg.max.x, 4, 1e-6f);
  EXPECT_NEAR(bg.max.y, 2, 1e-6f);

  // Without a box collider the rectangle is still fitted.
  GameObject* other = GameObject::Create("ledge");
  other->AddRect()->sizeDelta = Vector2{1, 1};
  auto* plain = other->AddComponent<ShapeRect>();
  plain->fitBoxCollider = true;
  plain->border = 0.1f;
  plain->SyncAttribs();
  // 1 - 2 * 0.1 = 0.8. The direct sync call does the fitting; no frame has run for this object.
  EXPECT_FLOAT_EQ(plain->rect.width, 0.8f);
}

TEST_F(RectScene, FillTakesTheBackgroundShapeColour) {
  InstallHost(false, kSand);
  ShapeRect* shape = AddShape();
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(shape->_isInit);
  EXPECT_EQ(fgMat->GetColor("_Color"), kSand);
  EXPECT_EQ(bgMat->GetColor("_Color"), Color::white());  // the outline keeps its own

  // A later background colour arrives when the shape is enabled again.
  const Color dusk{0.3f, 0.3f, 0.5f, 1};
  InstallHost(false, dusk);
  // Installing a new host does not reach shapes that have already started. Switching the component
  // off and on runs its enable step, which asks the host for the colour again.
  shape->SetEnabled(false);
  shape->SetEnabled(true);
  EXPECT_EQ(fgMat->GetColor("_Color"), dusk);
}

TEST_F(RectScene, FillKeepsItsColourWhereNoTintApplies) {
  // Each row breaks one condition for the tint: a host, a colour, the fill material's name, and
  // not being a test scene. In the first row the colour goes unused because no host is installed.
  struct Case {
    const char* name;
    bool host;
    bool testscene;
    std::optional<Color> color;
    const char* material;
  } cases[] = {
      {"no controller", false, false, kSand, "level_shapefg1"},
      {"no background controller", true, false, std::nullopt, "level_shapefg1"},
      {"other material", true, false, kSand, "shapefg2"},
      {"test scene", true, true, kSand, "level_shapefg1"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the host of the row before, which would otherwise still answer in a row that wants
    // none.
    ShapeLevelHost::Clear();
    if (c.host) InstallHost(c.testscene, c.color);
    GameObject* g = GameObject::Create(c.name);
    auto mat = std::make_shared<Material>(ShaderKind::Flat, c.material);
    mat->SetColor("_Color", kWhite);
    auto* shape = g->AddComponent<ShapeRect>();
    shape->fg = mat;
    engine.Frame(1.0 / 60);
    // The tint can arrive at start or on enabling, so both are run before the colour is checked.
    shape->SetEnabled(false);
    shape->SetEnabled(true);
    EXPECT_EQ(mat->GetColor("_Color"), kWhite);
    // Only the test scene keeps the shape from being marked initialised; in the other rows it is
    // marked although no tint was applied.
    EXPECT_EQ(shape->_isInit, !c.testscene);
  }
}

}  // namespace
}  // namespace ib
