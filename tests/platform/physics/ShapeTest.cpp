// Collider shapes: polygon splitting, the shapes of each collider type,
// changes at run time, and bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/Log.h"
#include "platform/physics/Decompose.h"
#include "platform/physics/PhysicsScenes.h"

namespace ib {
namespace {

using scenes::EventCounter;
using scenes::Step;

// Checks how collider outlines turn into physics shapes. The first part works on bare point lists:
// it splits polygons into convex pieces and holds them against the source by signed area and by
// sampling points, with small geometry helpers as an independent measure. The rest goes through an
// engine and real components: bad data must be logged and leave no shape, good data must cover the
// right points, and changes must reach the world. Setters act at once, while a direct write to a
// field waits for the next step, so the tests step the engine before they judge such writes.
double Area(const std::vector<Vector2>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2 &u = p[i], &v = p[(i + 1) % p.size()];
    // Twice the signed area, summed in double to keep rounding small: positive for
    // counter-clockwise outlines, negative for clockwise ones. For the unit square the terms are
    // 0, 1, 1, 0, and half of 2 is 1.
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return a / 2;
}

bool Inside(const std::vector<Vector2>& poly, Vector2 q) {  // even-odd rule
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vector2 &a = poly[i], &b = poly[j];
    // The height test fails for a level edge, so the division never meets b.y equal to a.y. An
    // edge counts when it crosses the level of q to the right of q; an odd number of them means
    // inside.
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Alternates outer and inner corners at equal angles, counter-clockwise from the x axis: five
// points give ten corners, 36 degrees apart. With a small enough inner radius the inner ones are
// reflex.
std::vector<Vector2> Star(int points, float outer, float inner) {
  std::vector<Vector2> v;
  for (int i = 0; i < points * 2; ++i) {
    float r = i % 2 ? inner : outer, a = kPi * i / points;
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return v;
}

std::vector<Vector2> Circle(int n, float r) {
  std::vector<Vector2> v;
  for (int i = 0; i < n; ++i) v.push_back({r * std::cos(2 * kPi * i / n), r * std::sin(2 * kPi * i / n)});
  return v;
}

struct PolygonCase {
  const char* name;
  std::vector<Vector2> points;
  int maxPieces;
};

class Split : public ::testing::TestWithParam<PolygonCase> {};

// Pieces are convex, counter-clockwise, of at most eight corners, and cover
// exactly the polygon: the same area, and the same points inside.
TEST_P(Split, PiecesCoverThePolygon) {
  const PolygonCase& c = GetParam();
  std::vector<std::vector<Vector2>> pieces;
  std::string error;
  // At most 8 corners a piece; 0.005 is the distance below which corners merge.
  ASSERT_TRUE(physics::ConvexPieces(c.points, 8, 0.005f, pieces, error)) << error;
  EXPECT_LE(static_cast<int>(pieces.size()), c.maxPieces);
  double area = 0;
  for (auto& piece : pieces) {
    ASSERT_GE(piece.size(), 3u);
    ASSERT_LE(piece.size(), 8u);
    for (size_t i = 0; i < piece.size(); ++i) {
      Vector2 a = piece[i], b = piece[(i + 1) % piece.size()], d = piece[(i + 2) % piece.size()];
      // Cross product of two edges in a row: below zero is a right turn, which no convex
      // counter-clockwise piece has. The small margin lets rounding pass on straight corners.
      EXPECT_GE((b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x), -1e-5) << "reflex corner";
    }
    // The areas keep their sign, so overlapping pieces push the sum up and a clockwise one pulls
    // it down. The source may run either way, hence fabs below.
    area += Area(piece);
  }
  EXPECT_NEAR(area, std::fabs(Area(c.points)), 0.01);  // corners closer than the weld distance merge
  // The grid reaches past the largest outline, whose corners go to 2.5, so spill outside is seen
  // too. The odd steps keep samples off the edges of the square, ell and comb, where in or out
  // would hang on rounding.
  for (float x = -3; x <= 3; x += 0.37f) {
    for (float y = -3; y <= 3; y += 0.41f) {
      bool inPiece = false;
      for (auto& piece : pieces) inPiece |= Inside(piece, {x, y});
      EXPECT_EQ(inPiece, Inside(c.points, {x, y})) << x << ", " << y;
    }
  }
}

// The twelve-sided case is convex but over the corner cap; one cut gives two pieces that share its
// ends, 12 + 2 = 14 corners in all, so two pieces do. The ell has one reflex corner, so one cut
// does, in either winding. The last argument makes test names from the case names, which must be
// unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Polygons, Split,
    ::testing::Values(
        PolygonCase{"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1}, PolygonCase{"twelveSides", Circle(12, 2), 2},
        PolygonCase{"ell", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2},
        PolygonCase{"ellClockwise", {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, 2},
        PolygonCase{"star", Star(5, 2.5f, 1), 5},
        PolygonCase{"comb",
                    {{-2, -2},
                     {2, -2},
                     {2, 2},
                     {1, 2},
                     {1, -1},
                     {0.5f, -1},
                     {0.5f, 2},
                     {-0.5f, 2},
                     {-0.5f, -1},
                     {-1, -1},
                     {-1, 2},
                     {-2, 2}},
                    6},
        PolygonCase{"repeatsAndStraights", {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2.001f}, {0, 2}, {0, 0}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One kind of bad data. make gets an object without a collider and adds one; reason is a piece of
// the message that must be logged.
struct BadShape {
  const char* name;
  std::function<void(GameObject*)> make;
  const char* reason;
};

class BadShapes : public ::testing::TestWithParam<BadShape> {};

// Bad data is logged with the object's path and leaves the collider without a shape; no crash.
TEST_P(BadShapes, AreLoggedAndLeftOut) {
  Engine engine;
  GameObject* level = GameObject::Create("level");
  GameObject* go = GameObject::Create("piece", level);
  // A sound shape beside the bad one, so the steps run a world that is not empty. Its top is at
  // -0.5, clear of the point query at the origin.
  scenes::MakeBox("ground", {0, -1}, {10, 1});
  LogCapture log;
  GetParam().make(go);
  // NanBox writes its field directly, so its error can come no earlier than a step.
  Step(engine, 3);
  EXPECT_TRUE(log.Has(LogLevel::Error, "level/piece")) << log.Text();
  EXPECT_TRUE(log.Has(LogLevel::Error, GetParam().reason)) << log.Text();
  EXPECT_EQ(go->GetComponent<Collider2D>()->shapeCount(), 0);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Data, BadShapes,
    ::testing::Values(
        BadShape{"ZeroBox",
                 [](GameObject* g) {
                   g->AddComponent<BoxCollider2D>()->SetSize({0, 1});
                 },
                 "above zero"},
        BadShape{"NegativeBox",
                 [](GameObject* g) {
                   g->AddComponent<BoxCollider2D>()->SetSize({-1, 1});
                 },
                 "above zero"},
        BadShape{"NanBox",
                 [](GameObject* g) {
                   g->AddComponent<BoxCollider2D>()->size = {NAN, 1};
                 },
                 "finite"},
        BadShape{"ZeroScale",
                 [](GameObject* g) {
                   g->transform()->SetLocalScale({0, 1, 1});
                   g->AddComponent<BoxCollider2D>();
                 },
                 "scale"},
        BadShape{"ZeroCircle", [](GameObject* g) { g->AddComponent<CircleCollider2D>()->SetRadius(0); }, "above zero"},
        BadShape{"HugeCircle",
                 [](GameObject* g) {
                   // Both numbers are finite, but 1e30 * 1e10 = 1e40 is beyond a float's range of
                   // about 3.4e38.
                   g->transform()->SetLocalScale({1e30f, 1e30f, 1});
                   g->AddComponent<CircleCollider2D>()->SetRadius(1e10f);
                 },
                 "too large"},
        BadShape{"HugeBox",
                 [](GameObject* g) {
                   g->AddComponent<BoxCollider2D>()->SetSize({3e38f, 1});
                 },
                 "too large"},
        BadShape{"NanCapsule",
                 [](GameObject* g) {
                   g->AddComponent<CapsuleCollider2D>()->SetSize({1, NAN});
                 },
                 "finite"},
        BadShape{"OnePointEdge",
                 [](GameObject* g) {
                   g->AddComponent<EdgeCollider2D>()->SetPoints({{0, 0}});
                 },
                 "two distinct points"},
        BadShape{"TwoPointPolygon",
                 [](GameObject* g) {
                   g->AddComponent<PolygonCollider2D>()->SetPath(0, {{0, 0}, {1, 1}});
                 },
                 "fewer than three"},
        BadShape{"RepeatedPoint",
                 [](GameObject* g) {
                   g->AddComponent<PolygonCollider2D>()->SetPath(0, {{0, 0}, {0, 0}, {0, 0.001f}, {0, 0}});
                 },
                 "fewer than three"},
        BadShape{"StraightLine",
                 [](GameObject* g) {
                   // Corners on a straight line are dropped, so four distinct points end in the
                   // same message as two.
                   g->AddComponent<PolygonCollider2D>()->SetPath(0, {{-1, -1}, {0, 0}, {1, 1}, {2, 2}});
                 },
                 "fewer than three"},
        BadShape{"BowTie",
                 [](GameObject* g) {
                   // The first and third edges cross at the origin.
                   g->AddComponent<PolygonCollider2D>()->SetPath(0, {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}});
                 },
                 "cross"},
        BadShape{"NanPolygon",
                 [](GameObject* g) {
                   g->AddComponent<PolygonCollider2D>()->SetPath(0, {{0, 0}, {1, NAN}, {1, 1}});
                 },
                 "finite"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, FixingBadDataBuildsTheShape) {
  Engine engine;
  GameObject* go = GameObject::Create("piece");
  auto* box = go->AddComponent<BoxCollider2D>();
  LogCapture log;
  box->SetSize({0, 0});
  // The setter rebuilds at once, without a step, and a failed build does not stop the next one.
  EXPECT_EQ(box->shapeCount(), 0);
  box->SetSize({2, 2});
  EXPECT_EQ(box->shapeCount(), 1);
  EXPECT_EQ(Physics2D::OverlapPoint({0.9f, 0.9f}), box);
  // A bad path next to good ones: the good ones stay.
  auto* poly = go->AddComponent<PolygonCollider2D>();
  poly->SetPaths({{{3, 0}, {4, 0}, {4, 1}}, {{5, 0}, {6, 6}}});
  EXPECT_EQ(poly->shapeCount(), 1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "path 1"));
}

TEST(Shapes, EachKindCoversWhatItShould) {
  Engine engine;
  GameObject* root = GameObject::Create("root");
  root->transform()->SetPosition({10, 0, 0});
  root->transform()->SetLocalEulerAngles({0, 0, 90});
  root->transform()->SetLocalScale({2, 2, 1});
  // Under a turned, scaled parent: a 1x0.5 box becomes 2 wide along y and 1 along x.
  GameObject* boxGo = GameObject::Create("box", root);
  boxGo->AddComponent<BoxCollider2D>()->SetSize({1, 0.5f});
  auto* box = boxGo->GetComponent<BoxCollider2D>();
  Rect b = box->bounds();
  EXPECT_NEAR(b.width, 1, 1e-4);
  EXPECT_NEAR(b.height, 2, 1e-4);
  EXPECT_NEAR(b.x, 9.5f, 1e-4);

  GameObject* capsuleGo = GameObject::Create("capsule");
  capsuleGo->transform()->SetPosition({0, 10, 0});
  auto* capsule = capsuleGo->AddComponent<CapsuleCollider2D>();
  // Radius 0.5 and a top cap centred at y 11: (0, 11.45) is 0.45 away from that centre, (0.45,
  // 11.45) about 0.64.
  capsule->SetSize({1, 3});
  EXPECT_TRUE(capsule->OverlapPoint({0, 11.45f}));       // in the round top
  EXPECT_FALSE(capsule->OverlapPoint({0.45f, 11.45f}));  // outside the rounding
  EXPECT_TRUE(capsule->OverlapPoint({0.45f, 10}));
  capsule->SetDirection(CapsuleDirection2D::Horizontal);
  capsule->SetSize({3, 1});
  EXPECT_TRUE(capsule->OverlapPoint({1.45f, 10}));
  EXPECT_FALSE(capsule->OverlapPoint({1.45f, 10.45f}));
  // Still horizontal, so the length is 1 and the thickness 2; the width grows to the thickness.
  capsule->SetSize({1, 2});  // shorter than wide: a circle
  EXPECT_EQ(capsule->shapeCount(), 1);
  EXPECT_NEAR(capsule->bounds().width, 2, 1e-4);

  GameObject* circleGo = GameObject::Create("circle");
  circleGo->transform()->SetPosition({0, -10, 0});
  circleGo->transform()->SetLocalScale({1, 3, 1});
  auto* circle = circleGo->AddComponent<CircleCollider2D>();
  circle->SetOffset({1, 0});
  EXPECT_NEAR(circle->bounds().width, 3, 1e-4);  // radius 0.5 times the larger scale
  EXPECT_TRUE(circle->OverlapPoint({2.4f, -10}));

  // Two paths are two solids.
  GameObject* polyGo = GameObject::Create("poly");
  polyGo->transform()->SetPosition({0, 20, 0});
  auto* poly = polyGo->AddComponent<PolygonCollider2D>();
  poly->SetPathCount(2);
  poly->SetPath(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  poly->SetPath(1, {{3, 0}, {4, 0}, {4, 1}, {3, 1}});
  EXPECT_EQ(poly->pathCount(), 2);
  EXPECT_EQ(poly->GetTotalPointCount(), 8);
  EXPECT_TRUE(poly->OverlapPoint({3.5f, 20.5f}));
  EXPECT_FALSE(poly->OverlapPoint({2, 20.5f}));

  // A box lands on an edge and rests on it; a stroke segment of a millimetre still gets a shape.
  GameObject* edgeGo = GameObject::Create("edge");
  edgeGo->transform()->SetPosition({0, 30, 0});
  edgeGo->AddComponent<EdgeCollider2D>()->SetPoints({{-3, 0}, {0, -0.5f}, {3, 0}});
  GameObject* crate = scenes::MakeBox("crate", {0, 31}, {1, 1}, true);
  GameObject* tiny = scenes::MakeStroke(nullptr, {-2, 31}, 1, 0.001f);
  Step(engine, 100);
  // The edge dips to 29.5 at x 0. The crate's lower corners, at x -0.5 and 0.5, meet it 1/12
  // higher, so the centre rests near 29.58 + 0.5 = 30.08.
  EXPECT_NEAR(crate->GetComponent<Rigidbody2D>()->position().y, 30.0f, 0.1f);
  Collider2D* speck = tiny->transform()->GetChild(0)->gameObject()->GetComponent<Collider2D>();
  EXPECT_EQ(speck->shapeCount(), 1);
  EXPECT_GT(speck->bounds().y, 29.7f);  // it came to rest on the edge too
}

TEST(Shapes, ChangesTakeEffectAndKeepTouchingPairs) {
  Engine engine;
  GameObject* zone = scenes::MakeBox("zone", {0, 0}, {2, 2});
  auto* trigger = zone->GetComponent<BoxCollider2D>();
  trigger->SetIsTrigger(true);
  auto* events = zone->AddComponent<EventCounter>();
  GameObject* box = scenes::MakeBox("box", {0, 0}, {0.5f, 0.5f}, true);
  // Without gravity the box stays where it is, so an enter or exit comes from changes to the zone.
  box->GetComponent<Rigidbody2D>()->gravityScale = 0;
  Step(engine, 2);
  ASSERT_EQ(events->trigger.enter, 1);
  // Resizing and moving the shape while touching: no exit, no second enter.
  trigger->SetSize({3, 3});
  EXPECT_TRUE(trigger->OverlapPoint({1.4f, 1.4f}));
  trigger->SetOffset({0.2f, 0});
  EXPECT_TRUE(trigger->OverlapPoint({1.65f, 0}));
  Step(engine, 2);
  EXPECT_EQ(events->trigger.enter, 1);
  EXPECT_EQ(events->trigger.exit, 0);
  // A direct field write is picked up at the next step.
  trigger->size = {0.1f, 0.1f};
  trigger->offset = {5, 5};
  // The fields are written but not yet read, so the old 3 by 3 shape still answers.
  EXPECT_TRUE(trigger->OverlapPoint({1.4f, 1.4f}));
  Step(engine);
  EXPECT_FALSE(trigger->OverlapPoint({1.4f, 1.4f}));
  EXPECT_EQ(events->trigger.exit, 1);
  // Turning the trigger solid makes the pair a collision pair.
  trigger->SetOffset({0, 0});
  trigger->SetSize({2, 2});
  trigger->SetIsTrigger(false);
  Step(engine);
  EXPECT_EQ(events->collision.enter, 1);
  // A child collider moved on its body takes the body along.
  GameObject* line = scenes::MakeStroke(nullptr, {5, 5}, 2, 0.5f);
  line->GetComponent<Rigidbody2D>()->gravityScale = 0;
  Transform* seg = line->transform()->GetChild(1);
  seg->SetLocalPosition({3, 0, 0});  // the body sits at (5, 5)
  Step(engine);
  // Local x 3 on a body at x 5 is 8; the place the segment left must be empty.
  EXPECT_TRUE(Physics2D::OverlapPoint({8, 5}));
  EXPECT_FALSE(Physics2D::OverlapPoint({5.75f, 5}));
}

}  // namespace
}  // namespace ib
