#pragma once
// Joints between a body and another body (or a fixed point of the world).
// A joint sits on an object with a Rigidbody2D. It is built at the next
// physics step after it is enabled or its fields change, and it is removed
// while disabled or while either body is out of the world.
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Rigidbody2D.h"

class b2Body;
class b2Joint;

namespace ib {

namespace physics {
struct JointBuild;
}

class Joint2D : public Component {
 public:
  ~Joint2D() override;

  /// The other body; null ties the joint to a fixed point of the world. When
  /// the other body is destroyed the joint stays out of the world.
  Ref<Rigidbody2D> connectedBody;
  /// Whether the two joined bodies collide with each other.
  bool enableCollision = false;
  /// Anchor on this body, in the object's local space.
  Vector2 anchor;
  /// Anchor on the connected body in its object's local space (world space without one).
  Vector2 connectedAnchor;
  /// Place `connectedAnchor` where `anchor` is when the joint is built (on by
  /// default; off by default for distance joints, whose anchors stay apart).
  bool autoConfigureConnectedAnchor = true;

  /// The body on this object.
  Rigidbody2D* attachedRigidbody() const { return GetComponent<Rigidbody2D>(); }
  /// True while the joint exists in the world.
  bool inWorld() const { return joint_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Joint2D() = default;
  /// Asks for a rebuild at the next step (after a field change made by a setter).
  void Changed();

 private:
  friend class physics::World;
  /// Makes the engine joint `build` describes; false (logged) when the fields do not allow one.
  virtual bool Build(physics::JointBuild& build) = 0;
  virtual bool FieldsChanged() const = 0;
  virtual void RememberFields() = 0;

  b2Joint* joint_ = nullptr;
  physics::World* world_ = nullptr;
  int worldIndex_ = -1;
  bool dirty_ = true;
  // Last built state.
  Rigidbody2D* builtConnected_ = nullptr;
  b2Body* builtBodyA_ = nullptr;
  b2Body* builtBodyB_ = nullptr;
  bool builtCollision_ = false, builtAuto_ = true;
  Vector2 builtAnchor_, builtConnectedAnchor_;
};

/// Holds the two bodies at their relative pose (a weld). With a frequency
/// above 0 the hold is a spring of that frequency (Hz) and damping ratio.
class FixedJoint2D : public Joint2D {
 public:
  float frequency = 0;
  float dampingRatio = 0;

 private:
  bool Build(physics::JointBuild& build) override;
  bool FieldsChanged() const override { return frequency != builtFrequency_ || dampingRatio != builtDamping_; }
  void RememberFields() override { builtFrequency_ = frequency, builtDamping_ = dampingRatio; }
  float builtFrequency_ = 0, builtDamping_ = 0;
};

/// Keeps the anchors `distance` apart; with `maxDistanceOnly` they may come
/// closer but not part further (a rope). `autoConfigureDistance` takes the
/// distance from the anchors when the joint is built.
class DistanceJoint2D : public Joint2D {
 public:
  DistanceJoint2D() { autoConfigureConnectedAnchor = false; }
  float distance = 1;
  bool maxDistanceOnly = false;
  bool autoConfigureDistance = true;

 private:
  bool Build(physics::JointBuild& build) override;
  bool FieldsChanged() const override {
    return distance != builtDistance_ || maxDistanceOnly != builtMaxOnly_ || autoConfigureDistance != builtAutoDist_;
  }
  void RememberFields() override {
    builtDistance_ = distance, builtMaxOnly_ = maxDistanceOnly, builtAutoDist_ = autoConfigureDistance;
  }
  float builtDistance_ = -1;
  bool builtMaxOnly_ = false, builtAutoDist_ = true;
};

}  // namespace ib
