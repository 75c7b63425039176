// Trigger and collision callbacks: per collider pair, to both objects and the
// body's object, exits on disable and destroy, contact data, and which pairs
// report at all.
#include <gtest/gtest.h>

#include <functional>

#include "platform/physics/Overrides.h"
#include "platform/physics/PhysicsScenes.h"
#include "platform/physics/World.h"

namespace ib {
namespace {

using scenes::EventCounter;
using scenes::Step;

// A stroke of 20 segment colliders falls through a static trigger.
TEST(Events, StrokeThroughTriggerReportsEachSegment) {
  Engine engine;
  GameObject* zone = scenes::MakeBox("zone", {0, 0}, {6, 1});
  zone->GetComponent<Collider2D>()->SetIsTrigger(true);
  auto* zoneEvents = zone->AddComponent<EventCounter>();
  GameObject* line = scenes::MakeStroke(nullptr, {-1, 0.6f}, 20, 0.1f, 0, 0.05f);
  auto* lineEvents = line->AddComponent<EventCounter>();
  auto* segmentEvents = line->transform()->GetChild(7)->gameObject()->AddComponent<EventCounter>();
  Step(engine, 80);

  EXPECT_EQ(zoneEvents->trigger.enter, 20);
  EXPECT_EQ(zoneEvents->trigger.exit, 20);
  EXPECT_EQ(lineEvents->trigger.enter, 20);  // the body's object hears every segment
  EXPECT_EQ(lineEvents->trigger.exit, 20);
  EXPECT_EQ(segmentEvents->trigger.enter, 1);
  EXPECT_EQ(segmentEvents->trigger.exit, 1);
  EXPECT_EQ(zoneEvents->collision.enter, 0);
  // The segments are level: all enter in one step, stay together, leave in one step.
  const auto& steps = zoneEvents->perStep;
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front().enter, 20);
  EXPECT_EQ(steps.front().stay, 0);
  EXPECT_EQ(steps.back().exit, 20);
  for (size_t i = 1; i + 1 < steps.size(); ++i) {
    EXPECT_EQ(steps[i].stay, 20) << "step " << i;
    EXPECT_EQ(steps[i].enter + steps[i].exit, 0) << "step " << i;
  }
}

struct Leave {
  const char* name;
  std::function<void(GameObject* mover)> act;
  bool moverStillHears;
};

class ExitOnLeave : public ::testing::TestWithParam<Leave> {};

// A box resting in a trigger (and on a solid block) leaves the world in
// different ways: both sides hear the exits at once, the destroyed side never again.
TEST_P(ExitOnLeave, ExitsComeAtOnce) {
  Engine engine;
  GameObject* zone = scenes::MakeBox("zone", {0, 0}, {4, 4});
  zone->GetComponent<Collider2D>()->SetIsTrigger(true);
  auto* zoneEvents = zone->AddComponent<EventCounter>();
  GameObject* floor = scenes::MakeBox("floor", {0, -0.5f}, {4, 1});
  auto* floorEvents = floor->AddComponent<EventCounter>();
  GameObject* mover = scenes::MakeBox("mover", {0, 0.5f}, {1, 1}, true);
  auto* moverEvents = mover->AddComponent<EventCounter>();
  Step(engine, 3);
  ASSERT_EQ(zoneEvents->trigger.enter, 1);
  ASSERT_EQ(floorEvents->collision.enter, 1);

  Ref<EventCounter> moverRef = moverEvents;
  GetParam().act(mover);
  EXPECT_EQ(zoneEvents->trigger.exit, 1);
  EXPECT_EQ(floorEvents->collision.exit, 1);
  if (GetParam().moverStillHears) {
    ASSERT_TRUE(moverRef);
    EXPECT_EQ(moverEvents->trigger.exit, 1);
    EXPECT_EQ(moverEvents->collision.exit, 1);
  }
  int stays = zoneEvents->trigger.stay;
  Step(engine, 3);
  EXPECT_EQ(zoneEvents->trigger.exit, 1);
  EXPECT_EQ(zoneEvents->trigger.stay, stays);
  EXPECT_EQ(PhysicsWorld::Get()->touchingPairCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitOnLeave,
    ::testing::Values(
        Leave{"DisableCollider", [](GameObject* g) { g->GetComponent<Collider2D>()->SetEnabled(false); }, true},
        Leave{"DeactivateObject", [](GameObject* g) { g->SetActive(false); }, true},
        Leave{"NotSimulated", [](GameObject* g) { g->GetComponent<Rigidbody2D>()->SetSimulated(false); }, true},
        Leave{"DestroyCollider", [](GameObject* g) { DestroyImmediate(g->GetComponent<Collider2D>()); }, true},
        Leave{"DestroyObject", [](GameObject* g) { DestroyImmediate(g); }, false},
        Leave{"DestroyAtFrameEnd",
              [](GameObject* g) {
                Destroy(g);
                Engine::Current()->Frame(0);
              },
              false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Events, ReEnablingEntersAgain) {
  Engine engine;
  GameObject* zone = scenes::MakeBox("zone", {0, 0}, {4, 4});
  zone->GetComponent<Collider2D>()->SetIsTrigger(true);
  auto* events = zone->AddComponent<EventCounter>();
  GameObject* box = scenes::MakeBox("box", {0, 0}, {1, 1}, true);
  box->GetComponent<Rigidbody2D>()->gravityScale = 0;
  Step(engine, 2);
  auto* late = box->AddComponent<EventCounter>();  // added while touching: hears the stays from the next step
  Step(engine);
  EXPECT_EQ(late->trigger.stay, 1);
  box->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(late->trigger.exit, 1);
  box->GetComponent<Collider2D>()->SetEnabled(true);
  EXPECT_EQ(events->trigger.enter, 1);
  Step(engine);
  EXPECT_EQ(events->trigger.enter, 2);
  EXPECT_EQ(events->trigger.exit, 1);
}

// Handlers that take colliders out of the world in the middle of the dispatch.
struct Disabler : Component {
  void OnTriggerEnter2D(Collider2D* other) override { other->SetEnabled(false); }
};
struct Destroyer : Component {
  void OnCollisionEnter2D(const Collision2D& c) override { DestroyImmediate(c.gameObject); }
};

TEST(Events, HandlersMayRemoveCollidersDuringDispatch) {
  Engine engine;
  GameObject* zone = scenes::MakeBox("zone", {0, 0}, {10, 1});
  zone->GetComponent<Collider2D>()->SetIsTrigger(true);
  zone->AddComponent<Disabler>();
  auto* zoneEvents = zone->AddComponent<EventCounter>();
  GameObject* floor = scenes::MakeBox("floor", {0, -3}, {10, 1});
  floor->AddComponent<Destroyer>();
  auto* floorEvents = floor->AddComponent<EventCounter>();
  for (int i = 0; i < 4; ++i) scenes::MakeBox("box", {-3.0f + 2 * i, 0}, {0.5f, 0.5f}, true);
  scenes::MakeStroke(nullptr, {-4, -2.2f}, 10, 0.5f);
  Step(engine, 60);
  // Each box was switched off in its own enter; its exit came during the dispatch.
  EXPECT_EQ(zoneEvents->trigger.enter, zoneEvents->trigger.exit);
  EXPECT_EQ(floorEvents->collision.enter, 1);  // the stroke was destroyed at its first touch
  EXPECT_EQ(GameObject::Find("Line"), nullptr);
  EXPECT_EQ(PhysicsWorld::Get()->touchingPairCount(), 0);
}

// Box2D orders a contact's two fixtures its own way: usually as the pair's
// colliders were made, but a collider made into a freed place of its tree
// (after something was destroyed) comes first while it is the newer one.
class CollisionData : public ::testing::TestWithParam<bool> {};

TEST_P(CollisionData, SeenFromEachSide) {
  Engine engine;
  const bool groundAfterARemovedBox = GetParam();
  GameObject* ground = nullptr;
  if (!groundAfterARemovedBox) ground = scenes::MakeBox("ground", {0, -0.5f}, {10, 1});
  GameObject* stray = groundAfterARemovedBox ? scenes::MakeBox("stray", {30, 0}, {1, 1}) : nullptr;
  GameObject* line = scenes::MakeStroke(nullptr, {-0.5f, 1}, 1, 1.0f);
  if (groundAfterARemovedBox) {
    DestroyImmediate(stray);
    ground = scenes::MakeBox("ground", {0, -0.5f}, {10, 1});
  }
  auto* groundEvents = ground->AddComponent<EventCounter>();
  groundEvents->keepCopies = true;
  auto* lineEvents = line->AddComponent<EventCounter>();
  lineEvents->keepCopies = true;
  Collider2D* segment = line->transform()->GetChild(0)->gameObject()->GetComponent<Collider2D>();
  Step(engine, 40);
  ASSERT_EQ(lineEvents->collisions.size(), 1u);
  ASSERT_EQ(groundEvents->collisions.size(), 1u);
  const Collision2D& mine = lineEvents->collisions[0];
  EXPECT_EQ(mine.collider, ground->GetComponent<Collider2D>());
  EXPECT_EQ(mine.otherCollider, segment);
  EXPECT_EQ(mine.rigidbody, nullptr);
  EXPECT_EQ(mine.otherRigidbody, line->GetComponent<Rigidbody2D>());
  EXPECT_EQ(mine.gameObject, ground);
  ASSERT_FALSE(mine.contacts.empty());
  for (const ContactPoint2D& cp : mine.contacts) {
    EXPECT_NEAR(cp.normal.y, 1, 1e-4);  // from the ground towards the stroke
    EXPECT_NEAR(cp.point.y, 0, 0.02);
    EXPECT_EQ(cp.collider, ground->GetComponent<Collider2D>());
    EXPECT_EQ(cp.otherCollider, segment);
  }
  EXPECT_GT(mine.relativeVelocity.y, 2.0f);  // the ground comes up at the falling stroke
  const Collision2D& theirs = groundEvents->collisions[0];
  EXPECT_EQ(theirs.collider, segment);
  EXPECT_EQ(theirs.rigidbody, line->GetComponent<Rigidbody2D>());
  EXPECT_EQ(theirs.gameObject, line);  // the other's body object
  ASSERT_EQ(theirs.contacts.size(), mine.contacts.size());
  EXPECT_NEAR(theirs.contacts[0].normal.y, -1, 1e-4);
  EXPECT_NEAR(theirs.relativeVelocity.y, -mine.relativeVelocity.y, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Orders, CollisionData, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "GroundInAFreedPlace" : "GroundFirst");
});

// The ground's receiver counts the points without looking at them, then
// lifts the stroke away; the stroke's receiver, after it, still reads the
// points where the two met.
struct LiftOnEnter : Component {
  Rigidbody2D* lift = nullptr;
  size_t counted = 0;
  void OnCollisionEnter2D(const Collision2D& c) override {
    counted = c.contactCount();
    lift->SetPosition(lift->position() + Vector2{0, 5});
  }
};

TEST(CollisionData, PointsAreTheOnesOfTheMomentTheEventBegan) {
  Engine engine;
  GameObject* ground = scenes::MakeBox("ground", {0, -0.5f}, {10, 1});
  GameObject* line = scenes::MakeStroke(nullptr, {-0.5f, 1}, 1, 1.0f);
  auto* lifter = ground->AddComponent<LiftOnEnter>();
  lifter->lift = line->GetComponent<Rigidbody2D>();
  auto* lineEvents = line->AddComponent<EventCounter>();
  lineEvents->keepCopies = true;
  Step(engine, 40);
  ASSERT_EQ(lineEvents->collisions.size(), 1u);
  const Collision2D& seen = lineEvents->collisions[0];
  ASSERT_GT(lifter->counted, 0u);
  EXPECT_EQ(seen.contacts.size(), lifter->counted);
  for (const ContactPoint2D& cp : seen.contacts) {
    EXPECT_NEAR(cp.point.y, 0, 0.02);
    EXPECT_NEAR(cp.normal.y, 1, 1e-4);
  }
}

// A pair's contacts keep the order a plain list with swap-removal gives them
// (the order of a collision's contact points), whichever entry goes.
TEST(Events, PairContactsKeepTheirOrder) {
  struct Op {
    bool add;
    int value;  // added, or the position taken out
  };
  const std::vector<std::vector<Op>> cases = {
      {{true, 1}, {false, 0}, {true, 2}},
      {{true, 1}, {true, 2}, {true, 3}, {false, 0}},
      {{true, 1}, {true, 2}, {true, 3}, {false, 1}, {false, 1}, {true, 4}},
      {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {false, 3}, {false, 0}, {true, 5}, {false, 0}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    physics::PairContacts list;
    std::vector<b2Contact*> model;
    for (const Op& op : cases[n]) {
      if (op.add) {
        auto* k = reinterpret_cast<b2Contact*>(static_cast<uintptr_t>(op.value * 8));
        list.push_back({k});
        model.push_back(k);
      } else {
        list.SwapRemove(op.value);
        model[op.value] = model.back();
        model.pop_back();
      }
      ASSERT_EQ(list.size(), model.size()) << "case " << n;
      for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(list[i].k, model[i]) << "case " << n << ", entry " << i;
    }
  }
}

TEST(Events, OnlyPairsWithADynamicBodyReport) {
  Engine engine;
  Physics2D::SetGravity({0, 0});
  GameObject* wall = scenes::MakeBox("wall", {0, 0}, {1, 4});
  auto* wallEvents = wall->AddComponent<EventCounter>();
  GameObject* zone = scenes::MakeBox("zone", {0, 0}, {1, 4});
  zone->GetComponent<Collider2D>()->SetIsTrigger(true);
  auto* zoneEvents = zone->AddComponent<EventCounter>();
  GameObject* kin = scenes::MakeBox("kinematic", {-3, 0}, {1, 1}, true, RigidbodyType2D::Kinematic);
  kin->GetComponent<Rigidbody2D>()->SetVelocity({4, 0});
  GameObject* kin2 = scenes::MakeBox("kinematic2", {3, 0}, {1, 1}, true, RigidbodyType2D::Kinematic);
  kin2->GetComponent<Rigidbody2D>()->SetVelocity({-4, 0});
  Step(engine, 60);
  EXPECT_EQ(wallEvents->collision.enter + wallEvents->trigger.enter, 0);
  EXPECT_EQ(zoneEvents->trigger.enter, 0);
  // A dynamic body meets the kinematic one.
  kin->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
  GameObject* dyn =
      scenes::MakeBox("dynamic", kin->GetComponent<Rigidbody2D>()->position() + Vector2{0, 3}, {1, 1}, true);
  auto* dynEvents = dyn->AddComponent<EventCounter>();
  dyn->GetComponent<Rigidbody2D>()->SetVelocity({0, -5});
  Step(engine, 30);
  EXPECT_GE(dynEvents->collision.enter, 1);
}

// Decision: two sleeping bodies (or a sleeping body on a static one) get no
// Stay, and their contact stays (no Exit); waking resumes the Stays.
TEST(Events, NoStayWhileSleeping) {
  Engine engine;
  GameObject* ground = scenes::MakeBox("ground", {0, -0.5f}, {10, 1});
  auto* events = ground->AddComponent<EventCounter>();
  GameObject* crate = scenes::MakeBox("crate", {0, 0.5f}, {1, 1}, true);
  auto* rb = crate->GetComponent<Rigidbody2D>();
  Step(engine, 80);
  ASSERT_TRUE(rb->IsSleeping());
  int stays = events->collision.stay;
  Step(engine, 10);
  EXPECT_EQ(events->collision.stay, stays);
  EXPECT_EQ(events->collision.exit, 0);
  EXPECT_TRUE(crate->GetComponent<Collider2D>()->IsTouching(ground->GetComponent<Collider2D>()));
  rb->WakeUp();
  Step(engine, 3);
  EXPECT_EQ(events->collision.stay, stays + 3);
}

// A body's object hears the stays of every collider of the body: its own and
// those on its children, whichever the world looks at first; and a listener
// added later, or taken away, is heard from the next step on.
TEST(Events, BodyObjectHearsStaysOfOwnAndChildColliders) {
  Engine engine;
  scenes::MakeBox("ground", {0, -0.5f}, {10, 1});
  GameObject* crate = scenes::MakeBox("crate", {0, 0.5f}, {1, 1}, true);
  crate->GetComponent<Rigidbody2D>()->sleepMode = RigidbodySleepMode2D::NeverSleep;
  scenes::MakeBox("foot", {2, 0.5f}, {1, 1}, false, RigidbodyType2D::Dynamic, crate);
  auto* events = crate->AddComponent<EventCounter>();
  Step(engine, 30);
  int before = events->collision.stay;
  Step(engine, 5);
  EXPECT_EQ(events->collision.stay - before, 10);  // two pairs, five steps
  GameObject* foot = crate->transform()->GetChild(0)->gameObject();
  auto* footEvents = foot->AddComponent<EventCounter>();
  Step(engine, 2);
  EXPECT_EQ(footEvents->collision.stay, 2);
  DestroyImmediate(footEvents);
  before = events->collision.stay;
  Step(engine, 2);
  EXPECT_EQ(events->collision.stay - before, 4);
}

// The dispatch skips receivers that do not implement a callback; it must
// tell them apart exactly (on this build's ABI; elsewhere it calls them all).
TEST(Events, KnowsWhichCallbacksAClassImplements) {
  const physics::Overrides& o = physics::Overrides::Get();
#if defined(__x86_64__) || defined(__aarch64__)
  ASSERT_TRUE(o.known());
#endif
  Disabler disabler;
  EventCounter counter;
  Rigidbody2D body;
  EXPECT_EQ(o.Has(&disabler, physics::kTriggerEnter), true);
  EXPECT_EQ(o.Has(&disabler, physics::kTriggerExit), !o.known());
  EXPECT_EQ(o.Has(&body, physics::kCollisionStay), !o.known());
  for (int k = 0; k < physics::kCallbacks; ++k) EXPECT_TRUE(o.Has(&counter, static_cast<physics::Callback>(k)));
}

TEST(Events, IgnoredLayersDoNotTouch) {
  Engine engine;
  Physics2D::IgnoreLayerCollision(8, 9);
  GameObject* ground = scenes::MakeBox("ground", {0, -0.5f}, {10, 1});
  ground->layer = 9;
  auto* events = ground->AddComponent<EventCounter>();
  GameObject* boy = scenes::MakeBox("boy", {0, 1}, {1, 1}, true);
  boy->layer = 8;
  Step(engine, 40);
  EXPECT_EQ(events->collision.enter, 0);
  EXPECT_LT(boy->GetComponent<Rigidbody2D>()->position().y, -1.0f);  // fell through
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
}

}  // namespace
}  // namespace ib
