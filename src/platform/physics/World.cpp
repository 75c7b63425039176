// The physics world: its lifetime. World.h lists where each section lives.
#include "World.h"

namespace ib::physics {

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

}  // namespace ib::physics
