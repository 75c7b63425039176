// The physics components in prefab files, their clones, and physics materials.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/TempDir.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/physics/PhysicsScenes.h"

namespace ib {
namespace {

using scenes::Step;

// Each test gets its own Engine and its own resource root holding four small materials, one good
// and three bad. The Engine is a member, so it exists before SetUp runs and is destroyed only
// after TearDown has put the root back.
class PhysicsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.emplace("ib-physics-files");
    dir_ = tmp_->path();
    // An ofstream does not create missing folders, so without this the writes below would fail
    // silently and even the good material would not be found.
    std::filesystem::create_directories(dir_ / "physics");
    Write("physics/ice.physmat", R"({"friction": 0, "bounciness": 0.5})");
    // The text stops after the comma and the object is never closed, so this one fails as JSON,
    // before any field could be judged.
    Write("physics/broken.physmat", R"({"friction": 0.2,)");
    Write("physics/negative.physmat", R"({"friction": -1})");
    // The friction here is valid, so only the unknown key can be the reason for refusing it.
    Write("physics/extra.physmat", R"({"friction": 0.1, "grip": 3})");
    Resources::SetRoot(dir_.string());
    // Cleared after the root changes, so that a material loaded under the previous root cannot
    // answer for the same name.
    Resources::ClearCache();
  }
  void TearDown() override {
    Resources::ClearCache();
    // The root is static state shared by the whole test program; left as it was, later tests would
    // look for their assets in the temporary folder.
    Resources::SetRoot(IB_SOURCE_DIR "/assets");
    tmp_.reset();
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before anything loads it.
  void Write(const std::string& path, const std::string& text) { std::ofstream(dir_ / path) << text; }
  std::optional<test::TempDir> tmp_;
  std::filesystem::path dir_;
  Engine engine_;
};

TEST_F(PhysicsFiles, MaterialsLoadAndBadOnesAreRefused) {
  auto ice = Resources::Load<PhysicsMaterial2D>("physics/ice");
  ASSERT_TRUE(ice);
  EXPECT_EQ(ice->name, "ice");
  EXPECT_EQ(ice->friction, 0);
  EXPECT_EQ(ice->bounciness, 0.5f);
  // The capture starts after the good load, so the messages checked below come from the three
  // refusals. The unreadable file is known by its path, the other two by the field at fault.
  LogCapture log;
  EXPECT_FALSE(Resources::Load<PhysicsMaterial2D>("physics/broken"));
  EXPECT_FALSE(Resources::Load<PhysicsMaterial2D>("physics/negative"));
  EXPECT_FALSE(Resources::Load<PhysicsMaterial2D>("physics/extra"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "physics/broken.physmat"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "'friction'"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "'grip'"));
}

TEST_F(PhysicsFiles, MaterialsDecideSlidingAndBouncing) {
  // The same push on a slope of default friction and on ice; a ball on a bouncy floor.
  auto ice = Resources::Load<PhysicsMaterial2D>("physics/ice");
  // Only the floor gets the material; the crate keeps the default. The crate starts resting on the
  // floor's top (-0.5 + 0.5 = 0), 10 units from either end, and the x values keep the setups far
  // apart.
  auto slide = [&](std::shared_ptr<PhysicsMaterial2D> m, float x) {
    GameObject* floor = scenes::MakeBox("floor", {x, -0.5f}, {20, 1});
    floor->GetComponent<Collider2D>()->SetSharedMaterial(m);
    GameObject* crate = scenes::MakeBox("crate", {x, 0.5f}, {1, 1}, true);
    crate->GetComponent<Rigidbody2D>()->SetVelocity({4, 0});
    return crate->GetComponent<Rigidbody2D>();
  };
  Rigidbody2D* rough = slide(nullptr, 0);
  Rigidbody2D* slick = slide(ice, 100);
  GameObject* ball = GameObject::Create("ball");
  ball->transform()->SetPosition({200, 3, 0});
  ball->AddComponent<Rigidbody2D>()->SetSharedMaterial(ice);  // the body's material for its colliders
  ball->AddComponent<CircleCollider2D>();
  scenes::MakeBox("floor", {200, -0.5f}, {4, 1})->GetComponent<Collider2D>()->SetSharedMaterial(ice);
  // The ball starts at y = 3, which would already pass the check for 1.0, so heights count only
  // once it has been down near the floor. Anything above 0.6 after that is a real rebound.
  float highest = -1;
  bool landed = false;
  for (int i = 0; i < 100; ++i) {
    Step(engine_);
    float y = ball->GetComponent<Rigidbody2D>()->position().y;
    landed |= y < 0.6f;
    if (landed) highest = std::max(highest, y);
  }
  EXPECT_NEAR(rough->velocity().x, 0, 1e-3);  // stopped by friction 0.4
  EXPECT_NEAR(slick->velocity().x, 4, 1e-3);  // friction sqrt(0.4 * 0) = 0
  EXPECT_GT(highest, 1.0f);                   // bounced off the floor
}

// The joint names "anchor", which comes after the stroke in the file, so the reference has to be
// resolved across the whole tree and again for each clone.
TEST_F(PhysicsFiles, PrefabsSetFieldsAndClonesBuildTheirOwnBodies) {
  std::string err;
  auto prefab = Prefab::Parse(R"({ "name": "rig", "children": [
    { "name": "stroke", "layer": 3, "components": [
      { "type": "Rigidbody2D", "mass": 12, "gravityScale": 0, "drag": 0.5, "constraints": ["FreezeRotation"],
        "sleepMode": "StartAwake", "collisionDetection": "Continuous" },
      { "type": "ConstantForce2D", "force": [120, 0] },
      { "type": "DistanceJoint2D", "connectedBody": "anchor", "maxDistanceOnly": true, "distance": 5,
        "autoConfigureDistance": false } ],
      "children": [
        { "name": "seg", "position": [0.5, 0], "components": [
          { "type": "BoxCollider2D", "size": [1, 0.1], "sharedMaterial": "physics/ice" } ] },
        { "name": "tip", "components": [
          { "type": "PolygonCollider2D", "paths": [[[1, 0], [2, 0], [1.5, 1]], [[3, 0], [4, 0], [4, 1], [3, 1]]] },
          { "type": "CircleCollider2D", "radius": 0.25, "offset": [-1, 0], "isTrigger": true },
          { "type": "CapsuleCollider2D", "size": [2, 0.5], "direction": "Horizontal", "density": 2 },
          { "type": "EdgeCollider2D", "points": [[0, -1], [1, -1], [2, -2]] } ] } ] },
    { "name": "anchor", "position": [-3, 0], "components": [
      { "type": "Rigidbody2D", "bodyType": "Static" },
      { "type": "FixedJoint2D", "enableCollision": true } ] } ] })",
                              "levels/rig.prefab", err);
  ASSERT_TRUE(prefab) << err;
  GameObject* a = prefab->Instantiate();
  GameObject* b = prefab->Instantiate();
  // Moved before the first step; otherwise both clones would start in the same place with their
  // solid colliders overlapping.
  b->transform()->SetPosition({0, 10, 0});
  Step(engine_);
  // Two clones with two bodies each, stroke and anchor. Seg and tip have no body of their own.
  EXPECT_EQ(PhysicsWorld::Get()->bodyCount(), 4);
  for (GameObject* rig : {a, b}) {
    GameObject* go = rig->FindChild("stroke");
    auto* rb = go->GetComponent<Rigidbody2D>();
    ASSERT_TRUE(rb->inWorld());
    // The mass from the file wins over one computed from the colliders, even though the capsule
    // sets a density.
    EXPECT_FLOAT_EQ(rb->mass(), 12);
    EXPECT_TRUE(rb->massSetByCode());
    EXPECT_EQ(rb->constraints(), RigidbodyConstraints2D::FreezeRotation);
    EXPECT_EQ(rb->collisionDetection, CollisionDetectionMode2D::Continuous);
    // One box on seg and four colliders on tip; the trigger counts too.
    EXPECT_EQ(rb->attachedColliders().size(), 5u);
    auto* seg = go->FindChild("seg")->GetComponent<BoxCollider2D>();
    EXPECT_EQ(seg->attachedRigidbody(), rb);
    EXPECT_EQ(seg->sharedMaterial->friction, 0);
    auto* tip = go->FindChild("tip");
    EXPECT_EQ(tip->GetComponent<PolygonCollider2D>()->pathCount(), 2);
    // One shape for each path, a triangle and a square.
    EXPECT_EQ(tip->GetComponent<PolygonCollider2D>()->shapeCount(), 2);
    EXPECT_TRUE(tip->GetComponent<CircleCollider2D>()->isTrigger);
    EXPECT_EQ(tip->GetComponent<CapsuleCollider2D>()->direction, CapsuleDirection2D::Horizontal);
    EXPECT_EQ(tip->GetComponent<CapsuleCollider2D>()->shapeCount(), 3);
    // Three points make two segments.
    EXPECT_EQ(tip->GetComponent<EdgeCollider2D>()->shapeCount(), 2);
    auto* joint = go->GetComponent<DistanceJoint2D>();
    EXPECT_EQ(joint->connectedBody.get(), rig->FindChild("anchor")->GetComponent<Rigidbody2D>());  // its own copy
    EXPECT_TRUE(joint->inWorld());
    // A fixed joint on a static body holds it to the world: still built.
    EXPECT_TRUE(rig->FindChild("anchor")->GetComponent<FixedJoint2D>()->inWorld());
  }
  // The stroke starts 3 units from its anchor and the rope allows 5, so there are 2 units of
  // slack. The force gives 120 / 12 = 10 units per second squared along x, less the drag, and the
  // stroke ends near x = 2.
  Step(engine_, 50);
  // Each clone is pulled along by its own force until its own rope is taut.
  for (GameObject* rig : {a, b}) {
    Vector2 p = rig->FindChild("stroke")->GetComponent<Rigidbody2D>()->position();
    Vector2 anchor = rig->FindChild("anchor")->GetComponent<Rigidbody2D>()->position();
    EXPECT_NEAR(Vector2::Distance(p, anchor), 5, 0.05f);
  }
  // With no gravity and a purely horizontal force, the second clone stays at the height it was
  // moved to.
  EXPECT_NEAR(b->FindChild("stroke")->GetComponent<Rigidbody2D>()->position().y, 10, 1e-3);
}

// Each text has a single mistake, and each check looks for a different word, so a message left in
// err by an earlier parse cannot satisfy a later one.
TEST_F(PhysicsFiles, BadFieldsNameTheField) {
  std::string err;
  EXPECT_FALSE(Prefab::Parse(R"({ "name": "x", "components": [ { "type": "Rigidbody2D", "mass": -1 } ] })",
                             "levels/x.prefab", err));
  EXPECT_NE(err.find("mass"), std::string::npos) << err;
  EXPECT_FALSE(
      Prefab::Parse(R"({ "name": "x", "components": [ { "type": "Rigidbody2D", "constraints": ["Stuck"] } ] })",
                    "levels/x.prefab", err));
  // Here the message must quote the bad value, since the field itself is a known one.
  EXPECT_NE(err.find("Stuck"), std::string::npos) << err;
  EXPECT_FALSE(
      Prefab::Parse(R"({ "name": "x", "components": [ { "type": "BoxCollider2D", "sharedMaterial": "nope" } ] })",
                    "levels/x.prefab", err));
  // No file called "nope" exists under the temporary root, so a missing material fails the whole
  // prefab instead of leaving the collider with the default.
  EXPECT_NE(err.find("sharedMaterial"), std::string::npos) << err;
}

}  // namespace
}  // namespace ib
