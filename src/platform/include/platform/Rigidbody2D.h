#pragma once
// 2D rigid bodies, their physics materials and the constant-force component.
// Units: world units (metres), seconds, kilograms; angles in degrees unless a
// name says otherwise. The body and its object's transform follow each other:
// moving the transform (or a parent) teleports the body before the next
// physics step and wakes it, and every step writes the body's pose back into
// the transform.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

class b2Body;
class b2Joint;

namespace ib {

namespace physics {
class World;
/// The local fields (position, z angle, scale) of an object's transform and
/// its parents', bit for bit, as a world pose was last worked out from them:
/// while they read the same, so does the pose.
struct ChainFields {
  static constexpr int kDepth = 5;
  int depth = -1;  // -1: none kept (or a deeper chain)
  uint32_t bits[kDepth][5];
};
}  // namespace physics
class Collider2D;

/// Surface properties shared by colliders (a resource: `*.physmat` files hold
/// `{"friction": 0.4, "bounciness": 0}`). Pairs mix as sqrt(f1 * f2) and
/// max(b1, b2). Values are read when a collider or body is given the material.
struct PhysicsMaterial2D {
  std::string name;
  float friction = 0.4f;
  float bounciness = 0.0f;
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };
/// How a body starts: awake (the default), asleep until something wakes it, or never sleeping.
enum class RigidbodySleepMode2D { NeverSleep, StartAwake, StartAsleep };
/// Continuous detection also against other moving bodies (fast small objects).
/// Every body has it against static colliders. Bodies that together move less
/// than half a drawn line's thickness in a step cannot pass through each other
/// and are left to the step's solve.
enum class CollisionDetectionMode2D { Discrete, Continuous };

/// Bit mask of frozen degrees of freedom.
namespace RigidbodyConstraints2D {
constexpr int None = 0, FreezePositionX = 1, FreezePositionY = 2, FreezeRotation = 4, FreezePosition = 3, FreezeAll = 7;
}

/// A body simulated by the physics world. Colliders on its object and on
/// child objects without a body of their own belong to it.
///
/// Position freezes hold the frozen world coordinate exactly, also against
/// contacts: the body is tied to a static anchor by a joint that leaves only
/// the free axis (and rotation, unless frozen) open (a wheel joint for one
/// axis, a pin for both); after every step the frozen coordinate and its
/// velocity are restored, and a dynamic body pushing into it along a frozen
/// axis is put back out of the overlap and stops there, as against a wall
/// (the joint alone would give way to a much heavier pusher). The free axis
/// and the rotation move as usual, so the boy frozen on x can still fall and
/// turn. Rotation freeze is a fixed rotation. Freezes act on dynamic bodies.
///
/// Mass: from the colliders' area and density unless set (a body without any
/// area weighs 1 kg and does not turn by contacts).
///
/// The public fields take effect at the next physics step; the setters at once.
/// Setting velocity, gravity scale, mass, body type or adding a collider wakes the body.
class Rigidbody2D : public Component {
 public:
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  /// Multiplies the world's gravity for this body.
  float gravityScale = 1.0f;
  /// Linear drag: each step v <- v / (1 + dt * drag).
  float drag = 0.0f;
  float angularDrag = 0.05f;
  /// Material of the body's colliders that have none of their own.
  std::shared_ptr<PhysicsMaterial2D> sharedMaterial;
  RigidbodySleepMode2D sleepMode = RigidbodySleepMode2D::StartAwake;
  CollisionDetectionMode2D collisionDetection = CollisionDetectionMode2D::Discrete;

  void SetBodyType(RigidbodyType2D type);
  void SetGravityScale(float scale);
  void SetDrag(float d);
  void SetAngularDrag(float d);
  void SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> m);
  bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }

  /// Mass in kg: computed from the colliders' area and density unless set here.
  /// A set mass survives adding and removing colliders (inertia scales with it).
  float mass() const;
  void SetMass(float kg);
  /// Back to the mass computed from the colliders.
  void ResetMass();
  bool massSetByCode() const { return massSet_; }
  /// Rotational inertia about the centre of mass (kg m^2).
  float inertia() const;
  /// Centre of mass in world coordinates.
  Vector2 worldCenterOfMass() const;

  /// Linear velocity in world units per second.
  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  /// Angular velocity in degrees per second (counter-clockwise positive).
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  /// Velocity of a world point fixed to the body.
  Vector2 GetPointVelocity(Vector2 worldPoint) const;

  /// RigidbodyConstraints2D bits.
  int constraints() const { return constraints_; }
  void SetConstraints(int mask);
  bool freezeRotation() const { return (constraints_ & RigidbodyConstraints2D::FreezeRotation) != 0; }
  void SetFreezeRotation(bool f);

  /// Force in newtons at the centre of mass (Force acts over the next step;
  /// Impulse changes the velocity at once). Wakes the body.
  void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddRelativeForce(Vector2 localForce, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  /// Torque in newton metres (counter-clockwise positive).
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;
  bool IsAwake() const { return !IsSleeping(); }

  /// A body that is not simulated keeps its pose, takes part in no contact and no query.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool s);

  /// World position of the body's origin (its object's position) and its rotation in degrees.
  Vector2 position() const;
  float rotation() const;
  /// Teleports the body (and its object) at once.
  void SetPosition(Vector2 p);
  void SetRotation(float degrees);
  /// Moves to the point during the next step: kinematic bodies sweep with a
  /// velocity (pushing what is in the way), dynamic ones are placed there.
  void MovePosition(Vector2 p);
  void MoveRotation(float degrees);

  /// The colliders that currently belong to this body (enabled, in the world).
  const std::vector<Collider2D*>& attachedColliders() const { return colliders_; }
  /// True while the body exists in the physics world (its object active, component enabled).
  bool inWorld() const { return body_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class physics::World;
  friend struct RigidbodyFields;

  // Values kept while the body is not in the world, applied when it enters.
  Vector2 pendingVelocity_;
  float pendingAngularVelocity_ = 0;  // radians per second
  bool pendingSleep_ = false;
  int constraints_ = 0;
  bool simulated_ = true;
  bool massSet_ = false;
  float mass_ = 1.0f;

  // World state, owned by physics::World.
  b2Body* body_ = nullptr;
  physics::World* world_ = nullptr;
  int worldIndex_ = -1;
  std::vector<Collider2D*> colliders_;
  bool detaching_ = false;
  bool massDirty_ = false;
  // What was last given to the engine, to notice direct field writes.
  RigidbodyType2D appliedType_ = RigidbodyType2D::Dynamic;
  float appliedGravity_ = 1, appliedDrag_ = 0, appliedAngularDrag_ = 0;
  const PhysicsMaterial2D* appliedMaterial_ = nullptr;
  CollisionDetectionMode2D appliedDetection_ = CollisionDetectionMode2D::Discrete;
  RigidbodySleepMode2D appliedSleepMode_ = RigidbodySleepMode2D::StartAwake;
  float reach_ = 0;        // farthest point of the body's shapes from its centre of mass
  bool fallen_ = false;    // out of the level, below everything (kFallenDepth)
  unsigned hearMask_ = 0;  // callbacks the body's object implements, as of hearVersion_
  unsigned hearVersion_ = 0;
  bool hearKnown_ = false;
  // The object's world pose as last read or written (affine and summed z angle).
  Affine2 pose_;
  float poseAngle_ = 0;
  physics::ChainFields poseFields_;  // what pose_ was read from
  // The body's pose as last written into the transform.
  float writtenX_ = 0, writtenY_ = 0, writtenAngle_ = 0;
  bool badPoseLogged_ = false, badFieldLogged_ = false;
  // Position freeze: the anchor joint and the held coordinates.
  b2Joint* freezeJoint_ = nullptr;
  Vector2 freezeAnchor_;
  int frozenIndex_ = -1;
  // Pending MovePosition / MoveRotation for the next step.
  bool moveTarget_ = false, rotateTarget_ = false, restoreVelocity_ = false;
  Vector2 movePosition_;
  float moveRotation_ = 0;
  Vector2 savedVelocity_;
  float savedAngularVelocity_ = 0;
};

/// Adds a force and a torque to the body on the same object before every
/// physics step while enabled (the boy's run force, balloon lift).
class ConstantForce2D : public Component {
 public:
  /// World-space force in newtons.
  Vector2 force;
  /// Force in the body's own axes, turned with it.
  Vector2 relativeForce;
  /// Torque in newton metres.
  float torque = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class physics::World;
  physics::World* world_ = nullptr;
  int worldIndex_ = -1;
  bool warned_ = false;
};

}  // namespace ib
