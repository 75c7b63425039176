// Bodies: integration against the closed form, mass, freezes, constant force,
// the transform link, time scale and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/Log.h"
#include "platform/physics/PhysicsScenes.h"
#include "platform/physics/StepClock.h"
#include "platform/physics/World.h"

namespace ib {
namespace {

using scenes::Step;

struct FixedCounter : Component {
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

struct IntegrationCase {
  float gravityScale, drag;
  Vector2 v0;
};

class Integration : public ::testing::TestWithParam<IntegrationCase> {};

// v_k = (v_{k-1} + h g s) / (1 + h d); p_k = p_{k-1} + h v_k.
TEST_P(Integration, MatchesTheClosedForm) {
  const IntegrationCase c = GetParam();
  Engine engine;
  GameObject* go = GameObject::Create("body");
  auto* rb = go->AddComponent<Rigidbody2D>();
  rb->gravityScale = c.gravityScale;
  rb->drag = c.drag;
  rb->sleepMode = RigidbodySleepMode2D::NeverSleep;
  rb->SetVelocity(c.v0);
  const int n = 50;
  Step(engine, n);

  const double h = engine.fixedDeltaTime, a = 1.0 / (1.0 + h * c.drag), an = std::pow(a, n);
  const double gy = -9.81 * c.gravityScale;
  // Sums of a^k and of (1 - a^k) for k = 1..n (the plain sums when there is no drag).
  const double sumA = c.drag == 0 ? n : a * (1 - an) / (1 - a);
  const double sumOneMinus = c.drag == 0 ? n * (n + 1) / 2.0 * h : h * a / (1 - a) * (n - sumA);
  const double vx = an * c.v0.x, vy = an * c.v0.y + (c.drag == 0 ? n * h * gy : h * gy * a * (1 - an) / (1 - a));
  const double px = h * c.v0.x * sumA, py = h * (c.v0.y * sumA + (c.drag == 0 ? gy * sumOneMinus : gy * sumOneMinus));
  EXPECT_NEAR(rb->velocity().x, vx, 1e-4 * (1 + std::fabs(vx)));
  EXPECT_NEAR(rb->velocity().y, vy, 1e-4 * (1 + std::fabs(vy)));
  EXPECT_NEAR(rb->position().x, px, 1e-4 * (1 + std::fabs(px)));
  EXPECT_NEAR(rb->position().y, py, 1e-4 * (1 + std::fabs(py)));
  // The step wrote the pose back.
  EXPECT_FLOAT_EQ(go->transform()->position().y, rb->position().y);
}

INSTANTIATE_TEST_SUITE_P(GravityAndDrag, Integration,
                         ::testing::Values(IntegrationCase{1, 0, {0, 0}}, IntegrationCase{0.5f, 0, {2, 0}},
                                           IntegrationCase{2, 1.5f, {0, 3}}, IntegrationCase{0, 3, {5, 0}},
                                           IntegrationCase{-1, 0.5f, {0, 0}}));

TEST(Body, SetMassSurvivesAddingAndRemovingColliders) {
  Engine engine;
  GameObject* go = scenes::MakeBox("block", {0, 0}, {1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody2D>();
  EXPECT_FLOAT_EQ(rb->mass(), 1.0f);  // from area and density
  float computedInertia = rb->inertia();
  rb->SetMass(5);
  EXPECT_FLOAT_EQ(rb->mass(), 5.0f);
  EXPECT_NEAR(rb->inertia(), computedInertia * 5, 1e-4);

  GameObject* child = scenes::MakeBox("wing", {1.5f, 0}, {2, 1}, false, RigidbodyType2D::Dynamic, go);
  EXPECT_EQ(rb->attachedColliders().size(), 2u);
  EXPECT_FLOAT_EQ(rb->mass(), 5.0f);
  EXPECT_GT(rb->inertia(), computedInertia * 5);  // the wide shape turns harder, scaled to the set mass
  Step(engine);
  EXPECT_FLOAT_EQ(rb->mass(), 5.0f);

  child->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_FLOAT_EQ(rb->mass(), 5.0f);
  EXPECT_NEAR(rb->inertia(), computedInertia * 5, 1e-4);
  rb->ResetMass();
  EXPECT_FLOAT_EQ(rb->mass(), 1.0f);

  LogCapture log;
  rb->SetMass(-2);
  EXPECT_TRUE(log.Has(LogLevel::Error, "block"));
  EXPECT_FLOAT_EQ(rb->mass(), 1.0f);
}

// A stroke drawn far from its body's origin (the painter puts the body at the
// world origin): Box2D's own mass sum in float would lose the inertia there and stop.
TEST(Body, ShapesFarFromTheBodyOriginKeepTheirInertia) {
  Engine engine;
  GameObject* line = GameObject::Create("Line");
  auto* rb = line->AddComponent<Rigidbody2D>();
  for (int i = 0; i < 40; ++i) {
    GameObject* seg = GameObject::Create("Segment", line);
    seg->transform()->SetLocalPosition({400 + 0.1f * i, 300, 0});
    seg->AddComponent<BoxCollider2D>()->SetSize({0.1f, 0.1f});
  }
  rb->SetMass(24);
  // A 4 x 0.1 rod of 24 kg: m (w^2 + h^2) / 12 about its centre.
  EXPECT_NEAR(rb->inertia(), 24 * (16 + 0.01) / 12, 0.5);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 401.95f, 1e-3);
  rb->SetAngularVelocity(90);
  Step(engine, 10);
  EXPECT_NEAR(rb->angularVelocity(), 90, 1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 401.95f, 1e-2);  // it turns about its centre, not the far origin
}

TEST(Body, ConstantForceAcceleratesAsForceOverMass) {
  struct Case {
    Vector2 force, relative;
    float angle;
    Vector2 expectedDirection;
  };
  for (const Case& c :
       {Case{{4, 0}, {0, 0}, 0, {1, 0}}, Case{{0, 0}, {4, 0}, 90, {0, 1}}, Case{{0, -2}, {0, 2}, 180, {0, -1}}}) {
    Engine engine;
    GameObject* go = scenes::MakeBox("cart", {0, 0}, {1, 1}, true);
    go->transform()->SetLocalEulerAngles({0, 0, c.angle});
    auto* rb = go->GetComponent<Rigidbody2D>();
    rb->gravityScale = 0;
    rb->SetMass(2);
    rb->SetFreezeRotation(true);
    auto* cf = go->AddComponent<ConstantForce2D>();
    cf->force = c.force;
    cf->relativeForce = c.relative;
    Step(engine, 25);
    // |F| = 4 in every case; v = n h F / m.
    float expected = 25 * engine.fixedDeltaTime * 4 / 2;
    EXPECT_NEAR(rb->velocity().x, c.expectedDirection.x * expected, 1e-4) << c.angle;
    EXPECT_NEAR(rb->velocity().y, c.expectedDirection.y * expected, 1e-4) << c.angle;
    cf->SetEnabled(false);
    Vector2 v = rb->velocity();
    Step(engine, 5);
    EXPECT_NEAR(rb->velocity().x, v.x, 1e-5);
    EXPECT_NEAR(rb->velocity().y, v.y, 1e-5);
  }
}

struct FreezeCase {
  int constraints;
  Vector2 push;
  bool gravity;
};

class Freeze : public ::testing::TestWithParam<FreezeCase> {};

// A heavy box slides into a frozen one: the frozen coordinate never moves,
// not even by the contact, while the free axis and the rotation stay free.
TEST_P(Freeze, FrozenAxisHoldsAgainstContacts) {
  const FreezeCase c = GetParam();
  Engine engine;
  GameObject* held = scenes::MakeBox("held", {0, 0}, {1, 1}, true);
  auto* rb = held->GetComponent<Rigidbody2D>();
  rb->gravityScale = c.gravity ? 1.0f : 0.0f;
  rb->SetConstraints(c.constraints);
  Vector2 dir = c.push.normalized();
  // Off centre, so that the push also turns the held box where its rotation is free.
  Vector2 side{-dir.y * 0.3f, dir.x * 0.3f};
  GameObject* pusher = scenes::MakeBox("pusher", dir * -2.0f + side, {1, 1}, true);
  auto* prb = pusher->GetComponent<Rigidbody2D>();
  prb->gravityScale = 0;
  prb->SetMass(50);
  prb->SetFreezeRotation(true);
  prb->SetVelocity(c.push);
  auto* cf = pusher->AddComponent<ConstantForce2D>();
  cf->force = dir * 200.0f;
  float startAngle = rb->rotation();
  int overlapping = 0;
  for (int i = 0; i < 60; ++i) {
    Step(engine);
    if (c.constraints & RigidbodyConstraints2D::FreezePositionX) {
      ASSERT_EQ(rb->position().x, 0.0f) << "step " << i;
      ASSERT_EQ(held->transform()->position().x, 0.0f);
      ASSERT_EQ(rb->velocity().x, 0.0f);
    }
    if (c.constraints & RigidbodyConstraints2D::FreezePositionY) {
      ASSERT_EQ(rb->position().y, 0.0f) << "step " << i;
    }
    // The held box pushes back: the pusher never gets into it (where nothing can give way, not even a little).
    ASSERT_FALSE(held->GetComponent<Collider2D>()->OverlapPoint(prb->position())) << "step " << i;
    overlapping += held->GetComponent<Collider2D>()->Distance(pusher->GetComponent<Collider2D>()) == 0;
  }
  if ((c.constraints & RigidbodyConstraints2D::FreezeRotation) &&
      (c.constraints & RigidbodyConstraints2D::FreezePositionX)) {
    // Two moving bodies may overlap in the step they meet (no sweep between them), never after.
    EXPECT_LE(overlapping, 1);
  }
  if (c.constraints == (RigidbodyConstraints2D::FreezePositionX | RigidbodyConstraints2D::FreezeRotation)) {
    // Head on against a box that can neither give way nor turn: stopped in front of it, touching.
    EXPECT_LT(prb->position().x, -0.99f);
    EXPECT_LT(held->GetComponent<Collider2D>()->Distance(pusher->GetComponent<Collider2D>()), 0.05f);
  }
  if (!(c.constraints & RigidbodyConstraints2D::FreezePositionY) && (c.gravity || c.push.y != 0)) {
    EXPECT_NE(rb->position().y, 0.0f);
  }
  if (!(c.constraints & RigidbodyConstraints2D::FreezeRotation)) {
    EXPECT_NE(rb->rotation(), startAngle);
  }
}

INSTANTIATE_TEST_SUITE_P(Constraints, Freeze,
                         ::testing::Values(FreezeCase{RigidbodyConstraints2D::FreezePositionX, {6, 0}, false},
                                           FreezeCase{RigidbodyConstraints2D::FreezePositionX, {6, 0}, true},
                                           FreezeCase{RigidbodyConstraints2D::FreezePositionY, {0, 6}, false},
                                           FreezeCase{RigidbodyConstraints2D::FreezePosition, {6, 3}, false},
                                           FreezeCase{RigidbodyConstraints2D::FreezePositionX |
                                                          RigidbodyConstraints2D::FreezeRotation,
                                                      {6, 0},
                                                      false},
                                           FreezeCase{RigidbodyConstraints2D::FreezeAll, {6, 3}, false}));

TEST(Body, ReleasingAFreezeLetsTheBodyMoveAgain) {
  Engine engine;
  GameObject* go = scenes::MakeBox("boy", {0, 0}, {1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody2D>();
  rb->SetConstraints(RigidbodyConstraints2D::FreezePosition);
  rb->Sleep();
  Step(engine, 10);
  EXPECT_EQ(rb->position().y, 0.0f);
  rb->SetConstraints(RigidbodyConstraints2D::None);
  rb->WakeUp();
  Step(engine, 10);
  EXPECT_LT(rb->position().y, -0.1f);
}

TEST(Body, TransformAndBodyFollowEachOther) {
  Engine engine;
  GameObject* level = GameObject::Create("level");
  level->transform()->SetPosition({10, 0, 0});
  GameObject* go = scenes::MakeBox("crate", {12, 5}, {1, 1}, true, RigidbodyType2D::Dynamic, level);
  auto* rb = go->GetComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  EXPECT_FLOAT_EQ(rb->position().x, 12);
  // Moving the object teleports the body before the next step.
  go->transform()->SetPosition({3, 4, 0});
  rb->SetVelocity({1, 0});
  Step(engine);
  EXPECT_NEAR(rb->position().x, 3 + engine.fixedDeltaTime, 1e-5);
  EXPECT_NEAR(rb->position().y, 4, 1e-5);
  // Moving the parent carries the body along.
  level->transform()->SetPosition({20, 0, 0});
  Step(engine);
  EXPECT_NEAR(rb->position().x, 13 + 2 * engine.fixedDeltaTime, 1e-4);
  // The step writes the body's pose into the transform.
  rb->SetAngularVelocity(90);
  Step(engine, 5);
  EXPECT_NEAR(go->transform()->eulerAngles().z, rb->rotation(), 1e-3);
  EXPECT_NEAR(go->transform()->position().x, rb->position().x, 1e-5);
  // The collider followed too.
  EXPECT_TRUE(go->GetComponent<Collider2D>()->OverlapPoint(rb->position()));
}

TEST(Body, TimeScaleZeroTakesNoSteps) {
  Engine engine;
  GameObject* go = scenes::MakeBox("ball", {0, 0}, {1, 1}, true);
  auto* counter = go->AddComponent<FixedCounter>();
  Step(engine, 3);
  auto* rb = go->GetComponent<Rigidbody2D>();
  long long steps = PhysicsWorld::Get()->stepCount();
  Vector2 p = rb->position();
  int fixed = counter->steps;
  engine.timeScale = 0;
  engine.RunFrames(30);
  EXPECT_EQ(PhysicsWorld::Get()->stepCount(), steps);
  EXPECT_EQ(counter->steps, fixed);
  EXPECT_EQ(rb->position(), p);
  engine.timeScale = 1;
  engine.RunFrames(6);
  EXPECT_GT(PhysicsWorld::Get()->stepCount(), steps);
}

TEST(Body, MovePositionSweepsKinematicBodies) {
  Engine engine;
  GameObject* go = scenes::MakeBox("platform", {0, 0}, {2, 0.2f}, true, RigidbodyType2D::Kinematic);
  auto* rb = go->GetComponent<Rigidbody2D>();
  rb->MovePosition({1, 0.5f});
  EXPECT_EQ(rb->position(), Vector2(0, 0));  // not before the step
  Step(engine);
  EXPECT_NEAR(rb->position().x, 1, 1e-4);
  EXPECT_NEAR(rb->position().y, 0.5f, 1e-4);
  EXPECT_NEAR(rb->velocity().magnitude(), 0, 1e-6);  // the sweep's velocity is not kept
}

TEST(Body, SleepAndWake) {
  Engine engine;
  scenes::MakeBox("ground", {0, -0.5f}, {20, 1});
  GameObject* go = scenes::MakeBox("crate", {0, 0.5f}, {1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody2D>();
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  Step(engine, 5);
  EXPECT_TRUE(rb->IsSleeping());
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  Step(engine, 60);  // at rest for over 0.5 s
  EXPECT_TRUE(rb->IsSleeping());
  rb->gravityScale = -1;  // a change of gravity wakes it
  Step(engine);
  EXPECT_FALSE(rb->IsSleeping());
}

TEST(Body, BadNumbersAreRefusedAndLogged) {
  Engine engine;
  GameObject* go = scenes::MakeBox("crate", {0, 0}, {1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody2D>();
  LogCapture log;
  rb->SetVelocity({NAN, 0});
  rb->AddForce({INFINITY, 0});
  rb->gravityScale = NAN;
  go->transform()->SetPosition({NAN, 0, 0});
  Step(engine, 3);
  EXPECT_GE(log.Count(LogLevel::Error), 3);
  EXPECT_TRUE(log.Has(LogLevel::Error, "crate"));
  EXPECT_TRUE(std::isfinite(rb->position().x));
  EXPECT_TRUE(std::isfinite(rb->velocity().y));
  EXPECT_LT(rb->position().y, 0);  // the last good gravity scale stays
}

// Nothing thrown hard passes through what it meets, whether the two were
// touching or apart: a stroke onto a boy on continuous detection standing still
// on the ground, onto a thin beam from above, and down into the beam it lies on.
struct ThroughCase {
  const char* name;
  bool boy;        // a ball of 0.6 on continuous detection under the stroke, else a beam 0.1 thick
  float dropFrom;  // the stroke's height above what is under it (0: lying on it)
};

class NoPassingThrough : public ::testing::TestWithParam<ThroughCase> {};

TEST_P(NoPassingThrough, AFastStrokeStopsOnTop) {
  const ThroughCase c = GetParam();
  Engine engine;
  scenes::MakeBox("ground", {0, -0.5f}, {20, 1});
  GameObject* under;
  float top;
  if (c.boy) {
    under = GameObject::Create("boy");
    under->transform()->SetPosition({0, 0.6f, 0});
    under->AddComponent<Rigidbody2D>()->collisionDetection = CollisionDetectionMode2D::Continuous;
    under->AddComponent<CircleCollider2D>()->SetRadius(0.6f);
    top = 1.2f;
  } else {
    under = scenes::MakeBox("beam", {0, 2}, {4, 0.1f});
    top = 2.05f;
  }
  Step(engine, 25);  // the boy settles
  GameObject* stroke = scenes::MakeStroke(nullptr, {-0.5f, top + 0.06f + c.dropFrom}, 10, 0.1f);
  auto* rb = stroke->GetComponent<Rigidbody2D>();
  if (c.dropFrom == 0) Step(engine, 25);  // comes to rest on the beam
  rb->SetVelocity({0, -100});             // two units a step, more than the boy is wide
  Step(engine);
  EXPECT_GT(rb->position().y, under->transform()->position().y) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Body, NoPassingThrough,
                         ::testing::Values(ThroughCase{"onto the boy", true, 0.3f},
                                           ThroughCase{"onto a beam", false, 0.3f},
                                           ThroughCase{"into the beam it lies on", false, 0}),
                         [](const auto& i) { return std::to_string(i.index); });

// Two strokes, one above the other and closing in, meet unless both have
// fallen far below the level and are still falling: those pass through each
// other (nobody can see them, and nothing of the level can reach them).
struct FallenCase {
  const char* name;
  bool level;   // a ground box at the origin
  float depth;  // how far below the origin the pair is
  float upperVy, lowerVy;
  bool meet;
  bool groundFollows = false;  // after a step the ground is moved to 10 below the pair
};

class FallenPair : public ::testing::TestWithParam<FallenCase> {};

TEST_P(FallenPair, MeetsUnlessBothFellOutOfTheLevel) {
  const FallenCase c = GetParam();
  Engine engine;
  GameObject* ground = c.level ? scenes::MakeBox("ground", {0, 0}, {20, 1}) : nullptr;
  GameObject* lower = scenes::MakeStroke(nullptr, {-0.5f, -c.depth}, 10, 0.1f);
  GameObject* upper = scenes::MakeStroke(nullptr, {-0.5f, -c.depth + 0.5f}, 10, 0.1f);
  auto* events = upper->AddComponent<scenes::EventCounter>();
  upper->GetComponent<Rigidbody2D>()->SetVelocity({0, c.upperVy});
  lower->GetComponent<Rigidbody2D>()->SetVelocity({0, c.lowerVy});
  if (c.groundFollows) {
    Step(engine);
    ground->transform()->localPosition.y = -c.depth - 10;
  }
  Step(engine, 20);
  float above = upper->transform()->position().y - lower->transform()->position().y;
  if (c.meet) {
    EXPECT_GT(above, 0.05f) << c.name;
    EXPECT_GT(events->collision.enter, 0) << c.name;
  } else {
    EXPECT_LT(above, -0.05f) << c.name;
    EXPECT_EQ(events->collision.enter, 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Body, FallenPair,
                         ::testing::Values(FallenCase{"far below the level, falling", true, 200, -8, -5, false},
                                           FallenCase{"below the level, within its reach", true, 10, -8, -5, true},
                                           FallenCase{"far below the level, going up", true, 200, 7, 10, true},
                                           FallenCase{"no level to fall out of", false, 200, -8, -5, true},
                                           FallenCase{"the level moved down to them", true, 200, -8, -5, true, true}),
                         [](const auto& i) { return std::to_string(i.index); });

// The same scene stepped twice ends in the same state, bit for bit.
TEST(Body, SameSceneGivesTheSameStateHash) {
  auto run = [] {
    Engine engine;
    scenes::MakeBox("ground", {0, -1}, {30, 1});
    GameObject* wall = scenes::MakeBox("wall", {-6, 2}, {1, 6});
    wall->transform()->SetLocalEulerAngles({0, 0, 10});
    for (int i = 0; i < 6; ++i) {
      GameObject* s = scenes::MakeStroke(nullptr, {-4.0f + i * 0.7f, 1.0f + i * 0.8f}, 12, 0.15f, 15.0f * i);
      s->GetComponent<Rigidbody2D>()->SetAngularVelocity(30.0f * i);
    }
    GameObject* ball = GameObject::Create("ball");
    ball->transform()->SetPosition({1, 6, 0});
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.4f);
    ball->AddComponent<ConstantForce2D>()->force = {3, 0};
    GameObject* crate = scenes::MakeBox("crate", {3, 2}, {1, 1}, true);
    auto* joint = crate->AddComponent<DistanceJoint2D>();
    joint->connectedBody = ball->GetComponent<Rigidbody2D>();
    joint->maxDistanceOnly = true;
    Step(engine, 200);
    return scenes::StateHash();
  };
  uint64_t first = run();
  EXPECT_EQ(run(), first);
}

// A body's or static collider's pose is worked out again only when a local
// field of its transform chain changed: every kind of change, at any depth
// (past the chain kept, too), still moves it, direct field writes included.
enum class ChainChange { TopPosition, MiddleAngle, OwnScale, Reparent };

class ChainMove : public ::testing::TestWithParam<std::tuple<bool, int, ChainChange>> {};

TEST_P(ChainMove, MovesTheBodyOrStaticCollider) {
  const auto [body, depth, change] = GetParam();
  Engine engine;
  std::vector<GameObject*> chain;
  for (int i = 0; i < depth; ++i) {
    chain.push_back(GameObject::Create("link", chain.empty() ? nullptr : chain.back()));
    chain.back()->transform()->SetLocalPosition({1, 0.5f, 0});
    chain.back()->transform()->SetLocalEulerAngles({0, 0, 5});
  }
  GameObject* go =
      scenes::MakeBox("box", {3, 2}, {1, 1}, body, RigidbodyType2D::Dynamic, chain.empty() ? nullptr : chain.back());
  if (body) go->GetComponent<Rigidbody2D>()->gravityScale = 0;
  GameObject* other = GameObject::Create("other");
  other->transform()->SetPosition({-4, 7, 0});
  other->transform()->SetEulerAngles({0, 0, 40});
  Step(engine, 2);
  Transform* top = chain.empty() ? go->transform() : chain.front()->transform();
  switch (change) {
    case ChainChange::TopPosition:
      top->localPosition.x += 2;
      break;
    case ChainChange::MiddleAngle:
      (chain.empty() ? go : chain[chain.size() / 2])->transform()->localEulerAngles.z += 30;
      break;
    case ChainChange::OwnScale:
      go->transform()->localScale.x = 2;
      break;
    case ChainChange::Reparent:
      go->SetParent(other, false);
      break;
  }
  // Where the box's corners should be: its bounds, from the transform's own arithmetic.
  Rect want{1e9f, 1e9f, 0, 0};
  float xMax = -1e9f, yMax = -1e9f;
  for (Vector3 corner :
       {Vector3{-0.5f, -0.5f, 0}, Vector3{0.5f, -0.5f, 0}, Vector3{-0.5f, 0.5f, 0}, Vector3{0.5f, 0.5f, 0}}) {
    Vector3 w = go->transform()->TransformPoint(corner);
    want.x = std::min(want.x, w.x), want.y = std::min(want.y, w.y);
    xMax = std::max(xMax, w.x), yMax = std::max(yMax, w.y);
  }
  want.width = xMax - want.x, want.height = yMax - want.y;
  const Vector3 centre = go->transform()->position();
  Step(engine);
  const Rect got = go->GetComponent<Collider2D>()->bounds();
  EXPECT_NEAR(got.x, want.x, 0.02f);
  EXPECT_NEAR(got.y, want.y, 0.02f);
  EXPECT_NEAR(got.width, want.width, 0.04f);
  EXPECT_NEAR(got.height, want.height, 0.04f);
  if (body) {
    EXPECT_NEAR(go->GetComponent<Rigidbody2D>()->position().x, centre.x, 1e-4);
    EXPECT_NEAR(go->GetComponent<Rigidbody2D>()->position().y, centre.y, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(Body, ChainMove,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 2, 7),
                                            ::testing::Values(ChainChange::TopPosition, ChainChange::MiddleAngle,
                                                              ChainChange::OwnScale, ChainChange::Reparent)));

// A body put back by a direct write where its transform was before the last
// step returns there: its chain then reads as it did when that step began,
// not as the pose the step wrote.
TEST(Body, ABodyPutBackWhereItWasReturnsThere) {
  Engine engine;
  GameObject* go = scenes::MakeBox("crate", {0, 5}, {1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  rb->SetVelocity({0, -3});
  Step(engine, 3);
  const float before = go->transform()->localPosition.y;
  Step(engine);
  const float moved = rb->position().y;
  ASSERT_LT(moved, before - 0.01f);
  go->transform()->localPosition.y = before;
  Step(engine);
  EXPECT_NEAR(rb->position().y, moved, 1e-4);  // the same step again, from where it began
}

// Box2D's step profile costs a clock reading per phase: the library's own
// timer reads none until profiling is switched on. A build where Box2D's
// timer is still the one called reads times with profiling off.
TEST(Body, StepProfileReadsTheClockOnlyWhenSwitchedOn) {
  Engine engine;
  scenes::MakeBox("ground", {0, -1}, {30, 1});
  for (int i = 0; i < 4; ++i) scenes::MakeStroke(nullptr, {-3.0f + 1.5f * i, 1.0f}, 12, 0.15f, 10.0f * i);
  const b2Profile& profile = PhysicsWorld::Get()->impl().b2().GetProfile();
  auto stepped = [&](bool on) {
    physics::SetStepProfiling(on);
    Step(engine, 3);
    physics::SetStepProfiling(false);
    return profile;
  };
  const b2Profile off = stepped(false);
  EXPECT_EQ(off.step, 0);
  EXPECT_EQ(off.collide, 0);
  EXPECT_EQ(off.solve, 0);
  const b2Profile on = stepped(true);
  EXPECT_GT(on.step, 0);
  EXPECT_GT(on.solve, 0);
  EXPECT_GE(on.step, on.solve);
  EXPECT_EQ(stepped(false).step, 0);
}

}  // namespace
}  // namespace ib
