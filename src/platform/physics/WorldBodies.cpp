// The physics world: bodies (fields, mass, freezes, write-back).
#include "World.h"

#include <algorithm>

#include "platform/Log.h"

namespace ib::physics {
namespace {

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

}  // namespace

bool FinitePose(const Affine2& m, float angleDegrees, const GameObject* go, const char* what, bool& logged) {
  if (Finite(m) && Finite(angleDegrees)) return true;
  if (!logged)
    Log::Error("Physics: '", go->Path(), "': the transform is not a finite number; ", what, " stays where it was");
  logged = true;
  return false;
}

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
  bd.bullet = false;  // continuous detection goes on step by step while fast (PrepareContinuous)
  bd.enabled = rb->simulated_;
  bd.fixedRotation = bd.type == b2_dynamicBody && (rb->constraints_ & RigidbodyConstraints2D::FreezeRotation);
  bd.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  b2Body* b = world_.CreateBody(&bd);
  rb->body_ = b;
  rb->world_ = this;
  rb->worldIndex_ = static_cast<int>(bodies_.size());
  bodies_.push_back(rb);
  watchStale_ = true;
  rb->pose_ = m;
  rb->poseAngle_ = angle;
  rb->poseFields_.depth = -1;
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
  watchStale_ = true;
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
  if (!rb->body_ || !rb->massDirty_) return;
  ResolveMassData(rb);
  rb->reach_ = BodyReach(rb->body_);
}

void World::ResolveMassData(Rigidbody2D* rb) {
  b2Body* b = rb->body_;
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
  // A field the body does not have yet goes in once it is valid; a bad value
  // is logged (once per body) and the previous one stays.
  auto apply = [rb](const char* field, const auto& wanted, auto& applied, bool valid, auto&& set) {
    if (wanted == applied) return;
    if (!valid) {
      if (!rb->badFieldLogged_)
        Log::Error("Physics: '", rb->gameObject()->Path(), "': Rigidbody2D.", field,
                   " is not a valid number; the previous value stays");
      rb->badFieldLogged_ = true;
      return;
    }
    applied = wanted;
    set();
  };
  apply("bodyType", rb->bodyType, rb->appliedType_, true, [&] {
    b->SetType(ToB2(rb->bodyType));
    MarkMassDirty(rb);
    ResolveMass(rb);
    ApplyConstraints(rb);
    if (rb->bodyType != RigidbodyType2D::Static) b->SetAwake(true);
  });
  apply("gravityScale", rb->gravityScale, rb->appliedGravity_, Finite(rb->gravityScale), [&] {
    b->SetGravityScale(rb->gravityScale);
    if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
  });
  apply("drag", rb->drag, rb->appliedDrag_, Finite(rb->drag) && rb->drag >= 0, [&] { b->SetLinearDamping(rb->drag); });
  apply("angularDrag", rb->angularDrag, rb->appliedAngularDrag_, Finite(rb->angularDrag) && rb->angularDrag >= 0,
        [&] { b->SetAngularDamping(rb->angularDrag); });
  apply("sleepMode", rb->sleepMode, rb->appliedSleepMode_, true,
        [&] { b->SetSleepingAllowed(rb->sleepMode != RigidbodySleepMode2D::NeverSleep); });
  apply("collisionDetection", rb->collisionDetection, rb->appliedDetection_, true, [&] {
    if (rb->collisionDetection != CollisionDetectionMode2D::Continuous) b->SetBullet(false);
  });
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
  SameChain(go, rb->poseFields_);
  rb->writtenX_ = p.x;
  rb->writtenY_ = p.y;
  rb->writtenAngle_ = a;
}

void World::SyncBody(Rigidbody2D* rb, bool allColliders) {
  b2Body* b = rb->body_;
  ApplyBodyFields(rb);
  GameObject* go = rb->gameObject();
  // pose_ was read from (or written as) the fields kept: while they read the
  // same, so does the pose, without working it out again.
  if (!SameChain(go, rb->poseFields_)) {
    Affine2 m;
    float angle;
    ObjectPose(go, m, angle);
    if (!Same(m, rb->pose_) || angle != rb->poseAngle_) {
      if (!FinitePose(m, angle, go, "the body", rb->badPoseLogged_)) {
        rb->poseFields_.depth = -1;  // pose_ stays the last good one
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
  }
  if (allColliders || b->IsAwake()) SyncBodyColliders(rb);
}

}  // namespace ib::physics
