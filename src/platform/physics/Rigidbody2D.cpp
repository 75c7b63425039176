/*
 * Puts a Box2D body behind component properties, with state living in one of two places. While
 * body_ exists, reads and writes go to it or through world_; without it, velocity and sleep wait
 * in pending fields and the pose comes from the transform. OnEnable offers the component to the
 * current World, and most setters store their field before asking world_ to apply it. Mass is
 * settled on demand: massDirty_ marks it stale, and readers that depend on it call ResolveMass
 * first. The registration at the end describes how both components load from JSON and copy,
 * writing members directly and not through the setters.
 */
#include "platform/Rigidbody2D.h"

#include <cmath>

#include "World.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"

namespace ib {

using physics::Finite;
using physics::World;

namespace {

// Hands ok back unchanged, so a setter can log and bail out in one condition. The caller computes
// ok and may fold in a range test, as SetDrag does with d >= 0.
bool CheckFinite(const Component* c, const char* what, bool ok) {
  if (!ok) Log::Error("Physics: '", c->gameObject()->Path(), "': Rigidbody2D.", what, ": not a finite number; ignored");
  return ok;
}

b2Vec2 B(Vector2 v) { return {v.x, v.y}; }

}  // namespace

// The pointer is about to dangle, so a world that still has a body for this component must be told
// before the memory goes.
Rigidbody2D::~Rigidbody2D() {
  if (body_ && world_) world_->Forget(this);
}

void Rigidbody2D::OnEnable() {
  if (World* w = World::Current(true)) w->AttachBody(this);
}

void Rigidbody2D::OnDisable() {
  if (world_) world_->DetachBody(this);
}

// Tests body_ as well as world_, unlike OnDisable, so a component without a body makes no further
// DetachBody call.
void Rigidbody2D::OnDestroy() {
  if (body_ && world_) world_->DetachBody(this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  // ApplyBodyFields receives only the component, so the new value must be in the field before the
  // call. The setters below rely on the same order.
  bodyType = type;
  if (body_) {
    World::Scope scope(world_);
    world_->ApplyBodyFields(this);
  }
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!CheckFinite(this, "gravityScale", Finite(scale))) return;
  gravityScale = scale;
  if (body_) {
    World::Scope scope(world_);
    world_->ApplyBodyFields(this);
  }
}

void Rigidbody2D::SetDrag(float d) {
  // Zero is accepted; a negative, infinite or NaN drag is refused and the old one stays.
  if (!CheckFinite(this, "drag", Finite(d) && d >= 0)) return;
  drag = d;
  if (body_) {
    World::Scope scope(world_);
    world_->ApplyBodyFields(this);
  }
}

void Rigidbody2D::SetAngularDrag(float d) {
  if (!CheckFinite(this, "angularDrag", Finite(d) && d >= 0)) return;
  angularDrag = d;
  if (body_) {
    World::Scope scope(world_);
    world_->ApplyBodyFields(this);
  }
}

void Rigidbody2D::SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> m) {
  sharedMaterial = std::move(m);
  if (body_) world_->ApplyMaterial(this);
}

float Rigidbody2D::mass() const {
  // ResolveMass takes a non-const component, hence the cast in a const getter: a stale mass has to
  // be settled before Box2D is asked for it.
  if (body_ && massDirty_) world_->ResolveMass(const_cast<Rigidbody2D*>(this));
  // Box2D keeps zero mass for static and kinematic bodies, so those answer with the stored mass_
  // instead.
  if (body_ && body_->GetType() == b2_dynamicBody) return body_->GetMass();
  return mass_;
}

void Rigidbody2D::SetMass(float kg) {
  // Zero, negative, infinite and NaN values stop here, before any member changes. The message
  // calls mass(), which may itself settle a stale mass.
  if (!Finite(kg) || !(kg > 0)) {
    Log::Error("Physics: '", gameObject()->Path(), "': Rigidbody2D mass ", kg, " must be above zero; it stays ",
               mass());
    return;
  }
  massSet_ = true;
  mass_ = kg;
  if (body_) {
    massDirty_ = true;
    world_->ResolveMass(this);
    // Changing mass data does not wake a Box2D body, so a sleeping dynamic one is woken
    // explicitly.
    if (body_->GetType() == b2_dynamicBody) body_->SetAwake(true);
  }
}

void Rigidbody2D::ResetMass() {
  // Only the flag is dropped; mass_ keeps its last number, and that is what mass() returns while
  // there is no body.
  massSet_ = false;
  if (body_) {
    massDirty_ = true;
    world_->ResolveMass(this);
  }
}

float Rigidbody2D::inertia() const {
  if (body_ && massDirty_) world_->ResolveMass(const_cast<Rigidbody2D*>(this));
  // Box2D reports inertia about the body origin, so the parallel axis term is taken off to get it
  // about the centre of mass. With mass 2, local centre (3, 0) and origin inertia 20, the result
  // is 20 - 2 * 9 = 2.
  return body_ ? body_->GetInertia() - body_->GetMass() * b2Dot(body_->GetLocalCenter(), body_->GetLocalCenter())
               : 0.0f;
}

Vector2 Rigidbody2D::worldCenterOfMass() const {
  if (!body_) return position();
  // The centre of mass is part of the mass data, so a stale mass would give a stale centre.
  if (massDirty_) world_->ResolveMass(const_cast<Rigidbody2D*>(this));
  b2Vec2 c = body_->GetWorldCenter();
  return {c.x, c.y};
}

Vector2 Rigidbody2D::velocity() const {
  if (!body_) return pendingVelocity_;
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
  if (!CheckFinite(this, "velocity", Finite(v))) return;
  // Without a body the last value set wins and velocity() reads it back.
  if (!body_) {
    pendingVelocity_ = v;
    return;
  }
  body_->SetLinearVelocity(B(v));
}

float Rigidbody2D::angularVelocity() const {
  // The pending value is held in radians, like Box2D's own, so one conversion serves both cases.
  return (body_ ? body_->GetAngularVelocity() : pendingAngularVelocity_) * kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (!CheckFinite(this, "angularVelocity", Finite(degreesPerSecond))) return;
  if (!body_) {
    pendingAngularVelocity_ = degreesPerSecond * kDeg2Rad;
    return;
  }
  body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

Vector2 Rigidbody2D::GetPointVelocity(Vector2 worldPoint) const {
  if (!body_) return pendingVelocity_;
  // Adds the part due to spin to the linear velocity, so the result depends on the point; the
  // pending velocity above does not.
  b2Vec2 v = body_->GetLinearVelocityFromWorldPoint(B(worldPoint));
  return {v.x, v.y};
}

void Rigidbody2D::SetConstraints(int mask) {
  // Bits outside FreezeAll are dropped silently: with a full mask of 7, 9 becomes 1.
  constraints_ = mask & RigidbodyConstraints2D::FreezeAll;
  if (body_) {
    World::Scope scope(world_);
    world_->ApplyConstraints(this);
  }
}

void Rigidbody2D::SetFreezeRotation(bool f) {
  // Goes through SetConstraints so that the position bits survive and an existing body is updated.
  SetConstraints(f ? constraints_ | RigidbodyConstraints2D::FreezeRotation
                   : constraints_ & ~RigidbodyConstraints2D::FreezeRotation);
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
  // Forces are not kept for later: without a body the call does nothing and logs nothing.
  if (!body_ || !CheckFinite(this, "AddForce", Finite(force))) return;
  // A force acts over the next step, an impulse changes velocity at once. On a 2 kg body an
  // impulse of 10 adds 5 to the speed immediately, while a force of 10 over a 0.02 s step adds
  // 0.1. The true argument wakes the body.
  if (mode == ForceMode2D::Force)
    body_->ApplyForceToCenter(B(force), true);
  else
    body_->ApplyLinearImpulseToCenter(B(force), true);
}

void Rigidbody2D::AddRelativeForce(Vector2 localForce, ForceMode2D mode) {
  if (!body_) return;
  // Rotates without translating: at 90 degrees (1, 0) becomes (0, 1). AddForce then does the
  // finite check and picks the mode.
  b2Vec2 f = body_->GetWorldVector(B(localForce));
  AddForce({f.x, f.y}, mode);
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode) {
  if (!body_ || !CheckFinite(this, "AddForceAtPosition", Finite(force) && Finite(worldPoint))) return;
  // Unlike AddForce, a push off the centre of mass also turns the body.
  if (mode == ForceMode2D::Force)
    body_->ApplyForce(B(force), B(worldPoint), true);
  else
    body_->ApplyLinearImpulse(B(force), B(worldPoint), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!body_ || !CheckFinite(this, "AddTorque", Finite(torque))) return;
  if (mode == ForceMode2D::Force)
    body_->ApplyTorque(torque, true);
  else
    body_->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::Sleep() {
  if (body_)
    body_->SetAwake(false);
  else
    pendingSleep_ = true;
}

void Rigidbody2D::WakeUp() {
  if (body_)
    body_->SetAwake(true);
  else
    pendingSleep_ = false;
}

bool Rigidbody2D::IsSleeping() const {
  // Without a body this is a forecast. WakeUp clears only pendingSleep_, so StartAsleep still
  // reads as sleeping.
  if (!body_) return pendingSleep_ || sleepMode == RigidbodySleepMode2D::StartAsleep;
  return !body_->IsAwake();
}

void Rigidbody2D::SetSimulated(bool s) {
  simulated_ = s;
  if (body_) world_->ApplySimulated(this);
}

Vector2 Rigidbody2D::position() const {
  if (!body_) {
    Vector3 p = transform()->position();
    return {p.x, p.y};
  }
  b2Vec2 p = body_->GetPosition();
  return {p.x, p.y};
}

// Box2D does not wrap its angle, so a body that has turned one and a quarter times reads 450, not
// 90.
float Rigidbody2D::rotation() const { return body_ ? body_->GetAngle() * kRad2Deg : transform()->eulerAngles().z; }

void Rigidbody2D::SetPosition(Vector2 p) {
  if (!CheckFinite(this, "position", Finite(p))) return;
  if (!body_) {
    // Physics is flat, so the transform's own z is carried over.
    Vector3 cur = transform()->position();
    transform()->SetPosition({p.x, p.y, cur.z});
    return;
  }
  World::Scope scope(world_);
  // Teleport takes a whole pose, so the current rotation is passed to keep it. WriteBack follows,
  // once the body has its new pose.
  world_->Teleport(this, p, rotation());
  world_->WriteBack(this);
}

void Rigidbody2D::SetRotation(float degrees) {
  if (!CheckFinite(this, "rotation", Finite(degrees))) return;
  if (!body_) {
    Vector3 e = transform()->eulerAngles();
    transform()->SetEulerAngles({e.x, e.y, degrees});
    return;
  }
  World::Scope scope(world_);
  world_->Teleport(this, position(), degrees);
  world_->WriteBack(this);
}

void Rigidbody2D::MovePosition(Vector2 p) {
  if (!CheckFinite(this, "MovePosition", Finite(p))) return;
  if (!body_) return SetPosition(p);
  // Only records a target and queues the component; position() is unchanged on return. A second
  // call before the queue is handled replaces the target. Position and rotation have separate
  // flags, so both can be pending and QueueMove can receive the same component twice.
  moveTarget_ = true;
  movePosition_ = p;
  world_->QueueMove(this);
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (!CheckFinite(this, "MoveRotation", Finite(degrees))) return;
  if (!body_) return SetRotation(degrees);
  rotateTarget_ = true;
  moveRotation_ = degrees;
  world_->QueueMove(this);
}

// ---- ConstantForce2D -------------------------------------------------------

void ConstantForce2D::OnEnable() {
  if (World* w = World::Current(true)) w->AddForce(this);
}

void ConstantForce2D::OnDisable() {
  if (world_) world_->RemoveForce(this);
}

void ConstantForce2D::OnDestroy() {
  if (world_) world_->RemoveForce(this);
}

// ---- registration ----------------------------------------------------------

struct RigidbodyFields {
  // Plain members register by pointer. Those needing validation or a companion flag use Custom,
  // which takes a loader, returning false with err set on bad input, and a copier.
  static void Register(ComponentFields<Rigidbody2D>& f) {
    f.Enum("bodyType", &Rigidbody2D::bodyType,
           {{"Dynamic", RigidbodyType2D::Dynamic},
            {"Kinematic", RigidbodyType2D::Kinematic},
            {"Static", RigidbodyType2D::Static}});
    f.Field("gravityScale", &Rigidbody2D::gravityScale);
    f.Field("drag", &Rigidbody2D::drag);
    f.Field("angularDrag", &Rigidbody2D::angularDrag);
    f.Field("sharedMaterial", &Rigidbody2D::sharedMaterial);
    f.Enum("sleepMode", &Rigidbody2D::sleepMode,
           {{"NeverSleep", RigidbodySleepMode2D::NeverSleep},
            {"StartAwake", RigidbodySleepMode2D::StartAwake},
            {"StartAsleep", RigidbodySleepMode2D::StartAsleep}});
    f.Enum("collisionDetection", &Rigidbody2D::collisionDetection,
           {{"Discrete", CollisionDetectionMode2D::Discrete}, {"Continuous", CollisionDetectionMode2D::Continuous}});
    f.Custom(
        "mass",
        [](Rigidbody2D& rb, const Json& j, LoadContext&, std::string& err) {
          // The type test comes first so that get is not tried on text. The comma expression sets
          // err and then yields false.
          if (!j.is_number() || !(j.get<float>() > 0)) return err = "expected a number above zero", false;
          rb.massSet_ = true;
          rb.mass_ = j.get<float>();
          return true;
        },
        [](Rigidbody2D& d, const Rigidbody2D& s) {
          // An unset source clears the flag but leaves the destination's own mass_ number alone.
          d.massSet_ = s.massSet_;
          if (s.massSet_) d.mass_ = s.mass_;
        });
    // An integer mask, or a list of names ("FreezePositionX", "FreezePositionY", "FreezeRotation").
    f.Custom(
        "constraints",
        [](Rigidbody2D& rb, const Json& j, LoadContext&, std::string& err) {
          if (j.is_number_integer()) {
            int v = j.get<int>();
            // Out-of-range masks are refused here, whereas SetConstraints trims them.
            if (v < 0 || v > RigidbodyConstraints2D::FreezeAll) return err = "expected a mask from 0 to 7", false;
            rb.constraints_ = v;
            return true;
          }
          if (!j.is_array()) return err = "expected a mask or a list of freeze names", false;
          // Names are combined with OR, so repeats are harmless and an empty list means no
          // constraints. The result is stored only after the whole list passes, so one bad name
          // leaves the old mask.
          int v = 0;
          for (auto& e : j) {
            // An entry that is not a string becomes empty text and ends up in the unknown-name
            // error.
            std::string n = e.is_string() ? e.get<std::string>() : "";
            if (n == "FreezePositionX")
              v |= RigidbodyConstraints2D::FreezePositionX;
            else if (n == "FreezePositionY")
              v |= RigidbodyConstraints2D::FreezePositionY;
            else if (n == "FreezeRotation")
              v |= RigidbodyConstraints2D::FreezeRotation;
            else if (n == "FreezePosition")
              v |= RigidbodyConstraints2D::FreezePosition;
            else if (n == "FreezeAll")
              v |= RigidbodyConstraints2D::FreezeAll;
            else
              return err = "unknown freeze '" + n + "'", false;
          }
          rb.constraints_ = v;
          return true;
        },
        [](Rigidbody2D& d, const Rigidbody2D& s) { d.constraints_ = s.constraints_; });
    f.Custom(
        "simulated",
        [](Rigidbody2D& rb, const Json& j, LoadContext&, std::string& err) {
          if (!j.is_boolean()) return err = "expected true or false", false;
          rb.simulated_ = j.get<bool>();
          return true;
        },
        [](Rigidbody2D& d, const Rigidbody2D& s) { d.simulated_ = s.simulated_; });
  }
};

// The constructor of this static object does the registering, so no explicit call is needed.
static RegisterComponent<Rigidbody2D> regRigidbody("Rigidbody2D", [](auto& f) { RigidbodyFields::Register(f); });

static RegisterComponent<ConstantForce2D> regConstantForce("ConstantForce2D", [](auto& f) {
  f.Field("force", &ConstantForce2D::force);
  f.Field("relativeForce", &ConstantForce2D::relativeForce);
  f.Field("torque", &ConstantForce2D::torque);
});

}  // namespace ib
