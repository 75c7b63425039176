#pragma once
// The physics world behind the 2D components: owns the Box2D world, keeps the
// component registries, tracks touching collider pairs and dispatches their
// events outside Box2D's callbacks.
//
// Where the World's sections live:
//   World.cpp           lifetime (making, finding and ending the world)
//   WorldBodies.cpp     bodies: attach and detach, fields, mass, freezes, write-back
//   WorldColliders.cpp  colliders: fixtures, poses, materials, layers, static colliders
//   WorldStep.cpp       the step (pull, moves, step, write-back), joints and forces
//   WorldEvents.cpp     touching pairs and the dispatch of their events
//   Queries.cpp         ray casts and overlap tests
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Overrides.h"
#include "platform/Physics2D.h"

/// Marks a function used only inside the physics library: called directly
/// (not through the library's symbol table), so the compiler may inline it.
#define IB_PHYSICS_LOCAL __attribute__((visibility("hidden")))

namespace ib::physics {

/// The shape of a fixture's child for distance tests: the exact outline,
/// without Box2D's polygon skin.
inline b2DistanceProxy CoreProxy(const b2Fixture* f, int child) {
  b2DistanceProxy p;
  p.Set(f->GetShape(), child);
  if (f->GetType() != b2Shape::e_circle) p.m_radius = 0;
  return p;
}

/// Distance and closest points between shape `a` placed at `xa` and child `child` of fixture `f`.
inline b2DistanceOutput ShapeDistance(const b2DistanceProxy& a, const b2Transform& xa, const b2Fixture* f, int child) {
  b2DistanceInput in;
  in.proxyA = a;
  in.proxyB = CoreProxy(f, child);
  in.transformA = xa;
  in.transformB = f->GetBody()->GetTransform();
  in.useRadii = true;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput o;
  b2Distance(&o, &cache, &in);
  return o;
}

/// Below this distance moved in a step (half the thickness of a drawn line)
/// two shapes cannot pass through each other: the discrete solve sees them
/// overlap and pushes them apart on the right side.
constexpr float kSlowTravel = 0.05f;

/// Farthest point of a body's shapes from its centre of mass.
inline float BodyReach(const b2Body* b) {
  const b2Vec2 c = b->GetLocalCenter();
  float r2 = 0, skin = 0;
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    skin = std::max(skin, s->m_radius);
    if (s->GetType() == b2Shape::e_polygon) {
      auto* p = static_cast<const b2PolygonShape*>(s);
      for (int i = 0; i < p->m_count; ++i) r2 = std::max(r2, b2DistanceSquared(p->m_vertices[i], c));
    } else if (s->GetType() == b2Shape::e_circle) {
      r2 = std::max(r2, b2DistanceSquared(static_cast<const b2CircleShape*>(s)->m_p, c));
    } else if (s->GetType() == b2Shape::e_edge) {
      auto* e = static_cast<const b2EdgeShape*>(s);
      r2 = std::max({r2, b2DistanceSquared(e->m_vertex1, c), b2DistanceSquared(e->m_vertex2, c)});
    } else {
      return 1e9f;  // chains: take them as always fast
    }
  }
  return std::sqrt(r2) + skin;
}

/// Farthest any point of the body moves in a step of `dt` at its present velocities.
inline float StepTravel(const b2Body* b, float reach, float dt) {
  if (b->GetType() == b2_staticBody) return 0;
  return (b->GetLinearVelocity().Length() + std::fabs(b->GetAngularVelocity()) * reach) * dt;
}

/// A touching pair the time-of-impact pass may leave out: after the step's
/// solve its bodies together move less than kSlowTravel.
inline bool SlowPair(const b2Contact* k, float reachA, float reachB, float dt) {
  return StepTravel(k->GetFixtureA()->GetBody(), reachA, dt) + StepTravel(k->GetFixtureB()->GetBody(), reachB, dt) <
         kSlowTravel;
}

/// A dynamic body this far past the farthest static or kinematic shape
/// along gravity, and still going that way, has fallen out of the level:
/// nothing of the level can reach it again, and it is a whole screen height
/// (20 units) below anything a level shows. Two such bodies no longer
/// collide: falling side by side at speed, their shapes' broad-phase boxes
/// (stretched by the motion of a step) overlap piece by piece, and each step
/// Box2D would walk thousands of idle pairs.
constexpr float kFallenDepth = 20;

/// One convex piece of a collider's shape, in body space.
struct Piece {
  enum Kind : uint8_t { Polygon, Circle, Edge } kind = Polygon;
  int count = 0;  // polygon corners (3..8) or 2 for an edge
  b2Vec2 v[b2_maxPolygonVertices];
  float radius = 0;  // circles; v[0] is the centre
};

struct ShapeList {
  std::vector<Piece> pieces;
  std::string error;  // why the collider's data was refused (logged by the world)
  /// Pieces whose numbers are not finite or beyond kMaxCoordinate are refused (false).
  bool AddCircle(b2Vec2 c, float r);
  bool AddEdge(b2Vec2 a, b2Vec2 b);
  /// Adds a convex polygon if Box2D accepts it (no welded corners, some area); false otherwise.
  bool AddPolygon(const b2Vec2* pts, int n);
};

/// Largest coordinate or size a shape piece may have (far beyond any level).
constexpr float kMaxCoordinate = 1e7f;

/// Smallest half extent of a box piece: thinner boxes are widened to it.
constexpr float kMinHalfExtent = b2_linearSlop;

/// World pose of an object computed the same way everywhere, so that a pose
/// read twice without a change compares equal bit for bit.
void ObjectPose(const GameObject* go, Affine2& ltw, float& angleDegrees);
/// The residual linear part of a pose once the object's rotation is taken out
/// (its scale, and any mirroring).
Affine2 ResidualLinear(const Affine2& ltw, float angleDegrees);
bool Finite(float v);
bool Finite(Vector2 v);
bool Finite(const Affine2& m);
/// A pose made of finite numbers; otherwise false, logged once per `logged`
/// flag: `what` ("the body") stays where it was.
bool FinitePose(const Affine2& m, float angleDegrees, const GameObject* go, const char* what, bool& logged);

/// True when the local fields of `go`'s transform chain read as `seen` kept
/// them; otherwise false, with `seen` now holding them. One pass of compares
/// and copies: no trigonometry.
inline bool SameChain(const GameObject* go, ChainFields& seen) {
  bool same = true;
  int d = 0;
  for (const GameObject* g = go; g; g = g->parent(), ++d) {
    if (d == ChainFields::kDepth) {
      seen.depth = -1;
      return false;
    }
    const Transform* t = g->transform();
    const float f[5] = {t->localPosition.x, t->localPosition.y, t->localEulerAngles.z, t->localScale.x,
                        t->localScale.y};
    uint32_t* kept = seen.bits[d];
    if (same && std::memcmp(f, kept, sizeof f) == 0) continue;
    same = false;
    std::memcpy(kept, f, sizeof f);
  }
  same = same && d == seen.depth;
  seen.depth = d;
  return same;
}

/// Poses equal bit for bit (a pose read twice without a change).
inline bool Same(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}
/// Rotation and scale parts equal within float noise.
inline bool SameLinear(const Affine2& x, const Affine2& y) {
  const float eps = 1e-5f;
  return std::fabs(x.a - y.a) <= eps && std::fabs(x.b - y.b) <= eps && std::fabs(x.c - y.c) <= eps &&
         std::fabs(x.d - y.d) <= eps;
}

/// Asks for the cache lines of `size` bytes at `p`, without waiting for them.
/// Always inlined: a call that only asks for memory has no effect the
/// optimiser sees, and it would drop the call.
[[gnu::always_inline]] inline void Prefetch(const void* p, size_t size) {
  const char* c = static_cast<const char*>(p);
  for (size_t o = 0; o < size; o += 64) __builtin_prefetch(c + o);
  __builtin_prefetch(c + size - 1);
}

/// The collider a fixture was made for.
inline Collider2D* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

/// Removes `item` from `list` by moving the last entry into its place; `slot`
/// is the member holding each entry's index.
template <class T, class B>
void SwapRemove(std::vector<T*>& list, T* item, int B::*slot) {
  int index = item->*slot;
  if (index < 0 || index >= static_cast<int>(list.size()) || list[index] != item) {
    item->*slot = -1;
    return;
  }
  list[index] = list.back();
  list[index]->*slot = index;
  list.pop_back();
  item->*slot = -1;
}

/// One Box2D contact of a pair, with what a stay reads of it besides its
/// manifold, so that delivering it does not go through the fixtures.
struct PairContact {
  b2Contact* k = nullptr;
  const b2Shape* shapeA = nullptr;  // the shapes of the contact's fixtures A and B
  const b2Shape* shapeB = nullptr;
  bool flipped = false;  // the contact's fixture A belongs to the pair's b
  bool circleA = false, circleB = false;
  /// A shape's skin: only a circle's can change (polygons and edges keep Box2D's own).
  static float Radius(const b2Shape* s, bool circle) { return circle ? s->m_radius : b2_polygonRadius; }
};

/// A pair's contacts in the order they came. Most pairs have one: it is kept
/// in the pair itself, so that a stay finds it without another load.
class PairContacts {
 public:
  size_t size() const { return n_; }
  const PairContact& operator[](size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  PairContact& operator[](size_t i) { return i == 0 ? first_ : more_[i - 1]; }
  void push_back(const PairContact& e) {
    if (n_ == 0)
      first_ = e;
    else
      more_.push_back(e);
    ++n_;
  }
  /// Takes entry `i` out, the last one taking its place.
  void SwapRemove(size_t i) {
    (*this)[i] = (*this)[n_ - 1];
    if (n_ > 1) more_.pop_back();
    --n_;
  }
  void clear() {
    n_ = 0;
    more_.clear();
  }
  /// The entries after the first, contiguous.
  const std::vector<PairContact>& more() const { return more_; }

 private:
  PairContact first_;
  std::vector<PairContact> more_;
  size_t n_ = 0;
};

/// A touching (or just untouched) collider pair. The fields the stay pass
/// reads for every pair come first, in one cache line.
struct Pair {
  bool alive = false;
  bool entered = false;  // the enter callback was delivered
  bool trigger = false;
  int touching = 0;
  long long enterStep = 0;
  int hearA = -1, hearB = -1;  // the colliders' notes in the world's table
  b2Body* bodyA = nullptr;
  b2Body* bodyB = nullptr;
  Collider2D* a = nullptr;  // lower serial
  Collider2D* b = nullptr;
  Rigidbody2D* rbA = nullptr;  // the colliders' bodies when the pair began
  Rigidbody2D* rbB = nullptr;
  // The receivers' objects, looked up once: the colliders' own and their
  // bodies' (null without a body), so that a stay reads no collider.
  GameObject* objA = nullptr;
  GameObject* objB = nullptr;
  GameObject* bodyObjA = nullptr;
  GameObject* bodyObjB = nullptr;
  uint64_t key = 0;
  unsigned serial = 0;
  Vector2 enterRelative;  // b's velocity minus a's when the pair began
  PairContacts contacts;
};

class World final : public b2ContactListener, public b2ContactFilter, public b2DestructionListener {
 public:
  World();
  ~World() override;
  /// The current engine's world (made when `create`), or null.
  static World* Current(bool create);

  // Components enter and leave the world through these.
  void AttachBody(Rigidbody2D* rb);
  void DetachBody(Rigidbody2D* rb);
  void AttachCollider(Collider2D* c);
  void DetachCollider(Collider2D* c);
  /// Rebuilds a collider's shape after a field change (in place when the piece count is unchanged).
  void RebuildCollider(Collider2D* c);
  /// Applies a collider's changed fields (shape, trigger, density, material, layer).
  void RefreshCollider(Collider2D* c);
  /// Drops a component that is going away without having been disabled (no callbacks).
  void Forget(Collider2D* c);
  void Forget(Rigidbody2D* rb);
  void AddForce(ConstantForce2D* f);
  void RemoveForce(ConstantForce2D* f);
  void AddJoint(Joint2D* j);
  void RemoveJoint(Joint2D* j);
  void DestroyJoint(Joint2D* j);

  // Body operations used by Rigidbody2D's setters.
  void ApplyBodyFields(Rigidbody2D* rb);
  void ApplyConstraints(Rigidbody2D* rb);
  void ApplyMaterial(Rigidbody2D* rb);
  void ApplySimulated(Rigidbody2D* rb);
  void ResolveMass(Rigidbody2D* rb);
  void Teleport(Rigidbody2D* rb, Vector2 p, float angleDegrees);
  /// MovePosition / MoveRotation: the body reaches its target during the next step.
  void QueueMove(Rigidbody2D* rb);
  void WriteBack(Rigidbody2D* rb);
  /// Refreshes friction and bounciness of a collider's fixtures.
  void ApplyMaterial(Collider2D* c);

  void Step(float dt);
  /// Teleports bodies and static colliders whose transforms moved.
  void PullTransforms(bool allColliders);
  void ObjectDestroyed(GameObject* go);

  // Queries (Queries.cpp).
  bool HitsTriggers(QueryTriggers2D q) const;
  void RaycastAll(Vector2 origin, Vector2 dir, float distance, int mask, QueryTriggers2D q, bool firstOnly,
                  std::vector<RaycastHit2D>& out);
  /// The first hit only, without building lists (the painter's assist search casts thousands a frame).
  RaycastHit2D RaycastFirst(Vector2 origin, Vector2 dir, float distance, int mask, QueryTriggers2D q);
  void OverlapShape(const b2Vec2* pts, int count, float radius, int mask, QueryTriggers2D q, bool firstOnly,
                    std::vector<Collider2D*>& out);
  void OverlapPoint(Vector2 p, int mask, QueryTriggers2D q, bool firstOnly, std::vector<Collider2D*>& out);
  /// The fixture's collider is on a layer of `mask` and, unless `triggers`, not a trigger.
  bool Accepts(const b2Fixture* f, int mask, bool triggers) const;
  static unsigned SerialOf(const Collider2D* c) { return c->serial_; }

  // Settings.
  b2World& b2() { return world_; }
  b2Body* ground() { return ground_; }
  bool ignore[32][32] = {};
  bool queriesHitTriggers = true;
  bool queriesStartInColliders = true;
  void RefilterLayers();

  // Pairs.
  const Pair* FindPair(const Collider2D* a, const Collider2D* b) const;
  int touchingPairs() const;
  long long steps() const { return step_; }
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  int colliderCount() const { return colliders_; }
  /// The contact points of a pair's contacts, seen from side a or b (ContactPoints2D's first look).
  void FillContacts(const Pair* p, bool sideA, std::vector<ContactPoint2D>& out) const;

  /// Runs the queued immediate exits once the outermost world operation ends.
  struct Scope {
    explicit Scope(World* w) : w_(w) {
      ++w_->opDepth_;
      ++w_->version_;
      // A callback is changing the world: contact points not yet looked at
      // are worked out first, as they were when the event began.
      if (!w_->deliveries_.empty()) w_->FillPendingContacts();
    }
    ~Scope();
    World* w_;
  };

 private:
  // b2ContactListener, b2ContactFilter, b2DestructionListener.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override {}

  Rigidbody2D* OwnerBody(const Collider2D* c) const;
  void CollectColliders(Rigidbody2D* rb);
  bool BuildFixtures(Collider2D* c, b2Body* body, const Affine2& toBody);
  void DestroyFixtures(Collider2D* c);
  /// Takes an attached collider out: its fixtures, its place on its body or its static body.
  void Unlink(Collider2D* c, bool wakeBody);
  Affine2 ColliderToBody(const Collider2D* c) const;
  void RememberColliderPose(Collider2D* c);
  IB_PHYSICS_LOCAL bool ColliderMoved(const Collider2D* c) const;
  IB_PHYSICS_LOCAL void SyncBody(Rigidbody2D* rb, bool allColliders);
  // The check of every collider's fields reads a few scattered cache lines of
  // each collider, its object and its note; the world keeps their addresses
  // in the check's order and asks for them some colliders ahead, so that they
  // arrive while the check works on others. Only hints: a stale entry costs
  // a wasted load, nothing more.
  struct Watch {
    const void* collider;
    const void* object;
    const void* note;
  };
  void RebuildWatch();
  [[gnu::always_inline]] void PrefetchWatch(size_t index) const;
  IB_PHYSICS_LOCAL void SyncStatic(Collider2D* c);
  IB_PHYSICS_LOCAL bool SyncColliderFields(Collider2D* c);
  IB_PHYSICS_LOCAL void SyncBodyColliders(Rigidbody2D* rb);
  void SyncJoint(Joint2D* j);
  bool BuildJoint(Joint2D* j);
  void MarkMassDirty(Rigidbody2D* rb);
  void ResolveMassData(Rigidbody2D* rb);
  /// Continuous detection for this step: bullets only while fast.
  void PrepareContinuous(float dt);
  /// Marks the bodies that have fallen out of the level (see kFallenDepth).
  void MarkFallen();
  // How far along gravity the static colliders reach, kept until one of them
  // is built, moved or taken out, or gravity turns.
  struct StaticReach {
    bool stale = true;
    bool any = false;
    float far = 0;
    b2Vec2 down = b2Vec2_zero;
  } staticReach_;
  /// Both fixtures' bodies have fallen out of the level.
  static bool BothFallen(b2Fixture* a, b2Fixture* b);
  void ApplyForces();
  void RestoreFreezes();
  void StopPushers(Rigidbody2D* rb, int frozenAxes);
  void PrepareMoves(float dt);
  void FinishMoves();

  // Pairs and events.
  enum EventKind : uint8_t { Enter, Stay, Exit };
  struct Event {
    uint64_t key;
    unsigned serial;
    EventKind kind;
  };
  IB_PHYSICS_LOCAL Pair* Lookup(uint64_t key);
  Pair* GetOrMakePair(Collider2D* a, Collider2D* b, b2Fixture* fa, b2Fixture* fb);
  void RemovePair(Pair* p);
  void FlushImmediate();
  IB_PHYSICS_LOCAL void DispatchStep();
  IB_PHYSICS_LOCAL void DeliverQueued(const Event& e);
  // One event on its way to the receivers' components; resumable, so that a
  // callback that ends the pair can let the rest hear the event first.
  struct Delivery {
    Pair* p = nullptr;
    unsigned serial = 0;
    EventKind kind = Enter;
    bool trigger = false, flipped = false, done = false;
    // Set whole by Deliver (left out of the zeroing: one is made per stay).
    bool skip[4];  // receivers known to implement nothing for this event
    GameObject* targets[4];
    Collider2D* others[4];
    Collision2D* col = nullptr;
    Callback callback = kTriggerEnter;
    int target = 0;
    size_t component = 0;
  };
  IB_PHYSICS_LOCAL void Deliver(Pair* p, EventKind kind);
  /// Bits of the physics callbacks (Callback) that the components of an object implement.
  static unsigned ObjectHears(const GameObject* go);
  /// The same for a collider's receivers (its object and its body's), looked
  /// at once per step and worked out again only when their components change.
  struct Hears {
    long long step = -1;
    unsigned ownVersion = 0;
    bool known = false;
    uint16_t own = 0, body = 0;
  };
  IB_PHYSICS_LOCAL const Hears& HearMask(Collider2D* c);
  IB_PHYSICS_LOCAL void Run(Delivery& d);
  void FinishDeliveriesOf(const Pair* p);
  IB_PHYSICS_LOCAL void FillCollision(Pair* p, bool sideA, EventKind kind, Collision2D& out);
  void FillPendingContacts();
  bool Gone(GameObject* const* watch, int n) const;

  b2World world_;
  b2Body* ground_ = nullptr;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> statics_;
  std::vector<ChainFields> staticFields_;  // by static: what its builtPose_ was read from
  std::vector<ConstantForce2D*> forces_;
  std::vector<Joint2D*> joints_;
  std::vector<Rigidbody2D*> frozen_;
  std::vector<Rigidbody2D*> moving_;
  std::vector<b2Contact*> slowContacts_;  // left out of this step's time-of-impact pass
  std::vector<Watch> watch_;              // bodies' colliders in the check's order
  std::vector<size_t> watchStart_;        // each body's first entry, by body index
  bool watchStale_ = true;
  float stepDt_ = 0;
  int colliders_ = 0;
  unsigned nextSerial_ = 1;
  long long step_ = 0;
  bool inStep_ = false;
  int opDepth_ = 0;
  unsigned long long version_ = 0;  // changes whenever shapes may have moved, for the query cache
  // The last "which collider holds this point" answer of a ray cast.
  struct InsideCache {
    unsigned long long version = ~0ull;
    Vector2 point;
    int mask = 0;
    bool triggers = false;
    Collider2D* collider = nullptr;
  } inside_;
  int dispatchDepth_ = 0;

  std::vector<Pair> pairs_;
  int triggerPairs_ = 0;      // alive trigger pairs
  std::vector<Hears> hears_;  // by Collider2D::hearSlot_, kept together for the stay pass
  std::vector<int> freeHears_, pendingHears_;
  void ReleaseHears(Collider2D* c);
  std::vector<uint32_t> freePairs_;
  std::unordered_map<uint64_t, uint32_t> pairIndex_;
  unsigned nextPairSerial_ = 1;
  std::vector<Event> triggerEvents_, collisionEvents_, immediate_;
  bool flushing_ = false;
  std::vector<GameObject*> destroyedDuringDispatch_;
  std::vector<std::unique_ptr<Collision2D>> collisionPool_;
  std::vector<Delivery*> deliveries_;
};

[[gnu::always_inline]] inline void World::PrefetchWatch(size_t index) const {
  if (index + 32 < watch_.size()) {
    // The fields the check reads: the base's first ones and the shape's.
    auto* c = static_cast<const Collider2D*>(watch_[index + 32].collider);
    Prefetch(c, reinterpret_cast<const char*>(&c->builtLocalScale_ + 1) - reinterpret_cast<const char*>(c));
    Prefetch(reinterpret_cast<const char*>(c) + sizeof(Collider2D), 16);
  }
  if (index + 16 < watch_.size()) {
    const Watch& w = watch_[index + 16];
    Prefetch(w.object, 136);
    if (w.note) Prefetch(w.note, sizeof(Hears));
  }
}

}  // namespace ib::physics
