// Ray casts and overlap queries: order, start inside, masks, triggers, exact shapes.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/physics/PhysicsScenes.h"

namespace ib {
namespace {

using scenes::MakeBox;

// Runs ray casts and overlap queries of Physics2D against a small known scene and compares the
// colliders they return, and their order, with values worked out by hand. SetUp places three unit
// boxes in a row on the x axis once the engine exists; a test then queries them, changes them or
// adds shapes of its own. Hits cuts ray hits down to their colliders so that an expected order can
// be written as a list. Switching a collider on or off shows in the next query, while a new layer
// needs a step first.
class Queries : public ::testing::Test {
 protected:
  void SetUp() override {
    // Centre and full size: the boxes span x 1.5 to 2.5, 3.5 to 4.5 and 5.5 to 6.5, and y -0.5 to
    // 0.5. The distances below come from these borders.
    near_ = MakeBox("near", {2, 0}, {1, 1})->GetComponent<Collider2D>();
    middle_ = MakeBox("middle", {4, 0}, {1, 1})->GetComponent<Collider2D>();
    far_ = MakeBox("far", {6, 0}, {1, 1})->GetComponent<Collider2D>();
  }
  std::vector<Collider2D*> Hits(const std::vector<RaycastHit2D>& hits) {
    std::vector<Collider2D*> out;
    for (auto& h : hits) out.push_back(h.collider);
    return out;
  }
  Engine engine_;
  Collider2D *near_, *middle_, *far_;
};

TEST_F(Queries, RaycastAllIsSortedByDistance) {
  auto hits = Physics2D::RaycastAll({0, 0}, {1, 0}, 10);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(Hits(hits), (std::vector<Collider2D*>{near_, middle_, far_}));
  EXPECT_NEAR(hits[0].distance, 1.5f, 1e-5);
  EXPECT_NEAR(hits[1].distance, 3.5f, 1e-5);
  // Fraction is distance over ray length: the far box starts at 5.5, and 5.5 / 10 = 0.55.
  EXPECT_NEAR(hits[2].fraction, 0.55f, 1e-5);
  EXPECT_NEAR(hits[0].point.x, 1.5f, 1e-5);
  EXPECT_NEAR(hits[0].normal.x, -1, 1e-5);
  // The ray's length limits it; from the other side the order turns round.
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0}, 3.6f)), (std::vector<Collider2D*>{near_, middle_}));
  EXPECT_EQ(Hits(Physics2D::RaycastAll({9, 0}, {-2, 0})), (std::vector<Collider2D*>{far_, middle_, near_}));
  RaycastHit2D first = Physics2D::Raycast({0, 0}, {1, 0});
  EXPECT_EQ(first.collider, near_);
  EXPECT_NEAR(first.distance, 1.5f, 1e-5);
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 1}));
}

TEST_F(Queries, StartInsideComesFirstAtZero) {
  auto hits = Physics2D::RaycastAll({4.2f, 0}, {1, 0}, 10);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider, middle_);
  EXPECT_EQ(hits[0].distance, 0);
  EXPECT_EQ(hits[0].fraction, 0);
  // A ray that starts inside has no border to report, so the point is the origin itself.
  EXPECT_EQ(hits[0].point, Vector2(4.2f, 0));
  EXPECT_EQ(hits[1].collider, far_);
  RaycastHit2D first = Physics2D::Raycast({4.2f, 0}, {1, 0}, 10);
  EXPECT_EQ(first.collider, middle_);
  EXPECT_EQ(first.distance, 0);
  // Casting again from the same point sees colliders that came and went.
  middle_->SetEnabled(false);
  // No step runs between these changes and the casts, so each must show at once, even for a ray
  // equal to the last one.
  EXPECT_EQ(Physics2D::Raycast({4.2f, 0}, {1, 0}, 10).collider, far_);
  Collider2D* added = MakeBox("added", {4, 0}, {1, 1})->GetComponent<Collider2D>();
  EXPECT_EQ(Physics2D::Raycast({4.2f, 0}, {1, 0}, 10).collider, added);
  DestroyImmediate(added->gameObject());
  middle_->SetEnabled(true);
  EXPECT_EQ(Physics2D::Raycast({4.2f, 0}, {1, 0}, 10).collider, middle_);
  // From here the box that holds the origin is passed over, and the next one along the ray comes
  // first.
  Physics2D::SetQueriesStartInColliders(false);
  EXPECT_EQ(Physics2D::Raycast({4.2f, 0}, {1, 0}, 10).collider, far_);
}

TEST_F(Queries, MasksAndTriggers) {
  middle_->gameObject()->layer = 5;
  far_->SetIsTrigger(true);
  near_->gameObject()->layer = 2;  // "ignore ray cast"
  scenes::Step(engine_);           // layers are read at the step
  // The default mask leaves out layer 2, so the near box is missing; the trigger is still hit.
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<Collider2D*>{middle_, far_}));
  // A mask given by the caller replaces the default one: clearing bit 5 alone brings layer 2 back.
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0}, 10, ~(1 << 5))), (std::vector<Collider2D*>{near_, far_}));
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0}, 10, Physics2D::AllLayers)).size(), 3u);
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0}, 10, 1 << 5)), (std::vector<Collider2D*>{middle_}));
  // Triggers: the global setting, and a per-call override either way.
  auto ignore = Physics2D::RaycastAll({0, 0}, {1, 0}, 10, Physics2D::DefaultRaycastLayers, QueryTriggers2D::Ignore);
  EXPECT_EQ(Hits(ignore), (std::vector<Collider2D*>{middle_}));
  Physics2D::SetQueriesHitTriggers(false);
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<Collider2D*>{middle_}));
  EXPECT_EQ(Physics2D::OverlapPoint({6, 0}), nullptr);
  auto collide = Physics2D::RaycastAll({0, 0}, {1, 0}, 10, Physics2D::DefaultRaycastLayers, QueryTriggers2D::Collide);
  EXPECT_EQ(Hits(collide), (std::vector<Collider2D*>{middle_, far_}));
  EXPECT_EQ(Physics2D::OverlapPoint({6, 0}, Physics2D::AllLayers, QueryTriggers2D::Collide), far_);
}

TEST_F(Queries, ManyPiecesOfOneColliderGiveOneHit) {
  // A U shape: the ray crosses both arms, but the collider is reported once, where it is first met.
  GameObject* go = GameObject::Create("cup");
  go->transform()->SetPosition({0, 5, 0});
  auto* poly = go->AddComponent<PolygonCollider2D>();
  poly->SetPath(0, {{-2, -1}, {2, -1}, {2, 1}, {1, 1}, {1, 0}, {-1, 0}, {-1, 1}, {-2, 1}});
  // Without at least two pieces the single hit below would prove nothing.
  ASSERT_GE(poly->shapeCount(), 2);
  auto hits = Physics2D::RaycastAll({-3, 5.5f}, {1, 0}, 10);
  ASSERT_EQ(hits.size(), 1u);
  // The left arm starts at x -2, one unit from the origin at -3.
  EXPECT_NEAR(hits[0].distance, 1, 1e-5);
}

TEST_F(Queries, OverlapAreaUsesTheExactShapes) {
  Collider2D* touching = MakeBox("touching", {10.5f, 0.5f}, {1, 1})->GetComponent<Collider2D>();  // x from 10
  Collider2D* close = MakeBox("close", {9.5f, 2.55f}, {1, 1})->GetComponent<Collider2D>();        // 0.05 above
  GameObject* ball = GameObject::Create("ball");
  // The centre is 0.35 right of and above the corner (10, 2), so about 0.495 away, more than the
  // radius of 0.4.
  ball->transform()->SetPosition({10.35f, 2.35f, 0});
  Collider2D* round = ball->AddComponent<CircleCollider2D>();
  static_cast<CircleCollider2D*>(round)->SetRadius(0.4f);  // its box reaches the corner, the circle does not
  auto found = Physics2D::OverlapAreaAll({8, 0}, {10, 2});
  EXPECT_EQ(found, (std::vector<Collider2D*>{touching}));
  EXPECT_EQ(Physics2D::OverlapArea({10, 2}, {8, 0}), touching);  // corners in either order
  // The box called close starts at y 2.05, so a top of 2.06 takes it in; the circle stays out.
  EXPECT_EQ(Physics2D::OverlapAreaAll({8, 0}, {10, 2.06f}), (std::vector<Collider2D*>{touching, close}));
  EXPECT_EQ(Physics2D::OverlapArea({20, 20}, {21, 21}), nullptr);
  // A flat area is a line, a point area a point.
  EXPECT_EQ(Physics2D::OverlapArea({9, 2.55f}, {9.9f, 2.55f}), close);
  EXPECT_EQ(Physics2D::OverlapArea({10.35f, 2.35f}, {10.35f, 2.35f}), round);
  // Centres 0.6 apart, radii 0.4 + 0.25 = 0.65: they overlap.
  EXPECT_EQ(Physics2D::OverlapCircle({10.35f, 2.95f}, 0.25f), round);
  EXPECT_EQ(Physics2D::OverlapBox({12, 0.5f}, {3, 0.2f}, 0), touching);
  EXPECT_EQ(Physics2D::OverlapBox({12, 1.5f}, {3, 0.2f}, 0), nullptr);
  // The lower end of its middle line is at about (10.94, 0.44), inside the box that spans x 10 to
  // 11 and y 0 to 1.
  EXPECT_EQ(Physics2D::OverlapBox({12, 1.5f}, {3, 0.2f}, 45), touching);  // turned down onto it
  // The boy's layer mask: everything but layer 8.
  touching->gameObject()->layer = 8;
  scenes::Step(engine_);
  // -257 is ~(1 << 8): all bits but bit 8.
  EXPECT_TRUE(Physics2D::OverlapAreaAll({8, 0}, {10, 2}, -257).empty());
}

TEST_F(Queries, PointsAndColliderQueries) {
  EXPECT_EQ(Physics2D::OverlapPoint({2.4f, 0.4f}), near_);
  EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), nullptr);
  EXPECT_TRUE(near_->OverlapPoint({1.5f, -0.5f}));  // the border counts
  Rect b = middle_->bounds();
  EXPECT_NEAR(b.x, 3.5f, 1e-5);
  EXPECT_NEAR(b.width, 1, 1e-5);
  Vector2 c = middle_->ClosestPoint({4, 3});
  EXPECT_NEAR(c.x, 4, 1e-4);
  EXPECT_NEAR(c.y, 0.5f, 1e-4);
  EXPECT_EQ(middle_->ClosestPoint({4.1f, 0.1f}), Vector2(4.1f, 0.1f));
  // Measured from border to border: 3.5 - 2.5.
  EXPECT_NEAR(near_->Distance(middle_), 1, 1e-4);
  middle_->SetEnabled(false);
  EXPECT_EQ(middle_->bounds(), Rect{});
  EXPECT_EQ(Hits(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<Collider2D*>{near_, far_}));
}

TEST_F(Queries, BadRaysFindNothing) {
  LogCapture log;
  EXPECT_TRUE(Physics2D::RaycastAll({NAN, 0}, {1, 0}).empty());
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, INFINITY}));
  EXPECT_EQ(Physics2D::OverlapPoint({0, NAN}), nullptr);
  // One error for each of the three calls above.
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  // A zero direction or length only finds what holds the origin.
  EXPECT_EQ(Hits(Physics2D::RaycastAll({2, 0}, {0, 0})), (std::vector<Collider2D*>{near_}));
  EXPECT_EQ(Hits(Physics2D::RaycastAll({2, 0}, {1, 0}, 0)), (std::vector<Collider2D*>{near_}));
  EXPECT_TRUE(Physics2D::RaycastAll({0, 0}, {1, 0}, -3).empty());
}

}  // namespace
}  // namespace ib
