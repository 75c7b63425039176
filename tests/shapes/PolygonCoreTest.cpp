// Free-form polygon drawing: the triangulated fill and the outline made of
// one line strip per edge.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "shapes/PolygonCore.h"

namespace ib {
namespace {

// The engine comes first because the object and component below are made while it is alive. The
// material is kept as a shared pointer, so tests can check that this very object, and not a copy,
// reaches the renderer and the lines.
struct PolygonScene : ::testing::Test {
  Engine engine;
  std::shared_ptr<Material> mat = std::make_shared<Material>(ShaderKind::Line, "outline");
  GameObject* go = GameObject::Create("ground");
  PolygonCore* core = go->AddComponent<PolygonCore>();
};

// Convex and without crossing edges, so it can be filled completely.
const std::vector<Vector3> kPentagon{{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}};

TEST_F(PolygonScene, AddingItBringsAMeshHolderAndRenderer) {
  EXPECT_TRUE(go->GetComponent<MeshFilter>());
  EXPECT_TRUE(go->GetComponent<MeshRenderer>());
  EXPECT_EQ(core->meshFilter.get(), go->GetComponent<MeshFilter>());
}

TEST_F(PolygonScene, SetMeshFillsWithANewMeshEachCall) {
  core->SetRenderer(mat);
  EXPECT_EQ(go->GetComponent<MeshRenderer>()->sharedMaterial, mat);
  EXPECT_EQ(core->material, mat);
  core->SetMesh(kPentagon);
  auto first = go->GetComponent<MeshFilter>()->sharedMesh;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "Polygon");
  EXPECT_EQ(first->vertices, kPentagon);
  // A simple polygon of n corners is filled by n - 2 triangles: 5 corners give 3 triangles, or 9
  // indices.
  EXPECT_EQ(first->triangles.size(), 9u);
  EXPECT_EQ(first->Problem(), "");
  core->SetMesh(kPentagon);
  EXPECT_NE(go->GetComponent<MeshFilter>()->sharedMesh, first);
}

TEST_F(PolygonScene, CrossingOutlineIsLoggedAndDrawnWithoutFill) {
  LogCapture log;
  // The edge from (0, 0) to (3, 3) crosses the one from (3, 0) to (0, 2) at (1.2, 1.2), so there
  // is no simple area to fill. The four corners stay in the mesh all the same.
  core->SetMesh({{0, 0}, {3, 3}, {3, 0}, {0, 2}});
  auto mesh = go->GetComponent<MeshFilter>()->sharedMesh;
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(mesh->triangles.empty());
  EXPECT_EQ(mesh->vertices.size(), 4u);
  // The warning has to name the object, so that the faulty shape can be found in a scene.
  EXPECT_TRUE(log.Has(LogLevel::Warning, "ground"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "without fill"));
}

TEST_F(PolygonScene, SetLineKeepsOneClosedSegmentPerVertex) {
  core->SetRenderer(mat);
  core->SetLine(kPentagon, 0.05f);
  ASSERT_EQ(go->children().size(), 5u);
  // Kept to show that a shorter outline reuses its children: going from 5 to 3 corners must leave
  // this same object in place, not build a new one.
  GameObject* third = go->children()[2].get();
  const std::vector<Vector3> three{{0, 0}, {4, 0}, {0, 3}};
  core->SetLine(three, 0.1f);
  ASSERT_EQ(go->children().size(), 3u);
  EXPECT_EQ(go->children()[2].get(), third);  // surplus children go from the end
  for (int k = 0; k < 3; ++k) {
    GameObject* child = go->children()[k].get();
    auto* line = child->GetComponent<LineRenderer>();
    ASSERT_TRUE(line) << k;
    // Points are local to the child. As the child has no offset and unit scale, checked below, the
    // polygon's own coordinates can be used unchanged.
    EXPECT_FALSE(line->useWorldSpace);
    EXPECT_EQ(line->numCornerVertices, 2);
    EXPECT_EQ(line->numCapVertices, 4);
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(0), three[k]);
    EXPECT_EQ(line->GetPosition(1), three[(k + 1) % 3]);  // the last one closes back to vertex 0
    EXPECT_EQ(line->startColor, Color::black());
    EXPECT_EQ(line->endColor, Color::black());
    // The width passed in counts to each side of the edge, so 0.1 is drawn as 0.2.
    EXPECT_FLOAT_EQ(line->startWidth, 0.2f);
    EXPECT_FLOAT_EQ(line->endWidth, 0.2f);
    EXPECT_EQ(line->sharedMaterial, mat);
    EXPECT_EQ(child->transform()->localPosition, Vector3{});
    EXPECT_EQ(child->transform()->localScale, (Vector3{1, 1, 1}));
  }
  // An empty outline is valid input and removes the remaining segments.
  core->SetLine({}, 0.1f);
  EXPECT_TRUE(go->children().empty());
}

}  // namespace
}  // namespace ib
