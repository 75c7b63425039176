#pragma once
// The 2D physics world and its queries. Include this one header for bodies,
// colliders, joints and queries.
//
// Each physics step (an EngineSystem hook after the physics-step callbacks):
// moved transforms teleport their bodies, constant forces are added, the world
// steps (8 velocity, 3 position iterations), position freezes are restored,
// poses are written back to the transforms, and then the step's events are
// dispatched: trigger callbacks first, then collision callbacks.
//
// Events are per collider pair and go to every component (enabled or not) of
// both colliders' objects and of each collider's body object where that
// differs. Enter arrives in the step the pair starts touching, Stay in every
// later step while it touches and at least one of the two bodies is awake
// (two sleeping bodies, or a sleeping body on a static one, get no Stay until
// woken; their contact stays, so no Exit either), Exit when it stops. Disabling
// or destroying a touching collider (or its body, or its object) delivers the
// Exits at once, to both sides while they still exist. A pair needs a dynamic
// body: kinematic-kinematic and kinematic-static pairs give no events.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/Joints2D.h"
#include "platform/Math.h"
#include "platform/Rigidbody2D.h"

namespace ib {

/// Whether a query reports triggers: as `Physics2D::queriesHitTriggers()` says, always, or never.
enum class QueryTriggers2D { UseGlobal, Collide, Ignore };

/// One ray hit. `distance` is from the ray's origin in world units, `fraction`
/// the share of the cast length; 0 for a collider that contains the origin.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point, normal;
  float distance = 0, fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
  Rigidbody2D* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

/// Scene-wide physics settings and queries on the current engine's world.
/// Queries see the world as of the last physics step (plus colliders and
/// bodies added since); call SyncTransforms() to make them see moved transforms.
/// Layer masks have bit n for layer n.
class Physics2D {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  /// Every layer but layer 2 ("ignore ray cast").
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  /// The first collider on the ray from `origin` along `direction` within
  /// `distance` (a collider containing the origin counts, at distance 0).
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity,
                              int layerMask = DefaultRaycastLayers,
                              QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  /// Every collider on the ray, nearest first; colliders containing the origin first, at distance 0.
  static std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance = kInfinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  /// A collider overlapping the axis-aligned box with corners `a` and `b` (exact shapes, touching counts).
  static Collider2D* OverlapArea(Vector2 a, Vector2 b, int layerMask = DefaultRaycastLayers,
                                 QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  /// Every collider overlapping the box, in the order they entered the world.
  static std::vector<Collider2D*> OverlapAreaAll(Vector2 a, Vector2 b, int layerMask = DefaultRaycastLayers,
                                                 QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  /// A box of `size` centred at `center`, turned by `angle` degrees.
  static Collider2D* OverlapBox(Vector2 center, Vector2 size, float angle, int layerMask = DefaultRaycastLayers,
                                QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  static std::vector<Collider2D*> OverlapBoxAll(Vector2 center, Vector2 size, float angle,
                                                int layerMask = DefaultRaycastLayers,
                                                QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  static Collider2D* OverlapCircle(Vector2 center, float radius, int layerMask = DefaultRaycastLayers,
                                   QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius, int layerMask = DefaultRaycastLayers,
                                                   QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  /// A collider containing the point.
  static Collider2D* OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers,
                                  QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);
  static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = DefaultRaycastLayers,
                                                  QueryTriggers2D triggers = QueryTriggers2D::UseGlobal);

  /// Whether queries report triggers by default (true).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);
  /// Whether ray casts report colliders containing their origin (true).
  static bool queriesStartInColliders();
  static void SetQueriesStartInColliders(bool hit);

  /// World gravity in world units per second squared; (0, -9.81) by default.
  static Vector2 gravity();
  static void SetGravity(Vector2 g);
  /// Colliders on the two layers do not touch each other (no contacts, no events).
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  /// Teleports bodies and static colliders whose transforms moved since the last step.
  static void SyncTransforms();
};

/// The physics world of an engine (one per engine, made by the first body,
/// collider or physics setting, or by `engine.GetOrAddSystem<PhysicsWorld>()`).
class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  /// The current engine's world, made when missing.
  static PhysicsWorld* Get();
  /// The current engine's world, or null.
  static PhysicsWorld* Find();

  int order() const override { return -100; }
  void OnPhysicsStep(float dt) override;
  void OnObjectDestroyed(GameObject* go) override;

  /// Number of steps taken.
  long long stepCount() const;
  int bodyCount() const;
  int colliderCount() const;
  /// Collider pairs touching now (triggers and contacts).
  int touchingPairCount() const;

  physics::World& impl() { return *impl_; }

 private:
  std::unique_ptr<physics::World> impl_;
};

}  // namespace ib
