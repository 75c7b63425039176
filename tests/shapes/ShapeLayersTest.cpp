// The band and rectangle components in a scene: layers found or made by
// name, numbers copied down, meshes handed to the mesh holders and reused.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "shapes/RectCore.h"
#include "shapes/ShapeCore.h"

namespace ib {
namespace {

struct ShapeScene : ::testing::Test {
  Engine engine;
  std::shared_ptr<Material> bgMat = std::make_shared<Material>(ShaderKind::Flat, "shapebg");
  std::shared_ptr<Material> fgMat = std::make_shared<Material>(ShaderKind::Flat, "shapefg1");
};

// Looks at direct children only and returns null when the name is absent. It walks the whole list
// instead of stopping at the first match, so a second layer of the same name fails the running
// test. That failure is non-fatal and the last match is still returned.
GameObject* Child(GameObject* go, const std::string& name) {
  int found = 0;
  GameObject* result = nullptr;
  for (auto& c : go->children())
    if (c->name == name) ++found, result = c.get();
  EXPECT_LE(found, 1) << "layer '" << name << "' is duplicated";
  return result;
}

TEST_F(ShapeScene, DefaultShapeBuildsOutlinedSquareLayersOnStart) {
  GameObject* go = GameObject::Create("block");
  auto* shape = go->AddComponent<Shape>();
  shape->bg = bgMat;
  shape->fg = fgMat;
  // The components are created and filled before this frame, so start already sees both materials;
  // the layers exist only once it has run.
  engine.Frame(1.0 / 60);

  GameObject* bg = Child(go, "bg");
  GameObject* fg = Child(go, "fg");
  ASSERT_TRUE(bg && fg);
  ASSERT_EQ(shape->m_bg.get(), bg->GetComponent<ShapeCore>());
  ASSERT_EQ(shape->m_fg.get(), fg->GetComponent<ShapeCore>());
  EXPECT_EQ(shape->m_fg->width, 3.0f);  // clamped from 10 and kept
  EXPECT_EQ(shape->m_bg->border, 0.1f);
  EXPECT_EQ(shape->m_fg->border, 0.0f);
  // The sweep from 45 to 405 degrees in steps of 90 gives (405 - 45) / 90 = 4 segments. Starting
  // at 45 puts the corners on the diagonals, so the four-sided ring stands as an upright square.
  EXPECT_EQ(shape->m_bg->begin, 45);
  EXPECT_EQ(shape->m_bg->end, 405);
  EXPECT_EQ(shape->m_bg->depth, 90);
  EXPECT_FLOAT_EQ(shape->m_fg->Deg2Rad, 0.017453292f);

  for (GameObject* layer : {bg, fg}) {
    auto* filter = layer->GetComponent<MeshFilter>();
    auto* renderer = layer->GetComponent<MeshRenderer>();
    ASSERT_TRUE(filter && renderer);
    ASSERT_TRUE(filter->sharedMesh);
    EXPECT_EQ(filter->sharedMesh, layer->GetComponent<ShapeCore>()->mesh);
    EXPECT_EQ(filter->sharedMesh->vertices.size(), 30u);
    // Three indices make a triangle, so 30 of them are ten triangles.
    EXPECT_EQ(filter->sharedMesh->triangles.size(), 30u);
    EXPECT_EQ(filter->sharedMesh->uv.size(), 30u);
    EXPECT_EQ(filter->sharedMesh->Problem(), "");
    EXPECT_EQ(layer->transform()->localPosition, Vector3{});
  }
  EXPECT_EQ(bg->GetComponent<MeshRenderer>()->sharedMaterial, bgMat);
  EXPECT_EQ(fg->GetComponent<MeshRenderer>()->sharedMaterial, fgMat);
  const Bounds fgBox = fg->GetComponent<MeshFilter>()->sharedMesh->bounds();
  const Bounds bgBox = bg->GetComponent<MeshFilter>()->sharedMesh->bounds();
  // The corners lie 3 from the centre on the diagonals, which is 3 * cos 45 = 2.1213 along each
  // axis. The outline adds its 0.1 border along the axes and reaches 2.2213; adding it to the
  // radius would give only 3.1 * 0.7071 = 2.192.
  EXPECT_NEAR(fgBox.max.x, 2.1213f, 1e-4f);
  EXPECT_NEAR(fgBox.min.y, -2.1213f, 1e-4f);
  EXPECT_NEAR(bgBox.max.x, 2.2213f, 1e-4f);
  EXPECT_NEAR(bgBox.min.y, -2.2213f, 1e-4f);
}

TEST_F(ShapeScene, SyncAttribsReusesLayersAndMeshes) {
  GameObject* go = GameObject::Create("ring");
  // A saved level may already hold the layers, one of them without its builder.
  GameObject* savedBg = GameObject::Create("bg", go);
  // The saved layer starts off-centre, so the zero position checked later has to come from the
  // shape taking it over.
  savedBg->transform()->localPosition = Vector3{5, 5, 0};
  auto* shape = go->AddComponent<Shape>();
  shape->bgScale = 1.5f;
  engine.Frame(1.0 / 60);
  ASSERT_EQ(go->children().size(), 2u);
  EXPECT_EQ(Child(go, "bg"), savedBg);
  EXPECT_EQ(savedBg->transform()->localPosition, Vector3{});
  // The scale goes to the outline layer's x and y, with z set to 0, while the fill layer stays at
  // 1.
  EXPECT_EQ(savedBg->transform()->localScale, (Vector3{1.5f, 1.5f, 0}));
  EXPECT_EQ(Child(go, "fg")->transform()->localScale, (Vector3{1, 1, 1}));

  const auto mesh = shape->m_fg->mesh;
  // Address of the vertex buffer. Comparing it after the second sync shows that the rebuild wrote
  // into the same storage instead of allocating again.
  const Vector3* storage = shape->m_fg->vertices.data();
  shape->radius = 4;
  shape->width = 1;
  shape->SyncAttribs();
  EXPECT_EQ(go->children().size(), 2u);
  EXPECT_EQ(shape->m_fg->mesh, mesh);
  EXPECT_EQ(shape->m_fg->vertices.data(), storage);
  // With radius 4 and width 1 the band runs from 4 - 1 = 3 to 4. The first vertex lies on the
  // inner edge and the second on the outer one.
  EXPECT_NEAR(mesh->vertices[0].magnitude(), 3.0f, 1e-5f);
  EXPECT_NEAR(mesh->vertices[1].magnitude(), 4.0f, 1e-5f);
}

TEST_F(ShapeScene, CopiesOfABuiltShapeGetTheirOwnMeshes) {
  GameObject* go = GameObject::Create("tile");
  auto* shape = go->AddComponent<Shape>();
  shape->radius = 2;
  engine.Frame(1.0 / 60);
  // The original has run a frame, so the copy arrives with both layers already in place. It must
  // adopt these and give them new meshes; sharing the original's would let one shape redraw the
  // other.
  GameObject* copy = Instantiate(go);
  engine.Frame(1.0 / 60);
  ASSERT_EQ(copy->children().size(), 2u);
  auto* copyShape = copy->GetComponent<Shape>();
  ASSERT_TRUE(copyShape->m_fg);
  EXPECT_EQ(copyShape->m_fg->gameObject()->parent(), copy);
  const auto copyMesh = Child(copy, "fg")->GetComponent<MeshFilter>()->sharedMesh;
  ASSERT_TRUE(copyMesh);
  EXPECT_NE(copyMesh, shape->m_fg->mesh);
  shape->radius = 5;
  shape->SyncAttribs();
  // The original now has radius 5 and would reach 3.54. The copy still measures 2 * 0.7071 =
  // 1.414, so its mesh did not follow.
  EXPECT_NEAR(copyMesh->bounds().max.x, 2 * std::sqrt(0.5f), 1e-4f);
}

TEST_F(ShapeScene, BandThatCannotBeBuiltIsLoggedAndKeepsItsMesh) {
  GameObject* go = GameObject::Create("arc");
  auto* core = go->AddComponent<ShapeCore>();
  core->SetMaterial(bgMat);
  // A copy of the vertices, not a reference, so a later rebuild can't change what it is compared
  // with. No frame has run yet: setting the material was enough to build the mesh.
  const auto before = core->mesh->vertices;
  ASSERT_FALSE(before.empty());
  LogCapture log;
  core->depth = 0;
  core->Rebuild();
  EXPECT_TRUE(log.Has(LogLevel::Error, "arc"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "depth 0"));
  EXPECT_EQ(core->mesh->vertices, before);
  // The step is made valid again so that the end angle is the only thing left to reject.
  core->depth = 30;
  core->end = -10;
  core->Rebuild();
  EXPECT_TRUE(log.Has(LogLevel::Error, "before begin"));
  EXPECT_EQ(core->mesh->vertices, before);
}

TEST_F(ShapeScene, RectCoreFollowsItsRectangleEveryFrame) {
  GameObject* go = GameObject::Create("plank");
  auto* core = go->AddComponent<RectCore>();
  core->rect = Rect{0, 0, 2, 1};
  core->SetMaterial(fgMat);
  auto* filter = go->GetComponent<MeshFilter>();
  ASSERT_TRUE(filter && filter->sharedMesh);
  const Bounds box = filter->sharedMesh->bounds();
  // The border is left at its default, and the box shows it as 0.5 on each side: x from 0 - 0.5 to
  // 2 + 0.5, y from 0 - 0.5 to 1 + 0.5.
  EXPECT_EQ(box.min, (Vector3{-0.5f, -0.5f, 0}));
  EXPECT_EQ(box.max, (Vector3{2.5f, 1.5f, 0}));
  EXPECT_EQ(filter->sharedMesh->triangles, (std::vector<int>{0, 1, 2, 3, 4, 5}));

  const auto mesh = core->mesh;
  // Only fields change here and no rebuild is called; the frame below has to pick them up. The far
  // corner becomes 1 + 3 = 4 on both axes, with no border added.
  core->rect = Rect{1, 1, 3, 3};
  core->border = 0;
  engine.Frame(1.0 / 60);
  EXPECT_EQ(filter->sharedMesh, mesh);
  EXPECT_EQ(mesh->bounds().max, (Vector3{4, 4, 0}));
  // Still two triangles of three vertices: the rebuild replaces the old ones and does not append
  // to them.
  EXPECT_EQ(mesh->vertices.size(), 6u);
}

}  // namespace
}  // namespace ib
