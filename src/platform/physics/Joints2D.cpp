/*
 * Builds the Box2D joints behind the joint components. A joint enters the current World when
 * enabled and leaves it when disabled, destroyed or deleted. Build receives the two bodies and
 * their local anchors in a JointBuild, fills a Box2D definition and stores the created joint
 * there, returning false when there is none.
 */
#include "platform/Joints2D.h"

#include "JointBuild.h"
#include "World.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"

namespace ib {

using physics::World;

Joint2D::~Joint2D() {
  if (world_) world_->RemoveJoint(this);
}

void Joint2D::OnEnable() {
  if (World* w = World::Current(true)) w->AddJoint(this);
}

void Joint2D::OnDisable() {
  if (world_) world_->RemoveJoint(this);
}

void Joint2D::OnDestroy() {
  if (world_) world_->RemoveJoint(this);
}

// Only marks the joint; nothing is rebuilt inside this call.
void Joint2D::Changed() { dirty_ = true; }

bool FixedJoint2D::Build(physics::JointBuild& build) {
  b2Body* a = build.a;
  b2Body* b = build.b;
  b2WeldJointDef jd;
  jd.bodyA = a;
  jd.bodyB = b;
  jd.localAnchorA.Set(build.localA.x, build.localA.y);
  jd.localAnchorB.Set(build.localB.x, build.localB.y);
  // Takes the present angle between the bodies as the one to hold, so creating the joint does not
  // turn them.
  jd.referenceAngle = b->GetAngle() - a->GetAngle();
  jd.collideConnected = enableCollision;
  // Without a positive frequency the stiffness stays 0, which Box2D treats as a rigid weld.
  if (frequency > 0 && physics::Finite(frequency) && physics::Finite(dampingRatio))
    b2AngularStiffness(jd.stiffness, jd.damping, frequency, dampingRatio, a, b);
  build.joint = build.world->CreateJoint(&jd);
  return build.joint != nullptr;
}

bool DistanceJoint2D::Build(physics::JointBuild& build) {
  b2Body* a = build.a;
  b2Body* b = build.b;
  b2DistanceJointDef jd;
  jd.bodyA = a;
  jd.bodyB = b;
  jd.localAnchorA.Set(build.localA.x, build.localA.y);
  jd.localAnchorB.Set(build.localB.x, build.localB.y);
  jd.collideConnected = enableCollision;
  if (autoConfigureDistance) {
    // Overwrites `distance` with the current gap before it is checked: anchors at (0,0) and (3,4)
    // give 5.
    b2Vec2 d = b->GetWorldPoint(jd.localAnchorB) - a->GetWorldPoint(jd.localAnchorA);
    distance = d.Length();
  }
  if (!physics::Finite(distance) || distance < 0) {
    Log::Error("Physics: '", gameObject()->Path(), "': DistanceJoint2D.distance must be a number of at least 0");
    return false;
  }
  // Box2D keeps a joint length of at least its linear slop.
  float len = std::max(distance, b2_linearSlop);
  jd.length = len;
  jd.maxLength = len;
  // A minimum of 0 makes the joint act like a rope, which may go slack but not stretch; equal
  // limits make it a rod.
  jd.minLength = maxDistanceOnly ? 0.0f : len;
  jd.stiffness = 0;
  jd.damping = 0;
  build.joint = build.world->CreateJoint(&jd);
  return build.joint != nullptr;
}

template <class T>
void JointFields(ComponentFields<T>& f) {
  // Registered for each joint type T through pointers to Joint2D's members.
  f.Field("connectedBody", &Joint2D::connectedBody);
  f.Field("enableCollision", &Joint2D::enableCollision);
  f.Field("anchor", &Joint2D::anchor);
  f.Field("connectedAnchor", &Joint2D::connectedAnchor);
  f.Field("autoConfigureConnectedAnchor", &Joint2D::autoConfigureConnectedAnchor);
}

static RegisterComponent<FixedJoint2D> regFixed("FixedJoint2D", [](auto& f) {
  JointFields(f);
  f.Field("frequency", &FixedJoint2D::frequency);
  f.Field("dampingRatio", &FixedJoint2D::dampingRatio);
});

static RegisterComponent<DistanceJoint2D> regDistance("DistanceJoint2D", [](auto& f) {
  JointFields(f);
  f.Field("distance", &DistanceJoint2D::distance);
  f.Field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly);
  f.Field("autoConfigureDistance", &DistanceJoint2D::autoConfigureDistance);
});

}  // namespace ib
