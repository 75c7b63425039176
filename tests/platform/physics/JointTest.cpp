// Fixed and distance joints.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Log.h"
#include "platform/physics/PhysicsScenes.h"

namespace ib {
namespace {

using scenes::Step;

class Joints : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics2D::SetGravity({0, 0});
    a_ = scenes::MakeBox("cluster", {0, 0}, {0.5f, 0.5f}, true)->GetComponent<Rigidbody2D>();
    b_ = scenes::MakeBox("boy", {2, 0}, {0.5f, 0.5f}, true)->GetComponent<Rigidbody2D>();
  }
  float Apart() const { return Vector2::Distance(a_->position(), b_->position()); }
  Engine engine_;
  Rigidbody2D *a_, *b_;
};

TEST_F(Joints, MaxDistanceLetsBodiesCloserButNotApart) {
  auto* joint = a_->gameObject()->AddComponent<DistanceJoint2D>();
  joint->connectedBody = b_;
  joint->maxDistanceOnly = true;
  b_->SetVelocity({5, 0});
  float most = 0;
  for (int i = 0; i < 30; ++i) {
    Step(engine_);
    most = std::max(most, Apart());
  }
  EXPECT_TRUE(joint->inWorld());
  EXPECT_NEAR(joint->distance, 2, 1e-5);  // taken from the bodies when built
  EXPECT_LT(most, 2.02f);
  EXPECT_GT(a_->velocity().x, 1);  // the rope pulled the other body along
  a_->SetVelocity({0, 0});
  b_->SetVelocity({-4, 0});
  Step(engine_, 10);
  EXPECT_LT(Apart(), 1.4f);
  EXPECT_NEAR(b_->velocity().x, -4, 1e-3);  // nothing held it back
}

TEST_F(Joints, FixedDistanceHoldsBothWays) {
  auto* joint = a_->gameObject()->AddComponent<DistanceJoint2D>();
  joint->connectedBody = b_;
  b_->SetVelocity({-4, 0});
  Step(engine_, 10);
  EXPECT_NEAR(Apart(), 2, 0.02f);
  b_->SetVelocity({4, 0});
  Step(engine_, 10);
  EXPECT_NEAR(Apart(), 2, 0.02f);
}

// As the balloon cluster sets up its rope: the component first, the fields after.
TEST_F(Joints, FieldsSetAfterAddingApplyAtTheNextStep) {
  auto* joint = a_->gameObject()->AddComponent<DistanceJoint2D>();
  joint->autoConfigureDistance = false;
  joint->distance = 3;
  joint->maxDistanceOnly = true;
  joint->enableCollision = true;
  joint->connectedBody = b_;
  b_->SetVelocity({5, 0});
  Step(engine_, 40);
  EXPECT_NEAR(Apart(), 3, 0.03f);
  // Shortening it at run time rebuilds it.
  joint->distance = 1;
  Step(engine_, 30);
  EXPECT_LT(Apart(), 1.1f);
}

TEST_F(Joints, FixedJointKeepsThePose) {
  auto* joint = a_->gameObject()->AddComponent<FixedJoint2D>();
  joint->connectedBody = b_;
  Step(engine_);
  a_->SetVelocity({0, 3});
  a_->SetAngularVelocity(45);
  Step(engine_, 30);
  // Seen from the first body, the second has not moved.
  float r = -a_->rotation() * kDeg2Rad;
  Vector2 d = b_->position() - a_->position();
  EXPECT_NEAR(d.x * std::cos(r) - d.y * std::sin(r), 2, 0.02f);
  EXPECT_NEAR(d.x * std::sin(r) + d.y * std::cos(r), 0, 0.02f);
  EXPECT_NEAR(b_->rotation() - a_->rotation(), 0, 0.5f);
  EXPECT_GT(a_->position().y, 0.5f);
}

TEST_F(Joints, WithoutABodyTheJointHoldsAWorldPoint) {
  Physics2D::SetGravity({0, -9.81f});
  auto* joint = b_->gameObject()->AddComponent<DistanceJoint2D>();
  joint->connectedAnchor = {0, 0};
  joint->autoConfigureConnectedAnchor = false;  // swing about the world origin
  Step(engine_, 50);
  EXPECT_NEAR(Vector2::Distance(b_->position(), {0, 0}), 2, 0.02f);
  EXPECT_LT(b_->position().y, -0.5f);
}

TEST_F(Joints, DisablingAndLosingBodies) {
  auto* joint = a_->gameObject()->AddComponent<DistanceJoint2D>();
  joint->connectedBody = b_;
  Step(engine_);
  ASSERT_TRUE(joint->inWorld());
  joint->SetEnabled(false);
  EXPECT_FALSE(joint->inWorld());
  b_->SetVelocity({5, 0});
  Step(engine_, 10);
  EXPECT_GT(Apart(), 2.5f);
  joint->SetEnabled(true);
  Step(engine_);
  EXPECT_TRUE(joint->inWorld());
  // The other body leaves the world and comes back: the joint follows.
  b_->gameObject()->SetActive(false);
  EXPECT_FALSE(joint->inWorld());
  Step(engine_, 2);
  b_->gameObject()->SetActive(true);
  Step(engine_);
  EXPECT_TRUE(joint->inWorld());
  DestroyImmediate(b_->gameObject());
  Step(engine_, 2);
  EXPECT_FALSE(joint->inWorld());
  // Joined to its own body: refused with a message.
  LogCapture log;
  joint->connectedBody = a_;
  Step(engine_);
  EXPECT_FALSE(joint->inWorld());
  EXPECT_TRUE(log.Has(LogLevel::Error, "cluster"));
}

}  // namespace
}  // namespace ib
