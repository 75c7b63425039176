#pragma once
// Small physics scenes shared by the physics tests and bench_physics.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Physics2D.h"

namespace ib::scenes {

/// Runs exactly `n` physics steps (one per frame).
inline void Step(Engine& e, int n = 1) {
  for (int i = 0; i < n; ++i) e.Frame(e.fixedDeltaTime);
}

/// A box: static when `body` is false, else with a Rigidbody2D of `type`.
inline GameObject* MakeBox(const std::string& name, Vector2 pos, Vector2 size, bool body = false,
                           RigidbodyType2D type = RigidbodyType2D::Dynamic, GameObject* parent = nullptr) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetPosition({pos.x, pos.y, 0});
  if (body) go->AddComponent<Rigidbody2D>()->SetBodyType(type);
  go->AddComponent<BoxCollider2D>()->SetSize(size);
  return go;
}

/// A drawn stroke as the painter builds it: a "Line" body with one child
/// "Segment" box collider per segment, laid from `start` at `angle` degrees.
/// The body's origin is at `start`.
inline GameObject* MakeStroke(GameObject* parent, Vector2 start, int segments, float segmentLength, float angle = 0,
                              float thickness = 0.1f) {
  GameObject* line = GameObject::Create("Line", parent);
  line->transform()->SetPosition({start.x, start.y, 1});
  line->tag = "Line";
  auto* rb = line->AddComponent<Rigidbody2D>();
  float r = angle * kDeg2Rad;
  Vector2 dir{std::cos(r), std::sin(r)};
  for (int i = 0; i < segments; ++i) {
    GameObject* seg = GameObject::Create("Segment", line);
    seg->tag = "Line";
    Vector2 mid = dir * (segmentLength * (static_cast<float>(i) + 0.5f));
    seg->transform()->SetLocalPosition({mid.x, mid.y, 0});
    seg->transform()->SetLocalEulerAngles({0, 0, angle});
    seg->AddComponent<BoxCollider2D>()->SetSize({segmentLength, thickness});
  }
  rb->SetMass(segments * segmentLength < 0.5f ? 18.0f : 6.0f * segments * segmentLength);
  return line;
}

/// Counts physics callbacks; `perStep` holds (enters, stays, exits) of each step.
struct EventCounter : Component {
  struct Counts {
    int enter = 0, stay = 0, exit = 0;
  };
  Counts trigger, collision;
  std::vector<Counts> perStep;
  long long lastStep = -1;
  std::vector<Collision2D> collisions;  // copies of the enter callbacks
  std::vector<Collider2D*> others;      // the other collider of every trigger enter
  bool keepCopies = false;

  Counts& Now() {
    long long s = PhysicsWorld::Get()->stepCount();
    if (s != lastStep) {
      perStep.emplace_back();
      lastStep = s;
    }
    return perStep.back();
  }
  void OnTriggerEnter2D(Collider2D* o) override {
    ++trigger.enter, ++Now().enter;
    if (keepCopies) others.push_back(o);
  }
  void OnTriggerStay2D(Collider2D*) override { ++trigger.stay, ++Now().stay; }
  void OnTriggerExit2D(Collider2D*) override { ++trigger.exit, ++Now().exit; }
  void OnCollisionEnter2D(const Collision2D& c) override {
    ++collision.enter, ++Now().enter;
    if (keepCopies) collisions.push_back(c);
  }
  void OnCollisionStay2D(const Collision2D&) override { ++collision.stay, ++Now().stay; }
  void OnCollisionExit2D(const Collision2D&) override { ++collision.exit, ++Now().exit; }
};

/// A hash of every body's pose and velocity, bit for bit.
inline uint64_t StateHash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) h = (h ^ ((u >> (8 * i)) & 0xff)) * 1099511628211ull;
  };
  for (Rigidbody2D* rb : FindObjectsOfType<Rigidbody2D>()) {
    Vector2 p = rb->position(), v = rb->velocity();
    mix(p.x), mix(p.y), mix(rb->rotation()), mix(v.x), mix(v.y), mix(rb->angularVelocity());
  }
  return h;
}

}  // namespace ib::scenes
