// Free-form ground from a polygon collider: duplicate removal, the outline
// and fill layers, re-centring, and grid snapping of the points.
#include <gtest/gtest.h>

#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "shapes/Align.h"
#include "shapes/ShapePolygon.h"

namespace ib {
namespace {

// Members are initialised in the order they are declared, and that order matters: the engine comes
// before the objects made in it, and the object before the collider added to it. Destruction runs
// the other way round, so the engine goes last.
struct PolygonShapeScene : ::testing::Test {
  Engine engine;
  std::shared_ptr<Material> bgMat = std::make_shared<Material>(ShaderKind::Flat, "shapebg");
  std::shared_ptr<Material> fgMat = std::make_shared<Material>(ShaderKind::Flat, "shapefg1");
  GameObject* go = GameObject::Create("hill");
  PolygonCollider2D* collider = go->AddComponent<PolygonCollider2D>();

  // Adds and fills the component without running a frame, so a test can call its methods directly
  // or let start do the work. The collider may still be without paths.
  ShapePolygon* AddShape(bool fit) {
    auto* s = go->AddComponent<ShapePolygon>();
    s->fitPolygon = fit;
    s->bg = bgMat;
    s->fg = fgMat;
    s->polygon = collider;
    return s;
  }
  GameObject* Child(const std::string& name) const { return go->FindChild(name); }
};

const std::vector<Vector2> kTriangle{{0, 0}, {1, 0}, {0, 1}};

TEST_F(PolygonShapeScene, RepeatedPointsAreRemovedBeforeAnyLayerIsBuilt) {
  collider->SetPath(0, {{0, 0}, {1, 0}, {1, 0}, {0, 1}});
  ShapePolygon* shape = AddShape(false);
  // The first call finds the repeated (1, 0), writes the shortened path back to the collider and
  // stops there. With no layer built, the flag stays set, and the second call, now on a path
  // without repeats, does the building.
  shape->ApplyColliderToMesh(collider);
  EXPECT_EQ(collider->GetPath(0), kTriangle);
  EXPECT_TRUE(go->children().empty());
  EXPECT_TRUE(shape->first);
  shape->ApplyColliderToMesh(collider);
  EXPECT_FALSE(shape->first);
  ASSERT_TRUE(Child("bg") && Child("fg"));
  // One child for each edge of the triangle.
  EXPECT_EQ(Child("bg")->children().size(), 3u);
}

TEST_F(PolygonShapeScene, StartBuildsTheGroundEvenAfterRemovingRepeats) {
  // Two kinds of repeat: (1, 0) next to itself, and a last point equal to the first, which are
  // neighbours once the path closes. Both must go, leaving three points, and a single frame must
  // both remove them and build.
  collider->SetPath(0, {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 0}});
  AddShape(false);
  LogCapture log;
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "hill"));
  EXPECT_EQ(collider->GetPath(0), kTriangle);
  ASSERT_TRUE(Child("fg"));
  auto mesh = Child("fg")->GetComponent<MeshFilter>()->sharedMesh;
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->triangles.size(), 3u);
}

TEST_F(PolygonShapeScene, EveryPathGetsAnOutlineAndTheFirstAFill) {
  const std::vector<Vector2> square{{2, 0}, {3, 0}, {3, 1}, {2, 1}};
  collider->SetPaths({kTriangle, square});
  AddShape(false);
  engine.Frame(1.0 / 60);
  ASSERT_TRUE(Child("bg") && Child("bg1") && Child("fg"));
  EXPECT_FALSE(Child("fg1"));
  // Two outlines and one fill: the second path adds bg1 but no fg1.
  EXPECT_EQ(go->children().size(), 3u);
  EXPECT_EQ(Child("bg")->children().size(), 3u);
  EXPECT_EQ(Child("bg1")->children().size(), 4u);
  // The fourth line closes the square, from the last point (2, 1) back to the first (2, 0).
  auto* line = Child("bg1")->children()[3]->GetComponent<LineRenderer>();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetPosition(0), (Vector3{2, 1, 0}));
  EXPECT_EQ(line->GetPosition(1), (Vector3{2, 0, 0}));
  EXPECT_FLOAT_EQ(line->startWidth, 0.05f);
  EXPECT_EQ(line->sharedMaterial, bgMat);
  auto mesh = Child("fg")->GetComponent<MeshFilter>()->sharedMesh;
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices, ShapePolygon::ConvertVertex(kTriangle));
  EXPECT_EQ(Child("fg")->GetComponent<MeshRenderer>()->sharedMaterial, fgMat);
  EXPECT_FALSE(Child("bg1")->GetComponent<MeshFilter>()->sharedMesh);  // outlines have no fill
}

TEST_F(PolygonShapeScene, PathsSharingACornerStillGetTheirLayers) {
  // Both paths contain (1, 0). Repeats count within one path only; removing this one across paths
  // would leave the second with two points, too few for an area.
  collider->SetPaths({kTriangle, {{1, 0}, {2, 0}, {2, 1}}});
  AddShape(false);
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(Child("bg") && Child("bg1") && Child("fg"));
  EXPECT_EQ(collider->GetPath(1).size(), 3u);
}

TEST_F(PolygonShapeScene, FitPolygonRecentresTheFirstPathAndSizesTheTransform) {
  go->AddRect();
  // The points span x 1 to 3 and y 2 to 6, so the centre is (2, 4) and the size 2 by 4.
  // Subtracting the centre turns (1, 2) into (-1, -2).
  collider->SetPath(0, {{1, 2}, {3, 2}, {3, 6}, {1, 6}});
  collider->SetPathCount(2);
  collider->SetPath(1, {{10, 10}, {11, 10}, {11, 11}});
  AddShape(true);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(collider->GetPath(0), (std::vector<Vector2>{{-1, -2}, {1, -2}, {1, 2}, {-1, 2}}));
  EXPECT_EQ(collider->GetPath(1)[0], (Vector2{10, 10}));  // only the first path moves
  EXPECT_EQ(go->rect()->sizeDelta, (Vector2{2, 4}));
  // The fill is built from the re-centred points.
  EXPECT_EQ(Child("fg")->GetComponent<MeshFilter>()->sharedMesh->vertices[0], (Vector3{-1, -2, 0}));
}

TEST_F(PolygonShapeScene, FitWaitsWhileThePathIsBeingEdited) {
  // A size that no fit of these paths would produce, so it shows whether the transform was
  // touched.
  go->AddRect()->sizeDelta = Vector2{9, 9};
  collider->SetPath(0, {{1, 1}, {3, 1}, {3, 3}});
  ShapePolygon* shape = AddShape(true);
  // Each check compares the path with the one remembered from the check before. With nothing
  // remembered it counts as unedited, so a shape can be fitted on its first look.
  EXPECT_TRUE(shape->ColliderIsNotEdit());  // nothing seen yet
  EXPECT_TRUE(shape->ColliderIsNotEdit());  // unchanged
  collider->SetPath(0, {{1, 1}, {5, 1}, {5, 5}});
  // This call refuses to fit but remembers the new path, which is why the same call succeeds below
  // without any further change.
  shape->FitPolygon();  // changed since the last look: no fit
  EXPECT_EQ(collider->GetPath(0)[0], (Vector2{1, 1}));
  EXPECT_EQ(go->rect()->sizeDelta, (Vector2{9, 9}));
  shape->FitPolygon();  // it stopped changing
  // The points span 1 to 5 on both axes, so the centre (3, 3) is taken off (1, 1) and the size
  // becomes 4 by 4.
  EXPECT_EQ(collider->GetPath(0)[0], (Vector2{-2, -2}));
  EXPECT_EQ(go->rect()->sizeDelta, (Vector2{4, 4}));
}

TEST_F(PolygonShapeScene, MissingColliderOrEmptyPathsDrawNothing) {
  GameObject* bare = GameObject::Create("bare");
  LogCapture log;
  // No collider is assigned, so start has nothing to read: it logs a warning with the object's
  // name and makes no layers.
  auto* shape = bare->AddComponent<ShapePolygon>();
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "bare"));
  EXPECT_TRUE(bare->children().empty());
  shape->ApplyColliderToMesh(nullptr);
  EXPECT_TRUE(bare->children().empty());

  auto* empty = AddShape(true);  // a collider without paths
  empty->ApplyColliderToMesh(collider);
  EXPECT_TRUE(go->children().empty());
}

TEST_F(PolygonShapeScene, AlignPolygonSnapsPointsHalfAnOffsetInside) {
  RectTransform* rt = go->AddRect();
  rt->anchoredPosition = Vector2{1.07f, -0.33f};
  collider->SetPaths({{{0.41f, -0.39f}, {0, 0.29f}, {-0.61f, 0.02f}}, {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}}});
  auto* snap = go->AddComponent<AlignPolygon>();
  engine.Frame(1.0 / 60);
  const auto& p0 = collider->GetPath(0);
  // The expected values fit a grid of 0.2 with 0.0125 taken off towards zero: 0.41 goes to 0.4 and
  // then 0.3875, -0.39 to -0.4 and then -0.3875. In the same way 0.29 is nearer to 0.2 than to 0.4
  // and ends at 0.1875.
  EXPECT_FLOAT_EQ(p0[0].x, 0.3875f);
  EXPECT_FLOAT_EQ(p0[0].y, -0.3875f);
  EXPECT_FLOAT_EQ(p0[1].x, 0.0f);  // on a grid line at 0 it stays there
  EXPECT_FLOAT_EQ(p0[1].y, 0.1875f);
  EXPECT_FLOAT_EQ(p0[2].x, -0.5875f);
  EXPECT_FLOAT_EQ(p0[2].y, 0.0f);
  EXPECT_FLOAT_EQ(collider->GetPath(1)[2].x, 1.9875f);
  // The object's position is shifted up on both axes, whatever its sign: 1.07 goes to 1.0 + 0.0125
  // and -0.33 to -0.4 + 0.0125.
  EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 1.0125f);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -0.3875f);
  EXPECT_EQ(rt->pivot, (Vector2{0.5f, 0.5f}));

  // Snapping must settle after one pass. A point at 0.3875 goes to 0.4 and back to 0.3875, so a
  // second sync leaves paths and position exactly equal; otherwise the ground would creep with
  // every sync.
  const auto paths = collider->paths();
  const Vector2 pos = rt->anchoredPosition;
  snap->SyncAttribs();
  EXPECT_EQ(collider->paths(), paths);
  EXPECT_EQ(rt->anchoredPosition, pos);
}

}  // namespace
}  // namespace ib
