// The physics layer against plain Box2D on a world of falling strokes, and
// the painter's assist search (360 directions x 50 probes, one ray each).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <random>

#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "platform/physics/PhysicsScenes.h"

namespace {

using namespace ib;

// 300 strokes of 40 segments (0.1 long, 0.1 thick, as the painter makes them),
// slightly tilted, in two staggered rows above a long floor: the lower row
// lands on the floor, the upper one across two strokes of the lower. The
// strokes never sleep, so that both versions solve the same work every step
// (the chained pile would fall asleep at a slightly different step in each,
// which says nothing about the layer).
constexpr int kStrokes = 300, kSegments = 40, kSteps = 300;
constexpr float kSegment = 0.1f;

struct StrokeLayout {
  Vector2 start;
  float angle;
};

std::vector<StrokeLayout> Layout() {
  std::vector<StrokeLayout> out;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> tilt(-10, 10);
  for (int i = 0; i < kStrokes; ++i) {
    int row = i % 2, col = i / 2;
    out.push_back({{-340.0f + col * 4.5f + row * 2.25f, 1.0f + row * 2.0f}, tilt(rng)});
  }
  return out;
}

// Hears every contact with the floor, as level pieces do.
struct FloorListener : Component {
  long long enters = 0, stays = 0, exits = 0;
  void OnCollisionEnter2D(const Collision2D& c) override { enters += c.contactCount() > 0; }
  void OnCollisionStay2D(const Collision2D& c) override { stays += c.contactCount() > 0; }
  void OnCollisionExit2D(const Collision2D&) override { ++exits; }
};

// The fastest run of each, for the ratio (the least disturbed by other work on the machine).
double rawSeconds = 0;

void BM_StrokeWorld_RawBox2D(benchmark::State& state) {
  auto layout = Layout();
  long long contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    b2BodyDef fd;
    b2Body* floor = world->CreateBody(&fd);
    b2PolygonShape box;
    box.SetAsBox(360, 0.5f, b2Vec2(0, -0.5f), 0);
    b2FixtureDef ff;
    ff.shape = &box;
    ff.friction = 0.4f;
    floor->CreateFixture(&ff);
    for (const StrokeLayout& s : layout) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position.Set(s.start.x, s.start.y);
      bd.allowSleep = false;
      bd.angularDamping = 0.05f;  // Rigidbody2D's default angular drag
      b2Body* b = world->CreateBody(&bd);
      float r = s.angle * kDeg2Rad;
      b2Vec2 dir(std::cos(r), std::sin(r));
      for (int k = 0; k < kSegments; ++k) {
        b2Vec2 mid = (kSegment * (k + 0.5f)) * dir;
        b2PolygonShape seg;
        seg.SetAsBox(kSegment / 2, 0.05f, mid, r);
        b2FixtureDef sf;
        sf.shape = &seg;
        sf.density = 1;
        sf.friction = 0.4f;
        b->CreateFixture(&sf);
      }
      // The painter's mass for a stroke, with inertia scaled to it.
      b2MassData md;
      b->GetMassData(&md);
      float m1 = 6.0f * kSegments * kSegment, cc = b2Dot(md.center, md.center);
      md.I = (md.I - md.mass * cc) * (m1 / md.mass) + m1 * cc;
      md.mass = m1;
      b->SetMassData(&md);
    }
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) world->Step(0.02f, 8, 3);
    double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rawSeconds = rawSeconds > 0 ? std::min(rawSeconds, run) : run;
    contacts = world->GetContactCount();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(BM_StrokeWorld_RawBox2D)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StrokeWorld_Platform(benchmark::State& state) {
  auto layout = Layout();
  double seconds = 0;
  long long stays = 0, pairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<Engine>();
    GameObject* floor = scenes::MakeBox("floor", {0, -0.5f}, {720, 1});
    auto* listener = floor->AddComponent<FloorListener>();
    GameObject* level = GameObject::Create("level");
    for (const StrokeLayout& s : layout) {
      GameObject* line = scenes::MakeStroke(level, s.start, kSegments, kSegment, s.angle);
      line->GetComponent<Rigidbody2D>()->sleepMode = RigidbodySleepMode2D::NeverSleep;
    }
    engine->Frame(0);  // starts run before the first step, as in a level
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) engine->Frame(engine->fixedDeltaTime);
    double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    seconds = seconds > 0 ? std::min(seconds, run) : run;
    stays = listener->stays;
    pairs = PhysicsWorld::Get()->touchingPairCount();
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["floorStays"] = static_cast<double>(stays);
  state.counters["touchingPairs"] = static_cast<double>(pairs);
  // Fastest against fastest; the target is at most 1.15.
  if (rawSeconds > 0) state.counters["ratioToRaw"] = seconds / rawSeconds;
}
BENCHMARK(BM_StrokeWorld_Platform)->Unit(benchmark::kMillisecond)->Iterations(2);

// The painter's search for a free point near a blocked one: from `last`, 360
// directions, 50 probes of 0.025 each, a ray from `last` to every probe (the
// painter casts only for probes nearer the finger than the best so far; this
// casts them all). A level: 200 colliders of every kind in a 12 x 21 area.
void BM_AssistSearch(benchmark::State& state) {
  Engine engine;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(-6, 6), y(-10.5f, 10.5f), s(0.2f, 1.5f), a(0, 180);
  for (int i = 0; i < 200; ++i) {
    GameObject* go = GameObject::Create("piece");
    go->transform()->SetPosition({x(rng), y(rng), 0});
    go->transform()->SetLocalEulerAngles({0, 0, a(rng)});
    switch (i % 5) {
      case 0:
        go->AddComponent<CircleCollider2D>()->SetRadius(s(rng) * 0.5f);
        break;
      case 1:
        go->AddComponent<PolygonCollider2D>()->SetPath(0, {{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.4f}, {0, 1}});
        break;
      case 2:
        go->AddComponent<CapsuleCollider2D>()->SetSize({s(rng) * 0.5f, s(rng)});
        break;
      case 3: {
        auto* c = go->AddComponent<BoxCollider2D>();
        c->SetSize({s(rng), 0.1f});
        c->SetIsTrigger(true);
        break;
      }
      default:
        go->AddComponent<BoxCollider2D>()->SetSize({s(rng), s(rng)});
        break;
    }
  }
  scenes::Step(engine);
  const Vector2 last{0.3f, 0.2f}, wanted{1.2f, 0.9f};
  long long hits = 0;
  for (auto _ : state) {
    Vector2 dir = (wanted - last).normalized(), best = last;
    for (int deg = 0; deg < 360; ++deg) {
      float r = deg * kDeg2Rad;
      Vector2 d{dir.x * std::cos(r) - dir.y * std::sin(r), dir.x * std::sin(r) + dir.y * std::cos(r)};
      Vector2 c = last;
      for (int k = 0; k < 50; ++k) {
        c += d * 0.025f;
        float len = std::max(0.3f, Vector2::Distance(last, c));
        RaycastHit2D hit = Physics2D::Raycast(last, c - last, len);
        if (hit)
          ++hits;
        else if (Vector2::Distance(c, wanted) < Vector2::Distance(best, wanted))
          best = c;
      }
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["raysPerSearch"] = 360 * 50;
  state.counters["hitShare"] = static_cast<double>(hits) / (360.0 * 50 * state.iterations());
}
BENCHMARK(BM_AssistSearch)->Unit(benchmark::kMillisecond);

}  // namespace
