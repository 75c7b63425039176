// The physics world. Sections: lifetime; bodies; colliders; joints and
// forces; the step; pairs and events.
#include "World.h"

#include <algorithm>
#include <cmath>

#include "JointBuild.h"
#include "Overrides.h"
#include "platform/Log.h"

namespace ib::physics {
namespace {

const PhysicsMaterial2D& DefaultMaterial() {
  static const PhysicsMaterial2D m{"Default", 0.4f, 0.0f};
  return m;
}

bool Same(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

bool SameLinear(const Affine2& x, const Affine2& y) {
  const float eps = 1e-5f;
  return std::fabs(x.a - y.a) <= eps && std::fabs(x.b - y.b) <= eps && std::fabs(x.c - y.c) <= eps &&
         std::fabs(x.d - y.d) <= eps;
}

Affine2 LocalTRS(const GameObject* go) {
  const Transform* t = go->transform();
  return Affine2::TRS({t->localPosition.x, t->localPosition.y}, t->localEulerAngles.z,
                      {t->localScale.x, t->localScale.y});
}

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic:
      return b2_dynamicBody;
    case RigidbodyType2D::Kinematic:
      return b2_kinematicBody;
    case RigidbodyType2D::Static:
      break;
  }
  return b2_staticBody;
}

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

uint64_t PairKey(unsigned a, unsigned b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

// Removes `item` from `list` by moving the last entry into its place; `slot`
// is the member holding each entry's index.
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

int ClampLayer(const GameObject* go) {
  int l = go->layer;
  return l < 0 || l > 31 ? 0 : l;
}

}  // namespace

// ---- lifetime --------------------------------------------------------------

namespace {
// The world last found for an engine; queries ask for it thousands of times a frame.
Engine* gCachedEngine = nullptr;
World* gCachedWorld = nullptr;
}  // namespace

World::World() : world_(b2Vec2(0.0f, -9.81f)) {
  world_.SetContactListener(this);
  world_.SetContactFilter(this);
  world_.SetDestructionListener(this);
  world_.SetAllowSleeping(true);
  b2BodyDef bd;
  ground_ = world_.CreateBody(&bd);
}

World::~World() {
  // Components outliving the world (never in a finished scene) forget their handles.
  for (Rigidbody2D* rb : bodies_) {
    for (Collider2D* c : rb->colliders_) {
      c->fixtures_.clear();
      c->attached_ = false;
      c->attachedBody_ = nullptr;
      c->world_ = nullptr;
    }
    rb->colliders_.clear();
    rb->body_ = nullptr;
    rb->freezeJoint_ = nullptr;
    rb->world_ = nullptr;
  }
  for (Collider2D* c : statics_) {
    c->fixtures_.clear();
    c->staticBody_ = nullptr;
    c->attached_ = false;
    c->world_ = nullptr;
  }
  for (ConstantForce2D* f : forces_) f->world_ = nullptr;
  for (Joint2D* j : joints_) {
    j->joint_ = nullptr;
    j->world_ = nullptr;
  }
  world_.SetContactListener(nullptr);
  world_.SetDestructionListener(nullptr);
  if (gCachedWorld == this) gCachedEngine = nullptr, gCachedWorld = nullptr;
}

World* World::Current(bool create) {
  Engine* e = Engine::Current();
  if (e && e == gCachedEngine) return gCachedWorld;
  PhysicsWorld* pw = create ? PhysicsWorld::Get() : PhysicsWorld::Find();
  if (!pw) return nullptr;
  gCachedEngine = e;
  gCachedWorld = &pw->impl();
  return gCachedWorld;
}

World::Scope::~Scope() {
  if (--w_->opDepth_ == 0 && !w_->inStep_) w_->FlushImmediate();
}

// ---- bodies ----------------------------------------------------------------

Rigidbody2D* World::OwnerBody(const Collider2D* c) const {
  for (const GameObject* g = c->gameObject(); g; g = g->parent()) {
    for (auto& comp : g->components()) {
      auto* rb = dynamic_cast<Rigidbody2D*>(comp.get());
      if (rb && rb->enabled() && !rb->detaching_ && rb->gameObject()->activeInHierarchy()) return rb;
    }
  }
  return nullptr;
}

void World::AttachBody(Rigidbody2D* rb) {
  Scope scope(this);
  if (rb->body_) return;
  GameObject* go = rb->gameObject();
  Affine2 m;
  float angle;
  ObjectPose(go, m, angle);
  if (!Finite(m) || !Finite(angle)) {
    Log::Error("Physics: '", go->Path(), "': the transform is not a finite number; the body starts at the origin");
    m = Affine2{};
    angle = 0;
  }
  b2BodyDef bd;
  bd.type = ToB2(rb->bodyType);
  bd.position.Set(m.tx, m.ty);
  bd.angle = angle * kDeg2Rad;
  bd.linearVelocity.Set(rb->pendingVelocity_.x, rb->pendingVelocity_.y);
  bd.angularVelocity = rb->pendingAngularVelocity_;
  bd.linearDamping = Finite(rb->drag) && rb->drag >= 0 ? rb->drag : 0.0f;
  bd.angularDamping = Finite(rb->angularDrag) && rb->angularDrag >= 0 ? rb->angularDrag : 0.05f;
  bd.gravityScale = Finite(rb->gravityScale) ? rb->gravityScale : 1.0f;
  bd.allowSleep = rb->sleepMode != RigidbodySleepMode2D::NeverSleep;
  bd.awake = !(rb->pendingSleep_ || rb->sleepMode == RigidbodySleepMode2D::StartAsleep);
  bd.bullet = rb->collisionDetection == CollisionDetectionMode2D::Continuous;
  bd.enabled = rb->simulated_;
  bd.fixedRotation = bd.type == b2_dynamicBody && (rb->constraints_ & RigidbodyConstraints2D::FreezeRotation);
  bd.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  b2Body* b = world_.CreateBody(&bd);
  rb->body_ = b;
  rb->world_ = this;
  rb->worldIndex_ = static_cast<int>(bodies_.size());
  bodies_.push_back(rb);
  rb->pose_ = m;
  rb->poseAngle_ = angle;
  rb->writtenX_ = b->GetPosition().x;
  rb->writtenY_ = b->GetPosition().y;
  rb->writtenAngle_ = b->GetAngle();
  rb->appliedType_ = rb->bodyType;
  rb->appliedGravity_ = rb->gravityScale;
  rb->appliedDrag_ = rb->drag;
  rb->appliedAngularDrag_ = rb->angularDrag;
  rb->appliedMaterial_ = rb->sharedMaterial.get();
  rb->appliedDetection_ = rb->collisionDetection;
  rb->appliedSleepMode_ = rb->sleepMode;
  rb->pendingSleep_ = false;
  CollectColliders(rb);
  MarkMassDirty(rb);
  ResolveMass(rb);
  ApplyConstraints(rb);
}

void World::CollectColliders(Rigidbody2D* rb) {
  for (Collider2D* c : rb->gameObject()->GetComponentsInChildren<Collider2D>()) {
    if (!c->isActiveAndEnabled() || OwnerBody(c) != rb) continue;
    if (c->attached_) {
      if (c->attachedBody_ == rb) continue;
      DetachCollider(c);
    }
    AttachCollider(c);
  }
}

void World::DetachBody(Rigidbody2D* rb) {
  Scope scope(this);
  b2Body* b = rb->body_;
  if (!b) return;
  rb->detaching_ = true;
  std::vector<Collider2D*> cols = rb->colliders_;
  for (Collider2D* c : cols) {
    c->fixtures_.clear();  // destroyed with the body
    c->attached_ = false;
    c->attachedBody_ = nullptr;
    c->worldIndex_ = -1;
    --colliders_;
    pendingHears_.push_back(c->hearSlot_);  // freed once the body's contacts have ended
    c->hearSlot_ = -1;
  }
  rb->colliders_.clear();
  if (rb->freezeJoint_) {
    world_.DestroyJoint(rb->freezeJoint_);
    rb->freezeJoint_ = nullptr;
  }
  SwapRemove(frozen_, rb, &Rigidbody2D::frozenIndex_);
  moving_.erase(std::remove(moving_.begin(), moving_.end(), rb), moving_.end());
  rb->moveTarget_ = rb->rotateTarget_ = rb->restoreVelocity_ = false;
  // Kept for when the body comes back.
  rb->pendingVelocity_ = {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
  rb->pendingAngularVelocity_ = b->GetAngularVelocity();
  rb->pendingSleep_ = !b->IsAwake() && b->GetType() != b2_staticBody;
  if (!rb->massSet_ && b->GetType() == b2_dynamicBody) rb->mass_ = b->GetMass();
  world_.DestroyBody(b);
  rb->body_ = nullptr;
  SwapRemove(bodies_, rb, &Rigidbody2D::worldIndex_);
  freeHears_.insert(freeHears_.end(), pendingHears_.begin(), pendingHears_.end());
  pendingHears_.clear();
  // The colliders go to the next body up, or become static, unless their object is going away too.
  if (rb->gameObject()->activeInHierarchy())
    for (Collider2D* c : cols)
      if (c->isActiveAndEnabled()) AttachCollider(c);
  rb->detaching_ = false;
}

void World::MarkMassDirty(Rigidbody2D* rb) { rb->massDirty_ = true; }

void World::ResolveMass(Rigidbody2D* rb) {
  b2Body* b = rb->body_;
  if (!b || !rb->massDirty_) return;
  rb->massDirty_ = false;
  if (b->GetType() != b2_dynamicBody) return;
  // Worked out here, in double and about each piece's own centre, rather
  // than by Box2D: its fixtures carry no density, because its own sum (about
  // the body's origin, in float) fails on shapes far from that origin.
  double m = 0, sx = 0, sy = 0, io = 0;
  for (const Collider2D* c : rb->colliders_) {
    double d = c->builtDensity_;
    if (!(d > 0)) continue;
    for (const b2Fixture* f : c->fixtures_) {
      const b2Shape* shape = f->GetShape();
      double pm, pi;
      b2Vec2 pc;
      if (shape->GetType() == b2Shape::e_polygon) {
        b2PolygonShape local = *static_cast<const b2PolygonShape*>(shape);
        pc = local.m_centroid;
        for (int i = 0; i < local.m_count; ++i) local.m_vertices[i] -= pc;
        local.m_centroid.SetZero();
        b2MassData md;
        local.ComputeMass(&md, 1.0f);
        pm = md.mass * d;
        pi = md.I * d;
      } else if (shape->GetType() == b2Shape::e_circle) {
        auto* circle = static_cast<const b2CircleShape*>(shape);
        pc = circle->m_p;
        double r2 = static_cast<double>(circle->m_radius) * circle->m_radius;
        pm = d * b2_pi * r2;
        pi = pm * 0.5 * r2;
      } else {
        continue;  // edges have no area
      }
      m += pm;
      sx += pm * pc.x;
      sy += pm * pc.y;
      io += pi + pm * (static_cast<double>(pc.x) * pc.x + static_cast<double>(pc.y) * pc.y);
    }
  }
  b2MassData md;
  if (!(m > 0)) {
    // No shape with area (a stroke of one point): 1 kg, or the set mass, that does not turn.
    md.mass = rb->massSet_ ? rb->mass_ : 1.0f;
    md.center.SetZero();
    md.I = 0;
    b->SetMassData(&md);
    if (!rb->massSet_) rb->mass_ = md.mass;
    return;
  }
  double cx = sx / m, cy = sy / m;
  double ic = io - m * (cx * cx + cy * cy);  // about the centre of mass
  double m1 = m;
  if (rb->massSet_) {
    m1 = rb->mass_;
    ic *= m1 / m;
  } else {
    rb->mass_ = static_cast<float>(m);
  }
  md.mass = static_cast<float>(m1);
  md.center.Set(static_cast<float>(cx), static_cast<float>(cy));
  md.I = 0;
  if (ic > 0 && !b->IsFixedRotation()) {
    // Box2D takes the inertia about the origin and takes the centre's share off again in float.
    float cc = b2Dot(md.center, md.center);
    float I = static_cast<float>(ic) + md.mass * cc;
    if (I - md.mass * cc > 0) md.I = I;
  }
  b->SetMassData(&md);
}

void World::ApplyBodyFields(Rigidbody2D* rb) {
  b2Body* b = rb->body_;
  if (!b) return;
  auto bad = [&](const char* field) {
    if (!rb->badFieldLogged_)
      Log::Error("Physics: '", rb->gameObject()->Path(), "': Rigidbody2D.", field,
                 " is not a valid number; the previous value stays");
    rb->badFieldLogged_ = true;
  };
  if (rb->bodyType != rb->appliedType_) {
    rb->appliedType_ = rb->bodyType;
    b->SetType(ToB2(rb->bodyType));
    MarkMassDirty(rb);
    ResolveMass(rb);
    ApplyConstraints(rb);
    if (rb->bodyType != RigidbodyType2D::Static) b->SetAwake(true);
  }
  if (rb->gravityScale != rb->appliedGravity_) {
    if (Finite(rb->gravityScale)) {
      rb->appliedGravity_ = rb->gravityScale;
      b->SetGravityScale(rb->gravityScale);
      if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
    } else {
      bad("gravityScale");
    }
  }
  if (rb->drag != rb->appliedDrag_) {
    if (Finite(rb->drag) && rb->drag >= 0) {
      rb->appliedDrag_ = rb->drag;
      b->SetLinearDamping(rb->drag);
    } else {
      bad("drag");
    }
  }
  if (rb->angularDrag != rb->appliedAngularDrag_) {
    if (Finite(rb->angularDrag) && rb->angularDrag >= 0) {
      rb->appliedAngularDrag_ = rb->angularDrag;
      b->SetAngularDamping(rb->angularDrag);
    } else {
      bad("angularDrag");
    }
  }
  if (rb->sleepMode != rb->appliedSleepMode_) {
    rb->appliedSleepMode_ = rb->sleepMode;
    b->SetSleepingAllowed(rb->sleepMode != RigidbodySleepMode2D::NeverSleep);
  }
  if (rb->collisionDetection != rb->appliedDetection_) {
    rb->appliedDetection_ = rb->collisionDetection;
    b->SetBullet(rb->collisionDetection == CollisionDetectionMode2D::Continuous);
  }
  if (rb->sharedMaterial.get() != rb->appliedMaterial_) ApplyMaterial(rb);
}

void World::ApplyMaterial(Rigidbody2D* rb) {
  rb->appliedMaterial_ = rb->sharedMaterial.get();
  for (Collider2D* c : rb->colliders_)
    if (!c->sharedMaterial) ApplyMaterial(c);
}

void World::ApplySimulated(Rigidbody2D* rb) {
  Scope scope(this);
  if (rb->body_ && rb->body_->IsEnabled() != rb->simulated_) rb->body_->SetEnabled(rb->simulated_);
}

void World::ApplyConstraints(Rigidbody2D* rb) {
  b2Body* b = rb->body_;
  if (!b) return;
  if (rb->freezeJoint_) {
    world_.DestroyJoint(rb->freezeJoint_);
    rb->freezeJoint_ = nullptr;
  }
  bool dynamic = b->GetType() == b2_dynamicBody;
  bool fixRotation = dynamic && (rb->constraints_ & RigidbodyConstraints2D::FreezeRotation);
  if (b->IsFixedRotation() != fixRotation) {
    b->SetFixedRotation(fixRotation);  // resets the mass data
    MarkMassDirty(rb);
    ResolveMass(rb);
  }
  int pos = dynamic ? rb->constraints_ & RigidbodyConstraints2D::FreezePosition : 0;
  if (!pos) {
    SwapRemove(frozen_, rb, &Rigidbody2D::frozenIndex_);
    return;
  }
  // A joint to a static anchor leaves only the free axis open, so that
  // contacts cannot push the body along the frozen one.
  b2Vec2 p = b->GetPosition();
  rb->freezeAnchor_ = {p.x, p.y};
  const uintptr_t tag = reinterpret_cast<uintptr_t>(rb) | 1u;
  if (pos == RigidbodyConstraints2D::FreezePosition) {
    b2RevoluteJointDef jd;
    jd.bodyA = ground_;
    jd.bodyB = b;
    jd.localAnchorA = p;
    jd.localAnchorB.SetZero();
    jd.userData.pointer = tag;
    rb->freezeJoint_ = world_.CreateJoint(&jd);
  } else {
    b2WheelJointDef jd;
    jd.bodyA = ground_;
    jd.bodyB = b;
    jd.localAnchorA = p;
    jd.localAnchorB.SetZero();
    jd.localAxisA = pos == RigidbodyConstraints2D::FreezePositionX ? b2Vec2(0, 1) : b2Vec2(1, 0);
    jd.stiffness = 0;
    jd.damping = 0;
    jd.userData.pointer = tag;
    rb->freezeJoint_ = world_.CreateJoint(&jd);
  }
  b2Vec2 v = b->GetLinearVelocity();
  if (pos & RigidbodyConstraints2D::FreezePositionX) v.x = 0;
  if (pos & RigidbodyConstraints2D::FreezePositionY) v.y = 0;
  if (v.x != b->GetLinearVelocity().x || v.y != b->GetLinearVelocity().y) b->SetLinearVelocity(v);
  if (rb->frozenIndex_ < 0) {
    rb->frozenIndex_ = static_cast<int>(frozen_.size());
    frozen_.push_back(rb);
  }
}

void World::RestoreFreezes() {
  for (Rigidbody2D* rb : frozen_) {
    b2Body* b = rb->body_;
    if (!b || !b->IsEnabled()) continue;
    int pos = rb->constraints_ & RigidbodyConstraints2D::FreezePosition;
    b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    bool moved = false, slowed = false;
    if (pos & RigidbodyConstraints2D::FreezePositionX) {
      moved |= p.x != rb->freezeAnchor_.x;
      slowed |= v.x != 0;
      p.x = rb->freezeAnchor_.x;
      v.x = 0;
    }
    if (pos & RigidbodyConstraints2D::FreezePositionY) {
      moved |= p.y != rb->freezeAnchor_.y;
      slowed |= v.y != 0;
      p.y = rb->freezeAnchor_.y;
      v.y = 0;
    }
    if (moved) b->SetTransform(p, b->GetAngle());
    if (slowed) b->SetLinearVelocity(v);
    StopPushers(rb, pos);
  }
}

void World::StopPushers(Rigidbody2D* rb, int frozen) {
  // The solver meets the anchor joint and a contact one after the other, so
  // a much heavier body pushing along a frozen axis sinks in and is only
  // slowly turned back. Treat the frozen axis as immovable for such contacts:
  // the pusher is put back out of the overlap and stops moving into it.
  b2Body* b = rb->body_;
  for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
    b2Contact* k = e->contact;
    b2Body* o = e->other;
    if (!k->IsTouching() || !k->IsEnabled() || k->GetFixtureA()->IsSensor() || k->GetFixtureB()->IsSensor() ||
        o->GetType() != b2_dynamicBody || !o->IsAwake())
      continue;
    auto* orb = reinterpret_cast<Rigidbody2D*>(o->GetUserData().pointer);
    if (orb && orb->frozenIndex_ >= 0) continue;
    b2WorldManifold wm;
    k->GetWorldManifold(&wm);
    b2Vec2 n = k->GetFixtureA()->GetBody() == b ? wm.normal : -wm.normal;  // towards the pusher
    float along = ((frozen & RigidbodyConstraints2D::FreezePositionX) ? n.x * n.x : 0.0f) +
                  ((frozen & RigidbodyConstraints2D::FreezePositionY) ? n.y * n.y : 0.0f);
    if (along < 0.25f) continue;  // a touch along the free axis: the solver's own business
    float depth = 0;
    b2Manifold* m = k->GetManifold();
    for (int i = 0; i < m->pointCount; ++i) {
      depth = std::max(depth, -wm.separations[i] - b2_linearSlop);
      // The impulse kept for the next step would kick the pusher back once the joint has taken it.
      m->points[i].normalImpulse = 0;
      m->points[i].tangentImpulse = 0;
    }
    if (depth > 0) o->SetTransform(o->GetPosition() + depth * n, o->GetAngle());
    float closing = b2Dot(o->GetLinearVelocity() - b->GetLinearVelocity(), n);
    if (closing < 0) o->SetLinearVelocity(o->GetLinearVelocity() - closing * n);
  }
}

void World::Teleport(Rigidbody2D* rb, Vector2 p, float angleDegrees) {
  b2Body* b = rb->body_;
  if (!b) return;
  b->SetTransform(b2Vec2(p.x, p.y), angleDegrees * kDeg2Rad);
  if (b->GetType() != b2_staticBody) b->SetAwake(true);
  if (rb->frozenIndex_ >= 0) ApplyConstraints(rb);
}

void World::WriteBack(Rigidbody2D* rb) {
  b2Body* b = rb->body_;
  GameObject* go = rb->gameObject();
  Transform* t = go->transform();
  b2Vec2 p = b->GetPosition();
  float a = b->GetAngle();
  float deg = a * kRad2Deg;
  if (GameObject* parent = go->parent()) {
    Affine2 pm;
    float pang;
    ObjectPose(parent, pm, pang);
    Vector2 l = pm.Inverse().Apply({p.x, p.y});
    t->localPosition.x = l.x;
    t->localPosition.y = l.y;
    t->localEulerAngles.z = deg - pang;
  } else {
    t->localPosition.x = p.x;
    t->localPosition.y = p.y;
    t->localEulerAngles.z = deg;
  }
  ObjectPose(go, rb->pose_, rb->poseAngle_);
  rb->writtenX_ = p.x;
  rb->writtenY_ = p.y;
  rb->writtenAngle_ = a;
}

void World::SyncBody(Rigidbody2D* rb, bool allColliders) {
  b2Body* b = rb->body_;
  ApplyBodyFields(rb);
  GameObject* go = rb->gameObject();
  Affine2 m;
  float angle;
  ObjectPose(go, m, angle);
  if (!Same(m, rb->pose_) || angle != rb->poseAngle_) {
    if (!Finite(m) || !Finite(angle)) {
      if (!rb->badPoseLogged_)
        Log::Error("Physics: '", go->Path(), "': the transform is not a finite number; the body stays where it was");
      rb->badPoseLogged_ = true;
    } else {
      bool rescaled = !SameLinear(ResidualLinear(m, angle), ResidualLinear(rb->pose_, rb->poseAngle_));
      rb->pose_ = m;
      rb->poseAngle_ = angle;
      Teleport(rb, {m.tx, m.ty}, angle);
      rb->writtenX_ = b->GetPosition().x;
      rb->writtenY_ = b->GetPosition().y;
      rb->writtenAngle_ = b->GetAngle();
      if (rescaled)
        for (size_t i = 0; i < rb->colliders_.size(); ++i) RebuildCollider(rb->colliders_[i]);
    }
  }
  if (allColliders || b->IsAwake())
    for (size_t i = 0; i < rb->colliders_.size(); ++i) SyncColliderFields(rb->colliders_[i]);
}

// ---- colliders -------------------------------------------------------------

Affine2 World::ColliderToBody(const Collider2D* c) const {
  Rigidbody2D* rb = c->attachedBody_;
  if (!rb) {
    Affine2 m;
    float a;
    ObjectPose(c->gameObject(), m, a);
    return ResidualLinear(m, a);
  }
  Affine2 chain;
  const GameObject* bodyGo = rb->gameObject();
  for (const GameObject* g = c->gameObject(); g && g != bodyGo; g = g->parent()) chain = LocalTRS(g) * chain;
  return ResidualLinear(rb->pose_, rb->poseAngle_) * chain;
}

void World::RememberColliderPose(Collider2D* c) {
  GameObject* go = c->gameObject();
  if (!c->attachedBody_) {
    ObjectPose(go, c->builtPose_, c->builtAngle_);
    return;
  }
  const GameObject* bodyGo = c->attachedBody_->gameObject();
  if (go == bodyGo) return;
  const Transform* t = go->transform();
  c->builtLocalPos_ = t->localPosition;
  c->builtLocalEuler_ = t->localEulerAngles;
  c->builtLocalScale_ = t->localScale;
  if (go->parent() != bodyGo) {
    Affine2 chain;
    for (const GameObject* g = go; g && g != bodyGo; g = g->parent()) chain = LocalTRS(g) * chain;
    c->builtPose_ = chain;
  }
}

bool World::ColliderMoved(const Collider2D* c) const {
  const GameObject* go = c->gameObject();
  const GameObject* bodyGo = c->attachedBody_->gameObject();
  if (go == bodyGo) return false;
  const Transform* t = go->transform();
  if (go->parent() == bodyGo)
    return t->localPosition.x != c->builtLocalPos_.x || t->localPosition.y != c->builtLocalPos_.y ||
           t->localEulerAngles.z != c->builtLocalEuler_.z || t->localScale.x != c->builtLocalScale_.x ||
           t->localScale.y != c->builtLocalScale_.y;
  Affine2 chain;
  for (const GameObject* g = go; g && g != bodyGo; g = g->parent()) chain = LocalTRS(g) * chain;
  return !Same(chain, c->builtPose_);
}

bool World::BuildFixtures(Collider2D* c, b2Body* body, const Affine2& toBody) {
  ShapeList shapes;
  bool ok = Finite(toBody) && c->BuildShapes(toBody, shapes);
  if (!Finite(toBody)) shapes.error = "the transform is not a finite number";
  if (!ok) {
    if (!c->badShapeLogged_)
      Log::Error("Physics: '", c->gameObject()->Path(), "': ", c->type().name, ": ", shapes.error,
                 shapes.pieces.empty() ? "; the collider has no shape" : "; that part is left out");
    c->badShapeLogged_ = true;
  } else {
    c->badShapeLogged_ = false;
  }
  const PhysicsMaterial2D* mat = c->sharedMaterial.get();
  if (!mat && c->attachedBody_) mat = c->attachedBody_->sharedMaterial.get();
  if (!mat) mat = &DefaultMaterial();
  float density = c->density;
  if (!Finite(density) || density < 0) {
    Log::Error("Physics: '", c->gameObject()->Path(), "': ", c->type().name,
               ".density must be a number of at least 0; using ", c->builtDensity_);
    density = c->builtDensity_;
  }
  bool sameKinds = !c->fixtures_.empty() && shapes.pieces.size() == c->fixtures_.size() &&
                   c->fixtures_[0]->IsSensor() == c->isTrigger;
  for (size_t i = 0; sameKinds && i < shapes.pieces.size(); ++i) {
    b2Shape::Type t = c->fixtures_[i]->GetType();
    Piece::Kind k = shapes.pieces[i].kind;
    sameKinds = (k == Piece::Polygon && t == b2Shape::e_polygon) || (k == Piece::Circle && t == b2Shape::e_circle) ||
                (k == Piece::Edge && t == b2Shape::e_edge);
  }
  if (sameKinds) {
    // Same pieces: reshape in place, so that touching pairs carry on without an exit.
    for (size_t i = 0; i < shapes.pieces.size(); ++i) {
      const Piece& p = shapes.pieces[i];
      b2Shape* s = c->fixtures_[i]->GetShape();
      if (p.kind == Piece::Polygon) {
        static_cast<b2PolygonShape*>(s)->Set(p.v, p.count);
      } else if (p.kind == Piece::Circle) {
        static_cast<b2CircleShape*>(s)->m_p = p.v[0];
        static_cast<b2CircleShape*>(s)->m_radius = p.radius;
      } else {
        static_cast<b2EdgeShape*>(s)->SetTwoSided(p.v[0], p.v[1]);
      }
    }
    body->SetTransform(body->GetPosition(), body->GetAngle());  // refreshes the broad-phase boxes
  } else {
    DestroyFixtures(c);
    for (const Piece& p : shapes.pieces) {
      b2PolygonShape poly;
      b2CircleShape circle;
      b2EdgeShape edge;
      b2FixtureDef def;
      if (p.kind == Piece::Polygon) {
        poly.Set(p.v, p.count);
        def.shape = &poly;
      } else if (p.kind == Piece::Circle) {
        circle.m_p = p.v[0];
        circle.m_radius = p.radius;
        def.shape = &circle;
      } else {
        edge.SetTwoSided(p.v[0], p.v[1]);
        def.shape = &edge;
      }
      def.friction = mat->friction;
      def.restitution = mat->bounciness;
      def.density = 0;  // the world works out the body's mass itself (ResolveMass)
      def.isSensor = c->isTrigger;
      def.userData.pointer = reinterpret_cast<uintptr_t>(c);
      c->fixtures_.push_back(body->CreateFixture(&def));
    }
  }
  c->builtTrigger_ = c->isTrigger;
  c->builtOffset_ = c->offset;
  c->builtDensity_ = density;
  c->builtMaterial_ = mat;
  c->RememberShapeFields();
  return ok;
}

void World::DestroyFixtures(Collider2D* c) {
  for (b2Fixture* f : c->fixtures_) f->GetBody()->DestroyFixture(f);
  c->fixtures_.clear();
}

void World::AttachCollider(Collider2D* c) {
  Scope scope(this);
  if (c->attached_ || !c->isActiveAndEnabled()) return;
  Rigidbody2D* rb = OwnerBody(c);
  if (rb && !rb->body_) return;  // the body takes it when it enters the world
  GameObject* go = c->gameObject();
  c->world_ = this;
  c->serial_ = nextSerial_++;
  c->builtLayer_ = ClampLayer(go);
  if (go->layer != c->builtLayer_)
    Log::Error("Physics: '", go->Path(), "': layer ", go->layer, " is outside 0..31; layer 0 is used");
  c->attachedBody_ = rb;
  b2Body* body;
  if (rb) {
    body = rb->body_;
    c->worldIndex_ = static_cast<int>(rb->colliders_.size());
    rb->colliders_.push_back(c);
  } else {
    Affine2 m;
    float a;
    ObjectPose(go, m, a);
    if (!Finite(m) || !Finite(a)) {
      m = Affine2{};
      a = 0;
    }
    b2BodyDef bd;
    bd.type = b2_staticBody;
    bd.position.Set(m.tx, m.ty);
    bd.angle = a * kDeg2Rad;
    c->staticBody_ = world_.CreateBody(&bd);
    body = c->staticBody_;
    c->worldIndex_ = static_cast<int>(statics_.size());
    statics_.push_back(c);
  }
  c->attached_ = true;
  ++colliders_;
  if (!freeHears_.empty()) {
    c->hearSlot_ = freeHears_.back();
    freeHears_.pop_back();
  } else {
    c->hearSlot_ = static_cast<int>(hears_.size());
    hears_.emplace_back();
  }
  hears_[c->hearSlot_] = Hears{};
  BuildFixtures(c, body, ColliderToBody(c));
  RememberColliderPose(c);
  if (rb) {
    MarkMassDirty(rb);
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
  }
}

void World::ReleaseHears(Collider2D* c) {
  if (c->hearSlot_ >= 0) freeHears_.push_back(c->hearSlot_);
  c->hearSlot_ = -1;
}

void World::DetachCollider(Collider2D* c) {
  Scope scope(this);
  if (!c->attached_) return;
  DestroyFixtures(c);
  if (c->staticBody_) {
    world_.DestroyBody(c->staticBody_);
    c->staticBody_ = nullptr;
    SwapRemove(statics_, c, &Collider2D::worldIndex_);
  } else if (Rigidbody2D* rb = c->attachedBody_) {
    SwapRemove(rb->colliders_, c, &Collider2D::worldIndex_);
    MarkMassDirty(rb);
    if (rb->body_ && rb->body_->GetType() != b2_staticBody) rb->body_->SetAwake(true);
  }
  c->attached_ = false;
  c->attachedBody_ = nullptr;
  ReleaseHears(c);
  --colliders_;
}

void World::RebuildCollider(Collider2D* c) {
  Scope scope(this);
  if (!c->attached_) return;
  if (c->attachedBody_ && ColliderMoved(c)) {
    // Moved out from under its body: find its owner again.
    const GameObject* bodyGo = c->attachedBody_->gameObject();
    const GameObject* g = c->gameObject();
    while (g && g != bodyGo) g = g->parent();
    if (!g) {
      DetachCollider(c);
      AttachCollider(c);
      return;
    }
  }
  b2Body* body = c->staticBody_ ? c->staticBody_ : c->attachedBody_->body_;
  if (c->staticBody_) {
    Affine2 m;
    float a;
    ObjectPose(c->gameObject(), m, a);
    if (Finite(m) && Finite(a)) body->SetTransform(b2Vec2(m.tx, m.ty), a * kDeg2Rad);
  }
  BuildFixtures(c, body, ColliderToBody(c));
  RememberColliderPose(c);
  if (Rigidbody2D* rb = c->attachedBody_) {
    MarkMassDirty(rb);
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
  }
}

void World::RefreshCollider(Collider2D* c) {
  Scope scope(this);
  SyncColliderFields(c);
}

void World::Forget(Collider2D* c) {
  if (!c->attached_) return;
  for (Pair& p : pairs_)
    if (p.alive && (p.a == c || p.b == c)) RemovePair(&p);
  world_.SetContactListener(nullptr);
  DestroyFixtures(c);
  if (c->staticBody_) {
    world_.DestroyBody(c->staticBody_);
    c->staticBody_ = nullptr;
    SwapRemove(statics_, c, &Collider2D::worldIndex_);
  } else if (Rigidbody2D* rb = c->attachedBody_) {
    SwapRemove(rb->colliders_, c, &Collider2D::worldIndex_);
    MarkMassDirty(rb);
  }
  world_.SetContactListener(this);
  c->attached_ = false;
  c->attachedBody_ = nullptr;
  ReleaseHears(c);
  --colliders_;
}

void World::Forget(Rigidbody2D* rb) {
  if (!rb->body_) return;
  for (Collider2D* c : std::vector<Collider2D*>(rb->colliders_)) Forget(c);
  world_.SetContactListener(nullptr);
  if (rb->freezeJoint_) world_.DestroyJoint(rb->freezeJoint_);
  rb->freezeJoint_ = nullptr;
  world_.DestroyBody(rb->body_);
  world_.SetContactListener(this);
  rb->body_ = nullptr;
  SwapRemove(frozen_, rb, &Rigidbody2D::frozenIndex_);
  moving_.erase(std::remove(moving_.begin(), moving_.end(), rb), moving_.end());
  SwapRemove(bodies_, rb, &Rigidbody2D::worldIndex_);
}

bool World::SyncColliderFields(Collider2D* c) {
  if (!c->attached_) return false;
  if (c->ShapeFieldsChanged() || c->isTrigger != c->builtTrigger_ || c->offset != c->builtOffset_ ||
      (c->attachedBody_ && ColliderMoved(c))) {
    RebuildCollider(c);
    return true;
  }
  if (c->density != c->builtDensity_) {
    if (Finite(c->density) && c->density >= 0) {
      c->builtDensity_ = c->density;
      if (c->attachedBody_) MarkMassDirty(c->attachedBody_);
    } else if (!c->badShapeLogged_) {
      Log::Error("Physics: '", c->gameObject()->Path(), "': ", c->type().name,
                 ".density must be a number of at least 0; the previous value stays");
      c->badShapeLogged_ = true;
    }
  }
  const PhysicsMaterial2D* mat = c->sharedMaterial.get();
  if (!mat && c->attachedBody_) mat = c->attachedBody_->sharedMaterial.get();
  if (!mat) mat = &DefaultMaterial();
  if (mat != c->builtMaterial_) ApplyMaterial(c);
  int layer = ClampLayer(c->gameObject());
  if (layer != c->builtLayer_) {
    c->builtLayer_ = layer;
    for (b2Fixture* f : c->fixtures_) f->Refilter();
  }
  HearMask(c);  // while its object is at hand, for this step's stays
  return false;
}

unsigned World::ObjectHears(const GameObject* go) {
  const Overrides& overrides = Overrides::Get();
  unsigned mask = 0;
  for (const auto& comp : go->components())
    for (int k = 0; k < kCallbacks; ++k)
      if (overrides.Has(comp.get(), static_cast<Callback>(k))) mask |= 1u << k;
  return mask;
}

const World::Hears& World::HearMask(Collider2D* c) {
  Hears& h = hears_[c->hearSlot_];
  if (h.step == step_) return h;
  h.own = static_cast<uint16_t>(ObjectHears(c->gameObject()));
  h.body = 0;
  if (Rigidbody2D* rb = c->attachedBody_) {
    if (rb->hearStep_ != step_) {
      rb->hearMask_ = rb->gameObject() == c->gameObject() ? 0 : ObjectHears(rb->gameObject());
      rb->hearStep_ = step_;
    }
    h.body = static_cast<uint16_t>(rb->hearMask_);
  }
  h.step = step_;
  return h;
}

void World::ApplyMaterial(Collider2D* c) {
  const PhysicsMaterial2D* mat = c->sharedMaterial.get();
  if (!mat && c->attachedBody_) mat = c->attachedBody_->sharedMaterial.get();
  if (!mat) mat = &DefaultMaterial();
  c->builtMaterial_ = mat;
  if (c->fixtures_.empty()) return;
  for (b2Fixture* f : c->fixtures_) {
    f->SetFriction(mat->friction);
    f->SetRestitution(mat->bounciness);
  }
  // Contacts mix their friction when they are made; make them mix again.
  b2Body* body = c->fixtures_[0]->GetBody();
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
    b2Contact* k = e->contact;
    if (ColliderOf(k->GetFixtureA()) == c || ColliderOf(k->GetFixtureB()) == c) {
      k->ResetFriction();
      k->ResetRestitution();
    }
  }
}

void World::SyncStatic(Collider2D* c) {
  GameObject* go = c->gameObject();
  Affine2 m;
  float a;
  ObjectPose(go, m, a);
  if (!Same(m, c->builtPose_) || a != c->builtAngle_) {
    if (!Finite(m) || !Finite(a)) {
      if (!c->badPoseLogged_)
        Log::Error("Physics: '", go->Path(),
                   "': the transform is not a finite number; the collider stays where it was");
      c->badPoseLogged_ = true;
      return;
    }
    bool rescaled = !SameLinear(ResidualLinear(m, a), ResidualLinear(c->builtPose_, c->builtAngle_));
    c->builtPose_ = m;
    c->builtAngle_ = a;
    c->staticBody_->SetTransform(b2Vec2(m.tx, m.ty), a * kDeg2Rad);
    // What rests on it would otherwise float where it was.
    for (b2ContactEdge* e = c->staticBody_->GetContactList(); e; e = e->next) e->other->SetAwake(true);
    if (rescaled) {
      RebuildCollider(c);
      return;
    }
  }
  SyncColliderFields(c);
}

void World::RefilterLayers() {
  for (Rigidbody2D* rb : bodies_)
    for (Collider2D* c : rb->colliders_)
      for (b2Fixture* f : c->fixtures_) f->Refilter();
  for (Collider2D* c : statics_)
    for (b2Fixture* f : c->fixtures_) f->Refilter();
}

// ---- joints and forces -----------------------------------------------------

void World::AddForce(ConstantForce2D* f) {
  if (f->worldIndex_ >= 0) return;
  f->world_ = this;
  f->worldIndex_ = static_cast<int>(forces_.size());
  forces_.push_back(f);
}

void World::RemoveForce(ConstantForce2D* f) { SwapRemove(forces_, f, &ConstantForce2D::worldIndex_); }

void World::ApplyForces() {
  for (ConstantForce2D* cf : forces_) {
    Rigidbody2D* rb = cf->GetComponent<Rigidbody2D>();
    if (!rb) {
      if (!cf->warned_) Log::Warning("Physics: '", cf->gameObject()->Path(), "': ConstantForce2D needs a Rigidbody2D");
      cf->warned_ = true;
      continue;
    }
    b2Body* b = rb->body_;
    if (!b || b->GetType() != b2_dynamicBody) continue;
    Vector2 f = cf->force;
    if (cf->relativeForce.x != 0 || cf->relativeForce.y != 0) {
      b2Vec2 r = b->GetWorldVector(b2Vec2(cf->relativeForce.x, cf->relativeForce.y));
      f += Vector2{r.x, r.y};
    }
    if (!Finite(f) || !Finite(cf->torque)) {
      if (!cf->warned_) Log::Error("Physics: '", cf->gameObject()->Path(), "': ConstantForce2D is not a finite number");
      cf->warned_ = true;
      continue;
    }
    if (f.x != 0 || f.y != 0) b->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
    if (cf->torque != 0) b->ApplyTorque(cf->torque, true);
  }
}

void World::AddJoint(Joint2D* j) {
  j->dirty_ = true;
  if (j->worldIndex_ >= 0) return;
  j->world_ = this;
  j->worldIndex_ = static_cast<int>(joints_.size());
  joints_.push_back(j);
}

void World::DestroyJoint(Joint2D* j) {
  if (j->joint_) {
    world_.DestroyJoint(j->joint_);
    j->joint_ = nullptr;
  }
}

void World::RemoveJoint(Joint2D* j) {
  DestroyJoint(j);
  SwapRemove(joints_, j, &Joint2D::worldIndex_);
}

void World::SyncJoint(Joint2D* j) {
  Rigidbody2D* own = j->GetComponent<Rigidbody2D>();
  Rigidbody2D* other = j->connectedBody.get();
  b2Body* a = own ? own->body_ : nullptr;
  b2Body* b = other ? other->body_ : ground_;
  bool changed = j->dirty_ || j->FieldsChanged() || other != j->builtConnected_ || a != j->builtBodyA_ ||
                 b != j->builtBodyB_ || j->enableCollision != j->builtCollision_ || j->anchor != j->builtAnchor_ ||
                 j->connectedAnchor != j->builtConnectedAnchor_ || j->autoConfigureConnectedAnchor != j->builtAuto_;
  if (!changed && j->joint_) return;
  DestroyJoint(j);
  j->dirty_ = true;
  if (!a || !b || (j->connectedBody.raw() && !other)) return;  // waits for both bodies; none once the other is gone
  if (a == b) {
    if (!j->builtConnected_ || j->builtConnected_ != other)
      Log::Error("Physics: '", j->gameObject()->Path(), "': ", j->type().name, " is connected to its own body");
    j->builtConnected_ = other;
    return;
  }
  BuildJoint(j);
}

bool World::BuildJoint(Joint2D* j) {
  Rigidbody2D* own = j->GetComponent<Rigidbody2D>();
  Rigidbody2D* other = j->connectedBody.get();
  b2Body* a = own->body_;
  b2Body* b = other ? other->body_ : ground_;
  Affine2 m;
  float ang;
  ObjectPose(j->gameObject(), m, ang);
  Vector2 anchorWorld = m.Apply(j->anchor);
  Vector2 otherWorld;
  if (j->autoConfigureConnectedAnchor) {
    otherWorld = anchorWorld;
    if (other) {
      Affine2 om;
      float oa;
      ObjectPose(other->gameObject(), om, oa);
      j->connectedAnchor = om.Inverse().Apply(anchorWorld);
    } else {
      j->connectedAnchor = anchorWorld;
    }
  } else if (other) {
    Affine2 om;
    float oa;
    ObjectPose(other->gameObject(), om, oa);
    otherWorld = om.Apply(j->connectedAnchor);
  } else {
    otherWorld = j->connectedAnchor;
  }
  if (!Finite(anchorWorld) || !Finite(otherWorld)) {
    Log::Error("Physics: '", j->gameObject()->Path(), "': ", j->type().name, ": an anchor is not a finite number");
    return false;
  }
  b2Vec2 la = a->GetLocalPoint(b2Vec2(anchorWorld.x, anchorWorld.y));
  b2Vec2 lb = b->GetLocalPoint(b2Vec2(otherWorld.x, otherWorld.y));
  JointBuild build{&world_, a, b, {la.x, la.y}, {lb.x, lb.y}};
  if (!j->Build(build)) return false;
  b2Joint* joint = build.joint;
  joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(j);
  j->joint_ = joint;
  j->dirty_ = false;
  j->builtConnected_ = other;
  j->builtBodyA_ = a;
  j->builtBodyB_ = b;
  j->builtCollision_ = j->enableCollision;
  j->builtAnchor_ = j->anchor;
  j->builtConnectedAnchor_ = j->connectedAnchor;
  j->builtAuto_ = j->autoConfigureConnectedAnchor;
  j->RememberFields();
  return true;
}

void World::SayGoodbye(b2Joint* joint) {
  uintptr_t u = joint->GetUserData().pointer;
  if (u & 1u) {
    reinterpret_cast<Rigidbody2D*>(u & ~static_cast<uintptr_t>(1))->freezeJoint_ = nullptr;
  } else if (u) {
    auto* j = reinterpret_cast<Joint2D*>(u);
    j->joint_ = nullptr;
    j->dirty_ = true;
  }
}

// ---- the step --------------------------------------------------------------

void World::PullTransforms(bool allColliders) {
  Scope scope(this);
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(bodies_[i], allColliders);
  for (size_t i = 0; i < statics_.size(); ++i) SyncStatic(statics_[i]);
}

void World::PrepareMoves(float dt) {
  for (Rigidbody2D* rb : moving_) {
    b2Body* b = rb->body_;
    if (!b) continue;
    b2Vec2 p = b->GetPosition();
    float a = b->GetAngle();
    b2Vec2 tp = rb->moveTarget_ ? b2Vec2(rb->movePosition_.x, rb->movePosition_.y) : p;
    float ta = rb->rotateTarget_ ? rb->moveRotation_ * kDeg2Rad : a;
    if (b->GetType() == b2_kinematicBody) {
      rb->savedVelocity_ = {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
      rb->savedAngularVelocity_ = b->GetAngularVelocity();
      rb->restoreVelocity_ = true;
      b->SetLinearVelocity(b2Vec2((tp.x - p.x) / dt, (tp.y - p.y) / dt));
      b->SetAngularVelocity((ta - a) / dt);
    } else {
      b->SetTransform(tp, ta);
      if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
      if (rb->frozenIndex_ >= 0) ApplyConstraints(rb);
    }
    rb->moveTarget_ = rb->rotateTarget_ = false;
  }
}

void World::QueueMove(Rigidbody2D* rb) {
  if (std::find(moving_.begin(), moving_.end(), rb) == moving_.end()) moving_.push_back(rb);
}

void World::FinishMoves() {
  for (Rigidbody2D* rb : moving_) {
    if (!rb->body_ || !rb->restoreVelocity_) continue;
    rb->body_->SetLinearVelocity(b2Vec2(rb->savedVelocity_.x, rb->savedVelocity_.y));
    rb->body_->SetAngularVelocity(rb->savedAngularVelocity_);
    rb->restoreVelocity_ = false;
  }
  moving_.clear();
}

void World::Step(float dt) {
  ++step_;
  ++version_;
  {
    Scope scope(this);
    PullTransforms(false);
    for (size_t i = 0; i < joints_.size(); ++i) SyncJoint(joints_[i]);
    for (Rigidbody2D* rb : bodies_) ResolveMass(rb);
    PrepareMoves(dt);
    ApplyForces();
  }
  inStep_ = true;
  world_.Step(dt, 8, 3);
  inStep_ = false;
  {
    Scope scope(this);
    FinishMoves();
    RestoreFreezes();
    for (Rigidbody2D* rb : bodies_) {
      b2Body* b = rb->body_;
      if (b->GetType() == b2_staticBody) continue;
      const b2Vec2& p = b->GetPosition();
      if (p.x != rb->writtenX_ || p.y != rb->writtenY_ || b->GetAngle() != rb->writtenAngle_) WriteBack(rb);
    }
  }
  DispatchStep();
}

void World::ObjectDestroyed(GameObject* go) {
  if (dispatchDepth_ > 0) destroyedDuringDispatch_.push_back(go);
}

// ---- pairs and events ------------------------------------------------------

Pair* World::Lookup(uint64_t key) {
  auto it = pairIndex_.find(key);
  return it == pairIndex_.end() ? nullptr : &pairs_[it->second];
}

const Pair* World::FindPair(const Collider2D* a, const Collider2D* b) const {
  if (!a || !b || !a->attached_ || !b->attached_) return nullptr;
  auto it = pairIndex_.find(PairKey(a->serial_, b->serial_));
  return it == pairIndex_.end() ? nullptr : &pairs_[it->second];
}

int World::touchingPairs() const {
  int n = 0;
  for (const Pair& p : pairs_) n += p.alive && p.touching > 0;
  return n;
}

Pair* World::GetOrMakePair(Collider2D* a, Collider2D* b, b2Fixture* fa, b2Fixture* fb) {
  if (a->serial_ > b->serial_) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  uint64_t key = PairKey(a->serial_, b->serial_);
  if (Pair* p = Lookup(key)) return p;
  uint32_t slot;
  if (!freePairs_.empty()) {
    slot = freePairs_.back();
    freePairs_.pop_back();
  } else {
    slot = static_cast<uint32_t>(pairs_.size());
    pairs_.emplace_back();
  }
  Pair& p = pairs_[slot];
  p.a = a;
  p.b = b;
  p.bodyA = fa->GetBody();
  p.bodyB = fb->GetBody();
  p.rbA = a->attachedBody_;
  p.rbB = b->attachedBody_;
  p.hearA = a->hearSlot_;
  p.hearB = b->hearSlot_;
  p.key = key;
  p.serial = nextPairSerial_++;
  p.touching = 0;
  p.alive = true;
  p.entered = false;
  p.trigger = fa->IsSensor() || fb->IsSensor();
  triggerPairs_ += p.trigger;
  p.enterStep = 0;
  p.enterRelative = {};
  p.contacts.clear();
  pairIndex_[key] = slot;
  return &p;
}

void World::RemovePair(Pair* p) {
  triggerPairs_ -= p->trigger;
  p->alive = false;
  p->contacts.clear();
  auto it = pairIndex_.find(p->key);
  if (it != pairIndex_.end()) {
    freePairs_.push_back(it->second);
    pairIndex_.erase(it);
  }
}

void World::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* ca = ColliderOf(fa);
  Collider2D* cb = ColliderOf(fb);
  if (!ca || !cb) return;
  Pair* p = GetOrMakePair(ca, cb, fa, fb);
  p->contacts.push_back(contact);
  if (p->touching++ == 0) {
    const b2Vec2& va = p->bodyA->GetLinearVelocity();
    const b2Vec2& vb = p->bodyB->GetLinearVelocity();
    p->enterRelative = {vb.x - va.x, vb.y - va.y};
    (p->trigger ? triggerEvents_ : collisionEvents_).push_back({p->key, p->serial, Enter});
  }
}

void World::EndContact(b2Contact* contact) {
  Collider2D* ca = ColliderOf(contact->GetFixtureA());
  Collider2D* cb = ColliderOf(contact->GetFixtureB());
  if (!ca || !cb) return;
  Pair* p = Lookup(PairKey(ca->serial_, cb->serial_));
  if (!p) return;
  auto it = std::find(p->contacts.begin(), p->contacts.end(), contact);
  if (it == p->contacts.end()) return;
  *it = p->contacts.back();
  p->contacts.pop_back();
  if (--p->touching == 0) {
    Event e{p->key, p->serial, Exit};
    if (inStep_)
      (p->trigger ? triggerEvents_ : collisionEvents_).push_back(e);
    else
      immediate_.push_back(e);
  }
}

bool World::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* ca = ColliderOf(fa);
  Collider2D* cb = ColliderOf(fb);
  if (!ca || !cb) return true;
  return !ignore[ca->builtLayer_][cb->builtLayer_];
}

void World::FlushImmediate() {
  if (flushing_ || immediate_.empty()) return;
  flushing_ = true;
  ++dispatchDepth_;
  for (size_t i = 0; i < immediate_.size(); ++i) {
    Event e = immediate_[i];
    Pair* p = Lookup(e.key);
    if (!p || p->serial != e.serial || p->touching > 0) continue;
    FinishDeliveriesOf(p);
    if (p->entered) Deliver(p, Exit);
    p = Lookup(e.key);
    if (p && p->serial == e.serial && p->touching == 0) RemovePair(p);
  }
  immediate_.clear();
  flushing_ = false;
  if (--dispatchDepth_ == 0) destroyedDuringDispatch_.clear();
}

void World::DispatchStep() {
  ++dispatchDepth_;
  for (int pass = 0; pass < 2; ++pass) {
    bool trigger = pass == 0;
    std::vector<Event>& queue = trigger ? triggerEvents_ : collisionEvents_;
    for (size_t i = 0; i < queue.size(); ++i) DeliverQueued(queue[i]);
    queue.clear();
    const size_t n = trigger && triggerPairs_ == 0 ? 0 : pairs_.size();
    const unsigned stayBit = 1u << (trigger ? kTriggerStay : kCollisionStay);
    for (size_t i = 0; i < n; ++i) {
      Pair& p = pairs_[i];
      if (!p.alive || p.trigger != trigger || !p.entered || p.touching <= 0 || p.enterStep == step_) continue;
      // Nobody on either side listens for stays: the usual case, decided without a call.
      const Hears& ha = hears_[p.hearA];
      const Hears& hb = hears_[p.hearB];
      if (ha.step == step_ && hb.step == step_ && !((ha.own | ha.body | hb.own | hb.body) & stayBit)) continue;
      if (!p.bodyA->IsAwake() && !p.bodyB->IsAwake()) continue;
      Deliver(&p, Stay);
    }
  }
  if (--dispatchDepth_ == 0) destroyedDuringDispatch_.clear();
}

void World::DeliverQueued(const Event& e) {
  Pair* p = Lookup(e.key);
  if (!p || p->serial != e.serial) return;
  if (e.kind == Enter) {
    if (p->entered) return;
    p->entered = true;
    p->enterStep = step_;
    Deliver(p, Enter);
    return;
  }
  if (p->touching > 0) return;  // still touching through another piece
  if (p->entered) Deliver(p, Exit);
  p = Lookup(e.key);
  if (p && p->serial == e.serial && p->touching == 0) RemovePair(p);
}

bool World::Gone(GameObject* const* watch, int n) const {
  for (GameObject* d : destroyedDuringDispatch_)
    for (int i = 0; i < n; ++i)
      if (watch[i] == d) return true;
  return false;
}

void World::FillCollision(Pair* p, bool sideA, EventKind kind, Collision2D& out) const {
  Collider2D* own = sideA ? p->a : p->b;
  Collider2D* other = sideA ? p->b : p->a;
  out.collider = other;
  out.otherCollider = own;
  Rigidbody2D* otherBody = sideA ? p->rbB : p->rbA;
  out.rigidbody = otherBody;
  out.otherRigidbody = sideA ? p->rbA : p->rbB;
  out.gameObject = otherBody ? otherBody->gameObject() : other->gameObject();
  out.contacts.clear();
  Vector2 rel = p->enterRelative;
  if (kind == Stay) {
    const b2Vec2& va = p->bodyA->GetLinearVelocity();
    const b2Vec2& vb = p->bodyB->GetLinearVelocity();
    rel = {vb.x - va.x, vb.y - va.y};
    p->enterRelative = rel;  // the last known, for the exit
  }
  out.relativeVelocity = sideA ? rel : -rel;
  if (kind == Exit) return;
  for (b2Contact* k : p->contacts) {
    b2WorldManifold wm;
    k->GetWorldManifold(&wm);
    int count = k->GetManifold()->pointCount;
    // The manifold's normal points from its fixture A to B; ours from the other collider to the receiver.
    bool ownIsA = ColliderOf(k->GetFixtureA()) == own;
    Vector2 n = ownIsA ? Vector2{-wm.normal.x, -wm.normal.y} : Vector2{wm.normal.x, wm.normal.y};
    for (int i = 0; i < count; ++i) out.contacts.push_back({{wm.points[i].x, wm.points[i].y}, n, other, own});
  }
}

void World::Deliver(Pair* p, EventKind kind) {
  const Callback callback =
      static_cast<Callback>((p->trigger ? kTriggerEnter : kCollisionEnter) + static_cast<int>(kind));
  const unsigned bit = 1u << callback;
  // Most pairs have no receiver that implements the callback (two strokes
  // resting on each other): nothing to build, nothing to call. Stays use what
  // the receivers implemented when the step began; enters and exits look
  // again, for components added since.
  bool skip[4] = {false, false, false, false};
  if (kind == Stay) {
    const Hears& ha = hears_[p->hearA].step == step_ ? hears_[p->hearA] : HearMask(p->a);
    const Hears& hb = hears_[p->hearB].step == step_ ? hears_[p->hearB] : HearMask(p->b);
    if (!((ha.own | ha.body | hb.own | hb.body) & bit)) return;
    skip[0] = !(ha.own & bit);
    skip[1] = !(ha.body & bit);
    skip[2] = !(hb.own & bit);
    skip[3] = !(hb.body & bit);
  }
  // Receivers: each collider's object, then its body's object where that
  // differs (as they were when the pair began: a collider leaving the world
  // has already left its body when its exits go out).
  Delivery d;
  d.p = p;
  d.serial = p->serial;
  d.kind = kind;
  d.targets[0] = p->a->gameObject();
  d.targets[1] = p->rbA && p->rbA->gameObject() != d.targets[0] ? p->rbA->gameObject() : nullptr;
  d.targets[2] = p->b->gameObject();
  d.targets[3] = p->rbB && p->rbB->gameObject() != d.targets[2] ? p->rbB->gameObject() : nullptr;
  d.others[0] = d.others[1] = p->b;
  d.others[2] = d.others[3] = p->a;
  d.trigger = p->trigger;
  d.callback = callback;
  if (kind != Stay) {
    const Overrides& overrides = Overrides::Get();
    bool heard = false;
    for (int t = 0; t < 4 && !heard; ++t)
      if (GameObject* go = d.targets[t])
        for (const auto& c : go->components())
          if (overrides.Has(c.get(), callback)) {
            heard = true;
            break;
          }
    if (!heard) return;
  }
  for (int t = 0; t < 4; ++t) d.skip[t] = skip[t];
  if (!d.trigger) {
    while (collisionPool_.size() <= deliveries_.size()) collisionPool_.push_back(std::make_unique<Collision2D>());
    d.col = collisionPool_[deliveries_.size()].get();
    FillCollision(p, true, kind, *d.col);
  }
  deliveries_.push_back(&d);
  Run(d);
  deliveries_.pop_back();
}

void World::Run(Delivery& d) {
  const Overrides& overrides = Overrides::Get();
  GameObject* watch[4];
  for (int i = 0; i < 4; ++i) watch[i] = d.targets[i] ? d.targets[i] : d.targets[i & 2];
  while (!d.done && d.target < 4) {
    GameObject* go = d.targets[d.target];
    if (!go || d.skip[d.target] || d.component >= go->components().size()) {
      ++d.target;
      d.component = 0;
      continue;
    }
    if (!d.trigger && d.target >= 2 && !d.flipped) {
      // The same contact seen from the other side.
      Collision2D& col = *d.col;
      std::swap(col.collider, col.otherCollider);
      std::swap(col.rigidbody, col.otherRigidbody);
      col.gameObject = d.p->rbA ? d.p->rbA->gameObject() : d.targets[0];
      col.relativeVelocity = -col.relativeVelocity;
      for (ContactPoint2D& cp : col.contacts) {
        std::swap(cp.collider, cp.otherCollider);
        cp.normal = -cp.normal;
      }
      d.flipped = true;
    }
    Component* c = go->components()[d.component++].get();
    if (!overrides.Has(c, d.callback)) continue;
    size_t destroyedBefore = destroyedDuringDispatch_.size();
    Collider2D* other = d.others[d.target];
    if (d.trigger) {
      if (d.kind == Enter)
        c->OnTriggerEnter2D(other);
      else if (d.kind == Stay)
        c->OnTriggerStay2D(other);
      else
        c->OnTriggerExit2D(other);
    } else {
      if (d.kind == Enter)
        c->OnCollisionEnter2D(*d.col);
      else if (d.kind == Stay)
        c->OnCollisionStay2D(*d.col);
      else
        c->OnCollisionExit2D(*d.col);
    }
    if (destroyedDuringDispatch_.size() != destroyedBefore && Gone(watch, 4)) break;
  }
  d.done = true;
}

void World::FinishDeliveriesOf(const Pair* p) {
  // A callback is taking this pair out of the world while its enter or stay
  // is under way: the remaining receivers get it first, so that every
  // receiver hears the exit after the enter.
  for (Delivery* d : deliveries_)
    if (d->p == p && d->serial == p->serial && !d->done && d->kind != Exit) Run(*d);
}

}  // namespace ib::physics
