// Grid snapping of rectangle transforms (the polygon snapping is tested with
// the polygon shapes).
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "shapes/Align.h"

namespace ib {
namespace {

// Members are built in this order, so the engine exists before the object and its component are
// made and goes away last. The two pointers are not owned here. The wall starts without a
// rectangle transform, and each test adds one when it needs it.
struct AlignScene : ::testing::Test {
  Engine engine;
  GameObject* go = GameObject::Create("wall");
  Align* align = go->AddComponent<Align>();
};

TEST_F(AlignScene, GridValueRoundsHalvesToEven) {
  struct Case {
    float in, out;
  } cases[] = {{0.31f, 0.4f}, {0.3f, 0.4f}, {0.1f, 0.0f},   {-0.1f, 0.0f}, {-0.3f, -0.4f},
               {0.5f, 0.4f},  {0.7f, 0.8f}, {-0.5f, -0.4f}, {1.0f, 1.0f},  {0.0f, 0.0f}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(align->align(c.in), c.out) << c.in;
  // With 0.5 the ties are exact in binary: 0.25 is half a cell and goes to 0, 0.75 is one and a
  // half and goes to 2 cells.
  align->cell = 0.5f;
  EXPECT_FLOAT_EQ(align->align(0.25f), 0.0f);
  EXPECT_FLOAT_EQ(align->align(0.75f), 1.0f);
}

TEST_F(AlignScene, SnapsSizeAndPositionOnStartAndAgainChangesNothing) {
  RectTransform* rt = go->AddRect();
  rt->pivot = Vector2{0, 0};
  rt->anchorMin = rt->anchorMax = Vector2{0, 0};
  rt->sizeDelta = Vector2{1.03f, 0.5f};
  rt->anchoredPosition = Vector2{0.31f, -0.29f};
  // The first frame does the snapping, with no direct call. A size lands 0.025 above its grid
  // value (1.03 to 1.0, then 1.025), a position on the grid itself (-0.29 is -1.45 cells, so
  // -0.2).
  engine.Frame(1.0 / 60);
  EXPECT_FLOAT_EQ(rt->sizeDelta.x, 1.025f);
  EXPECT_FLOAT_EQ(rt->sizeDelta.y, 0.425f);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 0.4f);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -0.2f);
  // A copy by value, since rt itself is changed in place. The second pass is stable because 1.025
  // is 5.125 cells and rounds back to 5.
  const RectTransform once = *rt;
  align->SyncAttribs();
  EXPECT_EQ(rt->sizeDelta, once.sizeDelta);
  EXPECT_EQ(rt->anchoredPosition, once.anchoredPosition);
}

TEST_F(AlignScene, OtherPivotResetsTheTransformFirst) {
  RectTransform* rt = go->AddRect();
  rt->pivot = Vector2{0.5f, 0.5f};
  rt->anchorMin = Vector2{0.2f, 0.2f};
  rt->anchorMax = Vector2{0.8f, 0.8f};
  // Neither the size 7 nor the position 3 may survive: a pivot other than (0, 0) discards the old
  // values before snapping.
  rt->sizeDelta = Vector2{7, 7};
  rt->anchoredPosition = Vector2{3, 3};
  align->SyncAttribs();
  EXPECT_EQ(rt->pivot, Vector2{});
  EXPECT_EQ(rt->anchorMin, Vector2{});
  EXPECT_EQ(rt->anchorMax, Vector2{});
  EXPECT_EQ(rt->anchoredPosition, Vector2{});
  EXPECT_FLOAT_EQ(rt->sizeDelta.x, 1.025f);  // size 1, snapped
}

TEST_F(AlignScene, WithoutRectangleOrWithABadCellNothingMoves) {
  align->SyncAttribs();  // no rectangle transform: nothing to do
  EXPECT_EQ(go->rect(), nullptr);
  RectTransform* rt = go->AddRect();
  rt->pivot = Vector2{0, 0};
  rt->anchoredPosition = Vector2{0.33f, 0.77f};
  // A zero cell gives no grid to round to. It must be reported as an error, and the position must
  // stay exactly as set.
  align->cell = 0;
  LogCapture log;
  align->SyncAttribs();
  EXPECT_TRUE(log.Has(LogLevel::Error, "cell"));
  EXPECT_EQ(rt->anchoredPosition, (Vector2{0.33f, 0.77f}));
}

TEST(AlignPrefab, PolygonAlignerReadsTheGridFieldsItInherits) {
  Engine engine;
  std::string error;
  auto prefab = Prefab::Parse(R"({ "name": "rock", "components": [
      { "type": "PolygonCollider2D", "paths": [ [ [0.3, 0.3], [1.3, 0.3], [0.3, 1.3] ] ] },
      { "type": "AlignPolygon", "cell": 0.5, "offset": [0.1, 0.1] } ] })",
                              "rock.prefab", error);
  ASSERT_TRUE(prefab) << error;
  GameObject* rock = prefab->Instantiate();
  auto* snap = rock->GetComponent<AlignPolygon>();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->cell, 0.5f);
  EXPECT_EQ(snap->offset, (Vector2{0.1f, 0.1f}));
  engine.Frame(1.0 / 60);
  // 1.3 is 2.6 cells of 0.5 and rounds to 1.5. The expected 1.45 lies 0.05 below that, so the
  // offset from the prefab has to take effect as well as the cell.
  EXPECT_FLOAT_EQ(rock->GetComponent<PolygonCollider2D>()->GetPath(0)[1].x, 1.45f);
}

}  // namespace
}  // namespace ib
