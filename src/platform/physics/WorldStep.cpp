// The physics world: the step, joints and forces.
#include "World.h"

#include <algorithm>

#include "JointBuild.h"
#include "platform/Log.h"

namespace ib::physics {

// Runs one physics step. Step pulls object poses into the Box2D bodies, syncs joints and masses,
// applies queued moves and forces, and marks fast and fallen bodies. It then advances the Box2D
// world, undoes what was set for that step alone, writes changed poses back and dispatches. The
// passes before the solve depend on their order, as each reads body state left by the one before.
// Joints are built lazily: AddJoint only marks them, and SyncJoint builds or rebuilds them at the
// next step.
void World::PullTransforms(bool allColliders) {
  Scope scope(this);
  if (watchStale_) RebuildWatch();
  for (size_t i = 0; i < bodies_.size(); ++i) {
    // The prefetch is staggered: the body itself is fetched two ahead, and what it points to one
    // ahead, when its own fields should already be in cache. At i = 5, body 7 is fetched and body
    // 6 is read for its pointers.
    if (i + 2 < bodies_.size()) Prefetch(bodies_[i + 2], sizeof(Rigidbody2D));
    if (i + 1 < bodies_.size()) {
      const Rigidbody2D* next = bodies_[i + 1];
      Prefetch(next->gameObject(), sizeof(GameObject));
      Prefetch(next->body_, sizeof(b2Body));
      if (!next->colliders_.empty()) Prefetch(next->colliders_.data(), 64);
    }
    SyncBody(bodies_[i], allColliders);
  }
  for (size_t i = 0; i < statics_.size(); ++i) {
    if (i + 8 < statics_.size()) Prefetch(statics_[i + 8], sizeof(BoxCollider2D));
    if (i + 4 < statics_.size()) Prefetch(statics_[i + 4]->gameObject(), sizeof(GameObject));
    SyncStatic(statics_[i]);
  }
}

// Flattens the colliders of all bodies into one array, where body i's entries begin at
// watchStart_[i]. Bodies with 2, 0 and 3 colliders get the starts 0, 2 and 2. The entries hold
// plain addresses, so a change to what they point at needs watchStale_ set again.
void World::RebuildWatch() {
  watchStale_ = false;
  watch_.clear();
  watchStart_.resize(bodies_.size());
  for (size_t i = 0; i < bodies_.size(); ++i) {
    watchStart_[i] = watch_.size();
    for (const Collider2D* c : bodies_[i]->colliders_) {
      const bool noted = c->hearSlot_ >= 0 && c->hearSlot_ < static_cast<int>(hears_.size());
      // The object's layer, transform, parent and component count lie together.
      watch_.push_back({c, &c->gameObject()->layer, noted ? &hears_[c->hearSlot_] : nullptr});
    }
  }
}

// Turns queued targets into motion for this step. A kinematic body gets the velocity that covers
// the distance in one step: 0.5 units with a dt of 0.02 is 25 units per second. Other types are
// placed at the target directly. dt must not be zero.
void World::PrepareMoves(float dt) {
  for (Rigidbody2D* rb : moving_) {
    b2Body* b = rb->body_;
    if (!b) continue;
    b2Vec2 p = b->GetPosition();
    float a = b->GetAngle();
    // A part without a target keeps its present value, so a kinematic body that only moves gets an
    // angular velocity of zero for this step.
    b2Vec2 tp = rb->moveTarget_ ? b2Vec2(rb->movePosition_.x, rb->movePosition_.y) : p;
    float ta = rb->rotateTarget_ ? rb->moveRotation_ * kDeg2Rad : a;
    if (b->GetType() == b2_kinematicBody) {
      // The body's own velocity is kept here and given back by FinishMoves once the step is over.
      rb->savedVelocity_ = {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
      rb->savedAngularVelocity_ = b->GetAngularVelocity();
      rb->restoreVelocity_ = true;
      b->SetLinearVelocity(b2Vec2((tp.x - p.x) / dt, (tp.y - p.y) / dt));
      b->SetAngularVelocity((ta - a) / dt);
    } else {
      b->SetTransform(tp, ta);
      // SetTransform does not wake a sleeping body, which would then hang at its new place.
      if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
      if (rb->frozenIndex_ >= 0) ApplyConstraints(rb);
    }
    // Targets last for one step; the list itself stays until FinishMoves has used it.
    rb->moveTarget_ = rb->rotateTarget_ = false;
  }
}

void World::PrepareContinuous(float dt) {
  // A pair of moving bodies is only as slow as both together: each body on
  // continuous detection counts the fastest other body with itself. The
  // speeds are read before the step; gravity is what the step adds to them.
  const float g = world_.GetGravity().Length() * dt * dt;
  // The scale's absolute value is taken because a negative one speeds the body up just as much,
  // only against gravity.
  auto travel = [&](const Rigidbody2D* rb) {
    return StepTravel(rb->body_, rb->reach_, dt) + g * std::fabs(rb->body_->GetGravityScale());
  };
  // Keeps the two largest travels in one pass. Travels of 3, 5 and 4 leave first at 5 and second
  // at 4.
  float first = 0, second = 0;
  const Rigidbody2D* fastest = nullptr;
  bool any = false;
  for (Rigidbody2D* rb : bodies_) {
    // Noted before the skip below, so a sleeping body on continuous detection still gets its
    // bullet flag settled in the second loop.
    any = any || rb->appliedDetection_ == CollisionDetectionMode2D::Continuous;
    const b2Body* b = rb->body_;
    if (b->GetType() != b2_dynamicBody || !b->IsAwake()) continue;
    float t = travel(rb);
    if (t > first) {
      second = first;
      first = t;
      fastest = rb;
    } else if (t > second) {
      second = t;
    }
  }
  if (!any) return;
  for (Rigidbody2D* rb : bodies_) {
    if (rb->appliedDetection_ != CollisionDetectionMode2D::Continuous) continue;
    b2Body* b = rb->body_;
    bool fast = false;
    if (b->GetType() == b2_dynamicBody) {
      // The fastest body must not be counted against itself, so it is paired with the runner-up.
      float other = rb == fastest ? second : first;
      fast = travel(rb) + other >= kSlowTravel;
    }
    if (b->IsBullet() != fast) b->SetBullet(fast);
  }
}

void World::MarkFallen() {
  const b2Vec2 g = world_.GetGravity();
  const float gl = g.Length();
  const b2Vec2 down = gl > 0 ? (1 / gl) * g : b2Vec2_zero;
  // How far along gravity the static and kinematic shapes reach. Without
  // any, or without gravity, there is no level to fall out of.
  bool level = false;
  float floor = 0;
  auto reach = [&](const b2Body* b) {
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, b->GetTransform(), i);
        // Picks the box corner farthest along gravity. With down at (0, -1) and a box from y 2 to
        // y 5, this gives -2, the lower edge.
        float far = std::max(down.x * box.lowerBound.x, down.x * box.upperBound.x) +
                    std::max(down.y * box.lowerBound.y, down.y * box.upperBound.y);
        // The first shape sets the value outright: starting from 0 would hide a level whose reach
        // is negative.
        floor = level ? std::max(floor, far) : far;
        level = true;
      }
  };
  if (gl > 0) {
    // The reach of the static colliders is cached until it is marked stale or gravity turns.
    // Bodies in bodies_ that are not dynamic may move, so they are measured at every step and kept
    // out of the cache.
    StaticReach& sr = staticReach_;
    if (sr.stale || sr.down.x != down.x || sr.down.y != down.y) {
      for (const Collider2D* c : statics_) reach(c->staticBody_);
      sr = {false, level, floor, down};
    }
    level = sr.any;
    floor = sr.far;
    for (const Rigidbody2D* rb : bodies_)
      if (rb->body_->GetType() != b2_dynamicBody) reach(rb->body_);
  }
  for (Rigidbody2D* rb : bodies_) {
    const b2Body* b = rb->body_;
    // The whole body must be past the level by more than kFallenDepth, not just its centre, hence
    // the subtraction of reach_. A body moving against gravity, or not pulled by it, may still
    // come back and does not count.
    bool fallen = level && b->GetType() == b2_dynamicBody && b->GetFixtureList() && b->GetGravityScale() > 0 &&
                  b2Dot(b->GetLinearVelocity(), down) >= 0 &&
                  b2Dot(b->GetWorldCenter(), down) - rb->reach_ > floor + kFallenDepth;
    if (fallen == rb->fallen_) continue;
    rb->fallen_ = fallen;
    // Box2D asks the filter again about the body's pairs: fallen pairs end,
    // pairs of a body back in reach are found anew.
    for (b2Fixture* f = rb->body_->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
  }
}

// Both bodies must be fallen. A body without a Rigidbody2D in its user data counts as not fallen.
bool World::BothFallen(b2Fixture* a, b2Fixture* b) {
  auto fallen = [](b2Fixture* f) {
    auto* rb = reinterpret_cast<const Rigidbody2D*>(f->GetBody()->GetUserData().pointer);
    return rb && rb->fallen_;
  };
  return fallen(a) && fallen(b);
}

// Box2D runs its time-of-impact pass over every pair with a static or
// kinematic body or a bullet, touching or not, and again after every impact
// it finds: in a pile resting against the level that is most of a step. A
// touching pair that moves too little to pass through itself is taken out of
// this step's pass (Box2D's own contact switch, which lasts for one step);
// the discrete solve has already handled it.
void World::PostSolve(b2Contact* k, const b2ContactImpulse*) {
  b2Body* a = k->GetFixtureA()->GetBody();
  b2Body* b = k->GetFixtureB()->GetBody();
  // Two dynamic bodies that are not bullets are not in the time-of-impact pass, so there is
  // nothing to take out.
  if (a->GetType() == b2_dynamicBody && b->GetType() == b2_dynamicBody && !a->IsBullet() && !b->IsBullet()) return;
  auto reach = [](b2Body* body) {
    auto* rb = reinterpret_cast<const Rigidbody2D*>(body->GetUserData().pointer);
    return rb ? rb->reach_ : 0.0f;
  };
  if (!SlowPair(k, reach(a), reach(b), stepDt_)) return;
  k->SetEnabled(false);
  slowContacts_.push_back(k);
}

// A body is listed once. A second visit in PrepareMoves would save the move's velocity as the
// body's own, and FinishMoves would restore the wrong one.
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
    // Measured after the moves and forces, since both may wake bodies and only awake ones count
    // towards the fastest.
    PrepareContinuous(dt);
    MarkFallen();
  }
  stepDt_ = dt;
  inStep_ = true;
  world_.Step(dt, 8, 3);
  inStep_ = false;
  // Done right after the step while the pointers still hold: later changes to bodies or fixtures
  // can destroy contacts.
  for (b2Contact* k : slowContacts_) k->SetEnabled(true);
  slowContacts_.clear();
  {
    Scope scope(this);
    FinishMoves();
    RestoreFreezes();
    for (Rigidbody2D* rb : bodies_) {
      b2Body* b = rb->body_;
      if (b->GetType() == b2_staticBody) continue;
      const b2Vec2& p = b->GetPosition();
      // The comparison is exact on purpose: a body whose pose has not changed at all is not
      // written back.
      if (p.x != rb->writtenX_ || p.y != rb->writtenY_ || b->GetAngle() != rb->writtenAngle_) WriteBack(rb);
    }
  }
  DispatchStep();
}

void World::ObjectDestroyed(GameObject* go) {
  if (dispatchDepth_ > 0) destroyedDuringDispatch_.push_back(go);
}

// worldIndex_ is the position in forces_ and is negative while unlisted, so adding twice does
// nothing.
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
      // One flag serves both messages below and above, so a component logs at most one of them
      // here instead of one per step.
      cf->warned_ = true;
      continue;
    }
    b2Body* b = rb->body_;
    if (!b || b->GetType() != b2_dynamicBody) continue;
    Vector2 f = cf->force;
    if (cf->relativeForce.x != 0 || cf->relativeForce.y != 0) {
      // The relative force turns with the body: at 90 degrees, (1, 0) pushes along (0, 1).
      b2Vec2 r = b->GetWorldVector(b2Vec2(cf->relativeForce.x, cf->relativeForce.y));
      f += Vector2{r.x, r.y};
    }
    if (!Finite(f) || !Finite(cf->torque)) {
      if (!cf->warned_) Log::Error("Physics: '", cf->gameObject()->Path(), "': ConstantForce2D is not a finite number");
      cf->warned_ = true;
      continue;
    }
    // Zero is skipped because the call wakes the body, and an idle component would keep it from
    // ever sleeping.
    if (f.x != 0 || f.y != 0) b->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
    if (cf->torque != 0) b->ApplyTorque(cf->torque, true);
  }
}

void World::AddJoint(Joint2D* j) {
  // Set even for a joint already listed, so adding it again forces a rebuild at the next sync.
  j->dirty_ = true;
  if (j->worldIndex_ >= 0) return;
  j->world_ = this;
  j->worldIndex_ = static_cast<int>(joints_.size());
  joints_.push_back(j);
}

// Box2D calls SayGoodbye only for joints that go with a body, not for this explicit call, so the
// pointer is cleared here.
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
  // Any difference from the state recorded at the last build means a new Box2D joint. A joint that
  // has none is tried again at every step.
  bool changed = j->dirty_ || j->FieldsChanged() || other != j->builtConnected_ || a != j->builtBodyA_ ||
                 b != j->builtBodyB_ || j->enableCollision != j->builtCollision_ || j->anchor != j->builtAnchor_ ||
                 j->connectedAnchor != j->builtConnectedAnchor_ || j->autoConfigureConnectedAnchor != j->builtAuto_;
  if (!changed && j->joint_) return;
  DestroyJoint(j);
  j->dirty_ = true;
  if (!a || !b || (j->connectedBody.raw() && !other)) return;  // waits for both bodies; none once the other is gone
  if (a == b) {
    // builtConnected_ remembers the body already complained about, so the error is logged once and
    // not at every step.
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
  // The other end is put where this anchor now lies. With this object at (2, 0), the other at (5,
  // 0), neither turned nor scaled, and anchor (0, 0), connectedAnchor becomes (-3, 0).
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
    // Without another body the connected anchor is already a world point.
    otherWorld = j->connectedAnchor;
  }
  if (!Finite(anchorWorld) || !Finite(otherWorld)) {
    Log::Error("Physics: '", j->gameObject()->Path(), "': ", j->type().name, ": an anchor is not a finite number");
    return false;
  }
  b2Vec2 la = a->GetLocalPoint(b2Vec2(anchorWorld.x, anchorWorld.y));
  b2Vec2 lb = b->GetLocalPoint(b2Vec2(otherWorld.x, otherWorld.y));
  JointBuild build{&world_, a, b, {la.x, la.y}, {lb.x, lb.y}};
  // On failure dirty_ stays set from SyncJoint, so the build is tried again.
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
  // Recorded after the automatic setup above has changed connectedAnchor; otherwise the next sync
  // would see a difference and rebuild.
  j->builtConnectedAnchor_ = j->connectedAnchor;
  j->builtAuto_ = j->autoConfigureConnectedAnchor;
  j->RememberFields();
  return true;
}

void World::SayGoodbye(b2Joint* joint) {
  uintptr_t u = joint->GetUserData().pointer;
  // The lowest bit tells the two owners apart: set for a Rigidbody2D's freeze joint, clear for a
  // Joint2D. Alignment leaves that bit free in both pointers.
  if (u & 1u) {
    reinterpret_cast<Rigidbody2D*>(u & ~static_cast<uintptr_t>(1))->freezeJoint_ = nullptr;
  } else if (u) {
    auto* j = reinterpret_cast<Joint2D*>(u);
    j->joint_ = nullptr;
    j->dirty_ = true;
  }
}

}  // namespace ib::physics
