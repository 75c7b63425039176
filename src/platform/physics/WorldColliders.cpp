// The physics world: colliders (fixtures, poses, materials, layers).
#include "World.h"

#include <algorithm>

#include "platform/Log.h"

namespace ib::physics {
namespace {

// Gives each attached collider its Box2D fixtures and keeps them in step with the scene.
// AttachCollider puts a collider on the body of its Rigidbody2D or, without one, on a static body
// of its own; Unlink undoes this. What the fixtures were made from is noted in the collider's
// built fields, and SyncBodyColliders, SyncStatic and SyncColliderFields compare those notes with
// the present values to find what needs work. A static's position and angle go into its b2Body,
// and what remains of its transform goes into the shape points through ColliderToBody. The entries
// of staticFields_ belong to those of statics_ by worldIndex_.
const PhysicsMaterial2D& DefaultMaterial() {
  // One shared instance, because builtMaterial_ is compared by address: a new object on each call
  // would look like a changed material.
  static const PhysicsMaterial2D m{"Default", 0.4f, 0.0f};
  return m;
}

// Takes the object's own transform alone, in the plane: x and y of position and scale, and the z
// angle in degrees.
Affine2 LocalTRS(const GameObject* go) {
  const Transform* t = go->transform();
  return Affine2::TRS({t->localPosition.x, t->localPosition.y}, t->localEulerAngles.z,
                      {t->localScale.x, t->localScale.y});
}

// Keeps the layer usable as an index into the ignore table: 31 stays 31, while -1 and 32 both
// become 0.
int ClampLayer(const GameObject* go) {
  int l = go->layer;
  return l < 0 || l > 31 ? 0 : l;
}

}  // namespace

// Gives the matrix from the collider's shape space to its b2Body's space. The body itself holds
// only a position and an angle, so the rest of the pose, such as scale, has to be worked into the
// shape points.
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
  // Walks upwards and multiplies each parent on the left, so a point passes through the innermost
  // transform first. The body's own object is left out; its share comes from the residual of its
  // pose below.
  for (const GameObject* g = c->gameObject(); g && g != bodyGo; g = g->parent()) chain = LocalTRS(g) * chain;
  return ResidualLinear(rb->pose_, rb->poseAngle_) * chain;
}

// Notes the pose the fixtures were built from, for ColliderMoved and SyncStatic to compare with. A
// static notes its world pose; a collider below a body notes its place relative to that body, so
// moving the body does not count as a change.
void World::RememberColliderPose(Collider2D* c) {
  GameObject* go = c->gameObject();
  if (!c->attachedBody_) {
    if (static_cast<size_t>(c->worldIndex_) < staticFields_.size())
      staticFields_[c->worldIndex_].depth = -1;  // SyncStatic reads the pose once more
    ObjectPose(go, c->builtPose_, c->builtAngle_);
    return;
  }
  const GameObject* bodyGo = c->attachedBody_->gameObject();
  // A collider on the body's own object cannot move relative to it, and ColliderMoved answers
  // false for it without reading any notes.
  if (go == bodyGo) return;
  const Transform* t = go->transform();
  c->builtLocalPos_ = t->localPosition;
  c->builtLocalEuler_ = t->localEulerAngles;
  c->builtLocalScale_ = t->localScale;
  // With objects in between, a change to any of them moves the collider too, so the whole chain is
  // kept. For a static, builtPose_ holds the world pose instead.
  if (go->parent() != bodyGo) {
    Affine2 chain;
    for (const GameObject* g = go; g && g != bodyGo; g = g->parent()) chain = LocalTRS(g) * chain;
    c->builtPose_ = chain;
  }
}

// Needs a collider with an attached body. Tells whether it has moved, turned or been scaled
// relative to that body since RememberColliderPose.
bool World::ColliderMoved(const Collider2D* c) const {
  const GameObject* go = c->gameObject();
  const GameObject* bodyGo = c->attachedBody_->gameObject();
  if (go == bodyGo) return false;
  const Transform* t = go->transform();
  // A direct child has a chain of one link, so comparing five numbers replaces the matrix work.
  if (go->parent() == bodyGo)
    return t->localPosition.x != c->builtLocalPos_.x || t->localPosition.y != c->builtLocalPos_.y ||
           t->localEulerAngles.z != c->builtLocalEuler_.z || t->localScale.x != c->builtLocalScale_.x ||
           t->localScale.y != c->builtLocalScale_.y;
  Affine2 chain;
  for (const GameObject* g = go; g && g != bodyGo; g = g->parent()) chain = LocalTRS(g) * chain;
  return !Same(chain, c->builtPose_);
}

// Makes the fixtures match the collider's present shape, in place where the pieces allow it and
// otherwise from new. Returns false if some part of the shape could not be built; the pieces that
// could be are still used.
bool World::BuildFixtures(Collider2D* c, b2Body* body, const Affine2& toBody) {
  staticReach_.stale = true;
  ShapeList shapes;
  bool ok = Finite(toBody) && c->BuildShapes(toBody, shapes);
  if (!Finite(toBody)) shapes.error = "the transform is not a finite number";
  if (!ok) {
    // The flag limits this to one message for a run of failures; the next good build clears it and
    // a later failure is reported again.
    if (!c->badShapeLogged_)
      Log::Error("Physics: '", c->gameObject()->Path(), "': ", c->type().name, ": ", shapes.error,
                 shapes.pieces.empty() ? "; the collider has no shape" : "; that part is left out");
    c->badShapeLogged_ = true;
  } else {
    c->badShapeLogged_ = false;
  }
  // The collider's own material wins, then the body's, then the default. ApplyMaterial and both
  // sync methods choose in the same order and have to stay in agreement with this.
  const PhysicsMaterial2D* mat = c->sharedMaterial.get();
  if (!mat && c->attachedBody_) mat = c->attachedBody_->sharedMaterial.get();
  if (!mat) mat = &DefaultMaterial();
  float density = c->density;
  if (!Finite(density) || density < 0) {
    Log::Error("Physics: '", c->gameObject()->Path(), "': ", c->type().name,
               ".density must be a number of at least 0; using ", c->builtDensity_);
    // Falls back on the last accepted density, so that a bad number does not reach the mass
    // calculation.
    density = c->builtDensity_;
  }
  // Reshaping in place needs the same number of pieces, each of the same kind in the same order,
  // and an unchanged sensor state. Two polygons turning into a polygon and a circle fail at the
  // second piece and are made anew.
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
    // Box2D reports the end of each touching contact here, so a pair that touched gets an exit
    // unless another contact takes over before it is delivered.
    DestroyFixtures(c);
    for (const Piece& p : shapes.pieces) {
      // CreateFixture clones the shape it is given, so these locals may go at the end of each
      // pass.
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

// Goes through each fixture's own body, so it serves colliders on a static body and on a
// Rigidbody2D alike. Does nothing for a collider without fixtures.
void World::DestroyFixtures(Collider2D* c) {
  staticReach_.stale = true;
  for (b2Fixture* f : c->fixtures_) f->GetBody()->DestroyFixture(f);
  c->fixtures_.clear();
}

// Brings an enabled collider into the world; one that is attached already is left alone. The
// owner, serial, layer and list index are set before BuildFixtures, since the fixtures and
// ColliderToBody depend on the owner.
void World::AttachCollider(Collider2D* c) {
  Scope scope(this);
  if (c->attached_ || !c->isActiveAndEnabled()) return;
  Rigidbody2D* rb = OwnerBody(c);
  if (rb && !rb->body_) return;  // the body takes it when it enters the world
  GameObject* go = c->gameObject();
  c->world_ = this;
  // A new serial on each attach gives new pair keys, so events left over from an earlier time in
  // the world cannot match this one.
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
    // Box2D must not be given a position that is not finite, so the body is put at the origin
    // instead.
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
    // Grows together with statics_, so that worldIndex_ fits both lists.
    staticFields_.emplace_back();
  }
  c->attached_ = true;
  ++colliders_;
  watchStale_ = true;
  if (!freeHears_.empty()) {
    c->hearSlot_ = freeHears_.back();
    freeHears_.pop_back();
  } else {
    c->hearSlot_ = static_cast<int>(hears_.size());
    hears_.emplace_back();
  }
  // A reused slot still holds what the former collider's receivers listened for, so it is cleared.
  hears_[c->hearSlot_] = Hears{};
  BuildFixtures(c, body, ColliderToBody(c));
  RememberColliderPose(c);
  if (rb) {
    // Fixtures carry no density, so Box2D does not notice that the mass has changed.
    MarkMassDirty(rb);
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
  }
}

// Setting the slot to -1 makes a second call harmless; otherwise the same slot could be handed to
// two colliders.
void World::ReleaseHears(Collider2D* c) {
  if (c->hearSlot_ >= 0) freeHears_.push_back(c->hearSlot_);
  c->hearSlot_ = -1;
}

// Shared by DetachCollider and Forget, and expects an attached collider. wakeBody is false where
// the body need not react to the loss.
void World::Unlink(Collider2D* c, bool wakeBody) {
  // Has to come first, while the collider is still linked: EndContact finds the pairs through the
  // fixtures' colliders and their serials.
  DestroyFixtures(c);
  if (c->staticBody_) {
    world_.DestroyBody(c->staticBody_);
    c->staticBody_ = nullptr;
    // The index is read before SwapRemove can change it. Removing index 1 of 4 moves the last
    // static from 3 to 1, and staticFields_[3] then has to move to 1 as well.
    const size_t index = static_cast<size_t>(c->worldIndex_), before = statics_.size();
    SwapRemove(statics_, c, &Collider2D::worldIndex_);
    if (statics_.size() < before) {  // the static moved into its place brings its fields along
      staticFields_[index] = staticFields_.back();
      staticFields_.pop_back();
    }
    staticReach_.stale = true;
  } else if (Rigidbody2D* rb = c->attachedBody_) {
    SwapRemove(rb->colliders_, c, &Collider2D::worldIndex_);
    MarkMassDirty(rb);
    if (wakeBody && rb->body_ && rb->body_->GetType() != b2_staticBody) rb->body_->SetAwake(true);
  }
  c->attached_ = false;
  c->attachedBody_ = nullptr;
  ReleaseHears(c);
  --colliders_;
  watchStale_ = true;
}

void World::DetachCollider(Collider2D* c) {
  Scope scope(this);
  if (c->attached_) Unlink(c, true);
}

// Builds the shape again at the collider's present place, with the body it has now or, if it no
// longer sits below that body's object, with a newly found owner.
void World::RebuildCollider(Collider2D* c) {
  Scope scope(this);
  if (!c->attached_) return;
  if (c->attachedBody_ && ColliderMoved(c)) {
    // Moved out from under its body: find its owner again.
    const GameObject* bodyGo = c->attachedBody_->gameObject();
    // Climbs from the collider to look for the body's object. Reaching the root without meeting it
    // means the collider now belongs elsewhere and has to be attached afresh.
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
    // A pose that is not finite leaves the static body where it was.
    if (Finite(m) && Finite(a)) body->SetTransform(b2Vec2(m.tx, m.ty), a * kDeg2Rad);
    staticReach_.stale = true;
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

// Takes a collider out without any exit events, unlike DetachCollider.
void World::Forget(Collider2D* c) {
  if (!c->attached_) return;
  // The pairs go before the fixtures, so events still queued for them find nothing in pairIndex_
  // and are dropped.
  for (Pair& p : pairs_)
    if (p.alive && (p.a == c || p.b == c)) RemovePair(&p);
  world_.SetContactListener(nullptr);  // no events for a collider going away unseen
  Unlink(c, false);
  world_.SetContactListener(this);
}

// Takes the body out with its colliders, again without exit events.
void World::Forget(Rigidbody2D* rb) {
  if (!rb->body_) return;
  // Loops over a copy, because Forget removes each collider from rb->colliders_ through Unlink.
  for (Collider2D* c : std::vector<Collider2D*>(rb->colliders_)) Forget(c);
  // Has to be switched off again here, as each Forget above put the listener back.
  world_.SetContactListener(nullptr);
  // Destroyed before the body, since Box2D frees a body's joints along with it and the pointer
  // would then be stale.
  if (rb->freezeJoint_) world_.DestroyJoint(rb->freezeJoint_);
  rb->freezeJoint_ = nullptr;
  world_.DestroyBody(rb->body_);
  world_.SetContactListener(this);
  rb->body_ = nullptr;
  SwapRemove(frozen_, rb, &Rigidbody2D::frozenIndex_);
  moving_.erase(std::remove(moving_.begin(), moving_.end(), rb), moving_.end());
  SwapRemove(bodies_, rb, &Rigidbody2D::worldIndex_);
  watchStale_ = true;
}

// Brings one collider up to date with its fields and returns true if that took a rebuild. Density,
// material and layer are cheaper: they change without new shapes and leave the touching pairs in
// place.
bool World::SyncColliderFields(Collider2D* c) {
  if (!c->attached_) return false;
  if (c->ShapeFieldsChanged() || c->isTrigger != c->builtTrigger_ || c->offset != c->builtOffset_ ||
      (c->attachedBody_ && ColliderMoved(c))) {
    RebuildCollider(c);
    return true;
  }
  if (c->density != c->builtDensity_) {
    if (Finite(c->density) && c->density >= 0) {
      // Only the mass depends on density, so no fixture is touched.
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
    // ShouldCollide reads builtLayer_, and Refilter makes Box2D ask it again for contacts that
    // already exist.
    for (b2Fixture* f : c->fixtures_) f->Refilter();
  }
  HearMask(c);  // while its object is at hand, for this step's stays
  return false;
}

void World::SyncBodyColliders(Rigidbody2D* rb) {
  // Most colliders changed nothing since the last step: they are told apart
  // here with what holds for the whole body worked out once, and only the
  // others go the long way (SyncColliderFields, which looks at all again).
  const GameObject* bodyGo = rb->gameObject();
  const PhysicsMaterial2D* bodyMat = rb->sharedMaterial.get();
  if (!bodyMat) bodyMat = &DefaultMaterial();
  bool bodyHearsKnown = false;
  // Used for prefetching alone, so falling back to 0 has no effect on results.
  const size_t start = static_cast<size_t>(rb->worldIndex_) < watchStart_.size() ? watchStart_[rb->worldIndex_] : 0;
  for (size_t i = 0; i < rb->colliders_.size(); ++i) {
    if (i + 8 < rb->colliders_.size()) __builtin_prefetch(&rb->colliders_[i + 8]);
    PrefetchWatch(start + i);
    Collider2D* c = rb->colliders_[i];
    const GameObject* go = c->gameObject();
    const PhysicsMaterial2D* mat = c->sharedMaterial.get();
    if (!mat) mat = bodyMat;
    // These tests must cover whatever SyncColliderFields reacts to. A new field compared there but
    // not here would have its changes passed over for colliders on bodies.
    const bool quiet = c->attached_ && c->attachedBody_ == rb && !c->ShapeFieldsChanged() &&
                       c->isTrigger == c->builtTrigger_ && !(c->offset != c->builtOffset_) && !ColliderMoved(c) &&
                       c->density == c->builtDensity_ && mat == c->builtMaterial_ && ClampLayer(go) == c->builtLayer_;
    if (!quiet) {
      SyncColliderFields(c);
      continue;
    }
    // HearMask's work, with the body's part looked at once.
    Hears& h = hears_[c->hearSlot_];
    if (h.step == step_) continue;
    h.step = step_;
    if (!h.known || h.ownVersion != go->componentsVersion()) {
      h.own = static_cast<uint16_t>(ObjectHears(go));
      h.ownVersion = go->componentsVersion();
      h.known = true;
    }
    h.body = 0;
    if (go != bodyGo) {
      // The body's mask is worked out at most once in this loop, and not at all if its components
      // are the same as when it was last read.
      if (!bodyHearsKnown && (!rb->hearKnown_ || rb->hearVersion_ != bodyGo->componentsVersion())) {
        rb->hearMask_ = ObjectHears(bodyGo);
        rb->hearVersion_ = bodyGo->componentsVersion();
        rb->hearKnown_ = true;
      }
      bodyHearsKnown = true;
      h.body = static_cast<uint16_t>(rb->hearMask_);
    }
  }
}

// Sets bit k if any component on the object implements callback k; components that implement
// different callbacks add up in one mask.
unsigned World::ObjectHears(const GameObject* go) {
  const Overrides& overrides = Overrides::Get();
  unsigned mask = 0;
  for (const auto& comp : go->components())
    for (int k = 0; k < kCallbacks; ++k)
      if (overrides.Has(comp.get(), static_cast<Callback>(k))) mask |= 1u << k;
  return mask;
}

// Gives what the collider's object and its body's object listen for, refreshed at most once per
// step. Within a step the masks stay as first read, and across steps they are read again only
// where componentsVersion has changed.
const World::Hears& World::HearMask(Collider2D* c) {
  Hears& h = hears_[c->hearSlot_];
  if (h.step == step_) return h;
  h.step = step_;
  const GameObject* go = c->gameObject();
  if (!h.known || h.ownVersion != go->componentsVersion()) {
    h.own = static_cast<uint16_t>(ObjectHears(go));
    h.ownVersion = go->componentsVersion();
    h.known = true;
  }
  Rigidbody2D* rb = c->attachedBody_;
  h.body = 0;
  // The body's object is a receiver of its own only for colliders on other objects.
  if (rb && rb->gameObject() != go) {
    const GameObject* bodyGo = rb->gameObject();
    if (!rb->hearKnown_ || rb->hearVersion_ != bodyGo->componentsVersion()) {
      rb->hearMask_ = ObjectHears(bodyGo);
      rb->hearVersion_ = bodyGo->componentsVersion();
      rb->hearKnown_ = true;
    }
    h.body = static_cast<uint16_t>(rb->hearMask_);
  }
  return h;
}

// Puts the chosen material on the existing fixtures without making new ones, so touching pairs
// carry on.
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
    // The contact list is that of the whole body, which may carry other colliders too; their
    // contacts are left as they are.
    if (ColliderOf(k->GetFixtureA()) == c || ColliderOf(k->GetFixtureB()) == c) {
      k->ResetFriction();
      k->ResetRestitution();
    }
  }
}

// Follows a static collider whose object was moved, turned or scaled, then checks its other
// fields. Needs a collider that has a staticBody_.
void World::SyncStatic(Collider2D* c) {
  GameObject* go = c->gameObject();
  // As for bodies: while the transform chain reads the same, so does the pose.
  if (!SameChain(go, staticFields_[c->worldIndex_])) {
    Affine2 m;
    float a;
    ObjectPose(go, m, a);
    if (!Same(m, c->builtPose_) || a != c->builtAngle_) {
      if (!FinitePose(m, a, go, "the collider", c->badPoseLogged_)) {
        // Drops the chain notes, so the pose is tried again next time even if the transforms read
        // the same.
        staticFields_[c->worldIndex_].depth = -1;  // builtPose_ stays the last good one
        return;
      }
      // Moving from x = 0 to x = 5 leaves the residual alone and needs no new shape; scaling from
      // 1 to 2 changes the residual, which is part of the shape points.
      bool rescaled = !SameLinear(ResidualLinear(m, a), ResidualLinear(c->builtPose_, c->builtAngle_));
      c->builtPose_ = m;
      c->builtAngle_ = a;
      c->staticBody_->SetTransform(b2Vec2(m.tx, m.ty), a * kDeg2Rad);
      staticReach_.stale = true;
      // What rests on it would otherwise float where it was.
      for (b2ContactEdge* e = c->staticBody_->GetContactList(); e; e = e->next) e->other->SetAwake(true);
      if (rescaled) {
        RebuildCollider(c);
        return;
      }
    }
  }
  SyncColliderFields(c);
}

// Needed after a change to the ignore table, as Box2D does not ask about existing contacts again
// by itself. Statics are in no body's list and need their own loop.
void World::RefilterLayers() {
  for (Rigidbody2D* rb : bodies_)
    for (Collider2D* c : rb->colliders_)
      for (b2Fixture* f : c->fixtures_) f->Refilter();
  for (Collider2D* c : statics_)
    for (b2Fixture* f : c->fixtures_) f->Refilter();
}

}  // namespace ib::physics
