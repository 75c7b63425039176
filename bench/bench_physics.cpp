// The physics layer against plain Box2D on a world of falling strokes, a pile
// of drawn strokes in a level (physics only, 0 to 6,000 segment colliders),
// and the painter's assist search (360 directions x 50 probes, one ray each).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include <time.h>

#include "StepClock.h"
#include "World.h"
#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "platform/physics/PhysicsScenes.h"

namespace {

using namespace ib;
// The game thread's own processor time, in ms: on a shared machine a step's
// wall time also holds whatever else ran meanwhile.
double ThreadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// A stroke as the painter leaves it once the finger lifts: a "Line" body with
// one "Segment" box (0.1 thick) per pair of points, the mass from the length.
// Built inactive and switched on whole, so that every box goes into the world
// once at its final size.
GameObject* MakeDrawnStroke(GameObject* parent, const std::vector<Vector2>& points) {
  GameObject* line = GameObject::Create("Line", parent);
  line->SetActive(false);
  line->tag = "Line";
  line->transform()->SetPosition({0, 0, 1});
  auto* rb = line->AddComponent<Rigidbody2D>();
  float length = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    Vector2 a = points[i - 1], b = points[i];
    float len = Vector2::Distance(a, b);
    GameObject* seg = GameObject::Create("Segment", line);
    seg->tag = "Line";
    Vector2 mid = (a + b) * 0.5f;
    seg->transform()->SetLocalPosition({mid.x, mid.y, 0});
    // The painter's slope angle, -90 to 90.
    float angle = b.x == a.x ? 90.0f : std::atan((b.y - a.y) / (b.x - a.x)) * kRad2Deg;
    seg->transform()->SetLocalEulerAngles({0, 0, angle});
    seg->AddComponent<BoxCollider2D>()->SetSize({len, 0.1f});
    length += len;
  }
  rb->SetMass(length < 0.5f ? 18.0f : 6.0f * length);
  line->SetActive(true);
  return line;
}

// Plain Box2D with the layer's rule for continuous detection (World.h): a
// touching pair too slow to pass through itself is left out of the step's
// time-of-impact pass. The stroke world has no bullets.
struct SlowPairs : b2ContactListener {
  std::vector<float> reach;  // by body, indexed through the body's user data
  std::vector<b2Contact*> off;
  float dt = 0.02f;
  float Reach(b2Body* b) const { return reach[b->GetUserData().pointer]; }
  void PostSolve(b2Contact* k, const b2ContactImpulse*) override {
    b2Body* a = k->GetFixtureA()->GetBody();
    b2Body* b = k->GetFixtureB()->GetBody();
    if (a->GetType() == b2_dynamicBody && b->GetType() == b2_dynamicBody && !a->IsBullet() && !b->IsBullet()) return;
    if (!physics::SlowPair(k, Reach(a), Reach(b), dt)) return;
    k->SetEnabled(false);
    off.push_back(k);
  }
  void Step(b2World& w) {
    w.Step(dt, 8, 3);
    for (b2Contact* k : off) k->SetEnabled(true);
    off.clear();
  }
};

// The same world in plain Box2D: every body and fixture of the layer's world
// made again in the same order with the same numbers, so that both step the
// very same simulation (checked by comparing the final states bit for bit).
std::unique_ptr<b2World> CopyWorld(b2World& src, SlowPairs& rule) {
  auto dst = std::make_unique<b2World>(src.GetGravity());
  dst->SetContactListener(&rule);
  std::vector<b2Body*> bodies;
  for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
  std::reverse(bodies.begin(), bodies.end());  // Box2D lists the newest first
  for (b2Body* s : bodies) {
    b2BodyDef bd;
    bd.type = s->GetType();
    bd.position = s->GetPosition();
    bd.angle = s->GetAngle();
    bd.linearVelocity = s->GetLinearVelocity();
    bd.angularVelocity = s->GetAngularVelocity();
    bd.linearDamping = s->GetLinearDamping();
    bd.angularDamping = s->GetAngularDamping();
    bd.allowSleep = s->IsSleepingAllowed();
    bd.awake = s->IsAwake();
    bd.fixedRotation = s->IsFixedRotation();
    bd.bullet = s->IsBullet();
    bd.enabled = s->IsEnabled();
    bd.gravityScale = s->GetGravityScale();
    bd.userData.pointer = rule.reach.size();
    b2Body* d = dst->CreateBody(&bd);
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = s->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
    std::reverse(fixtures.begin(), fixtures.end());
    for (b2Fixture* f : fixtures) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.restitutionThreshold = f->GetRestitutionThreshold();
      fd.density = f->GetDensity();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      d->CreateFixture(&fd);
    }
    if (bd.type == b2_dynamicBody) {
      b2MassData md;
      s->GetMassData(&md);
      d->SetMassData(&md);
    }
    rule.reach.push_back(physics::BodyReach(d));
  }
  return dst;
}

// Every body's pose and velocity, bit for bit, in the world's own order.
uint64_t WorldHash(b2World& w) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    h = (h ^ u) * 1099511628211ull;
  };
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    mix(b->GetPosition().x), mix(b->GetPosition().y), mix(b->GetAngle());
    mix(b->GetLinearVelocity().x), mix(b->GetLinearVelocity().y), mix(b->GetAngularVelocity());
  }
  return h;
}

b2World& Box2DOf(Engine&) { return PhysicsWorld::Get()->impl().b2(); }

// Box2D's step profile (box2dRatio, ownMs) is read with the layer's own step
// clock, switched on for the whole bench.
const bool kStepProfiling = (physics::SetStepProfiling(true), true);

// 1 when Box2D's steps time themselves with the layer's clock: with
// profiling off, a step of a plain world then reads 0.
double OwnStepClock() {
  b2World w(b2Vec2(0, -10));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2PolygonShape box;
  box.SetAsBox(0.5f, 0.5f);
  w.CreateBody(&def)->CreateFixture(&box, 1);
  physics::SetStepProfiling(false);
  w.Step(1 / 60.0f, 8, 3);
  physics::SetStepProfiling(kStepProfiling);
  return w.GetProfile().step == 0 ? 1 : 0;
}

// ---- the stroke world ----------------------------------------------------

// 300 strokes of 40 segments (0.1 long, 0.1 thick, as the painter makes them),
// slightly tilted, in two staggered rows above a long floor: the lower row
// lands on the floor, the upper one across two strokes of the lower. The
// strokes never sleep, so that the whole world is solved every step.
constexpr int kStrokes = 300, kSegments = 40, kSteps = 300;
constexpr float kSegment = 0.1f;

// Hears every contact with the floor, as level pieces do.
struct FloorListener : Component {
  long long enters = 0, stays = 0, exits = 0;
  void OnCollisionEnter2D(const Collision2D& c) override { enters += c.contactCount() > 0; }
  void OnCollisionStay2D(const Collision2D& c) override { stays += c.contactCount() > 0; }
  void OnCollisionExit2D(const Collision2D&) override { ++exits; }
};

struct StrokeWorld {
  std::unique_ptr<Engine> engine;
  FloorListener* listener = nullptr;
};

StrokeWorld MakeStrokeWorld() {
  StrokeWorld w;
  w.engine = std::make_unique<Engine>();
  GameObject* floor = GameObject::Create("floor");
  floor->SetActive(false);
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider2D>()->SetSize({720, 1});
  w.listener = floor->AddComponent<FloorListener>();
  floor->SetActive(true);
  GameObject* level = GameObject::Create("level");
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> tilt(-10, 10);
  for (int i = 0; i < kStrokes; ++i) {
    int row = i % 2, col = i / 2;
    Vector2 start{-340.0f + col * 4.5f + row * 2.25f, 1.0f + row * 2.0f};
    float r = tilt(rng) * kDeg2Rad;
    std::vector<Vector2> pts;
    for (int k = 0; k <= kSegments; ++k) pts.push_back(start + Vector2{std::cos(r), std::sin(r)} * (kSegment * k));
    GameObject* line = MakeDrawnStroke(level, pts);
    line->GetComponent<Rigidbody2D>()->sleepMode = RigidbodySleepMode2D::NeverSleep;
  }
  w.engine->Frame(0);  // starts run before the first step, as in a level
  // What the first step would take in: the bodies' fields and masses.
  physics::World& world = PhysicsWorld::Get()->impl();
  world.PullTransforms(true);
  for (Rigidbody2D* rb : FindObjectsOfType<Rigidbody2D>()) world.ResolveMass(rb);
  return w;
}

struct StrokeRun {
  double seconds = 0;
  uint64_t hash = 0;
  double box2dMs = 0;  // the time of Box2D's own steps (its profile's wall clock)
};

StrokeRun RunRaw() {
  StrokeWorld w = MakeStrokeWorld();
  SlowPairs rule;
  std::unique_ptr<b2World> raw = CopyWorld(Box2DOf(*w.engine), rule);
  w.engine.reset();
  double inBox2D = 0;
  double t0 = ThreadMs();
  for (int i = 0; i < kSteps; ++i) {
    rule.Step(*raw);
    inBox2D += raw->GetProfile().step;
  }
  StrokeRun r{(ThreadMs() - t0) / 1e3, WorldHash(*raw), inBox2D};
  return r;
}

StrokeRun RunLayer(long long* stays = nullptr) {
  StrokeWorld w = MakeStrokeWorld();
  double inBox2D = 0;
  double t0 = ThreadMs();
  for (int i = 0; i < kSteps; ++i) {
    w.engine->Frame(w.engine->fixedDeltaTime);
    inBox2D += Box2DOf(*w.engine).GetProfile().step;
  }
  StrokeRun r{(ThreadMs() - t0) / 1e3, WorldHash(Box2DOf(*w.engine)), inBox2D};
  if (stays) *stays = w.listener->stays;
  return r;
}

void BM_StrokeWorld_RawBox2D(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(RunRaw().seconds);
}
BENCHMARK(BM_StrokeWorld_RawBox2D)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_StrokeWorld_Platform(benchmark::State& state) {
  long long stays = 0;
  StrokeRun run;
  for (auto _ : state) {
    run = RunLayer(&stays);
    state.SetIterationTime(run.seconds);
  }
  state.counters["floorStays"] = static_cast<double>(stays);
  // The layer's own share: outside Box2D's steps (its clock is the wall's:
  // a rough figure on a busy machine).
  state.counters["ownMs"] = run.seconds * 1e3 - run.box2dMs;
}
BENCHMARK(BM_StrokeWorld_Platform)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The layer's cost over plain Box2D stepping the same world: three pairs of
// runs in turn (raw first, then the layer first, ...), the median of the
// pairs' ratios, against the goal of 1.05. Both are timed in the thread's
// processor time.
void BM_StrokeWorld_LayerOverRaw(benchmark::State& state) {
  std::vector<double> ratios, raws, layers, box2dRatios;
  bool same = true;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      StrokeRun raw, layer;
      if (round % 2 == 0) {
        raw = RunRaw();
        layer = RunLayer();
      } else {
        layer = RunLayer();
        raw = RunRaw();
      }
      same = same && raw.hash == layer.hash;
      raws.push_back(raw.seconds * 1e3);
      layers.push_back(layer.seconds * 1e3);
      ratios.push_back(layer.seconds / raw.seconds);
      box2dRatios.push_back(layer.box2dMs / raw.box2dMs);
    }
    state.SetIterationTime(Median(layers) / 1e3);
  }
  state.counters["rawMs"] = Median(raws);
  state.counters["layerMs"] = Median(layers);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratioMin"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["goal"] = 1.05;
  // Box2D's own steps inside the layer against the plain ones: above 1 when
  // the layer's memory traffic between steps slows Box2D down.
  state.counters["box2dRatio"] = Median(box2dRatios);
  // 1 when both stepped the very same simulation (the ratio is then the layer's own cost).
  state.counters["sameState"] = same ? 1 : 0;
  state.counters["ownStepClock"] = OwnStepClock();
}
BENCHMARK(BM_StrokeWorld_LayerOverRaw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// ---- the pile ------------------------------------------------------------

// Strokes of one second of drawing (60 segments of 0.08 to 0.12) of three
// kinds in turn: gentle lines and arcs, zigzags, and tight loops. They are
// dropped into a walled level 11.3 wide, with the boy (a ball of 0.6 on
// continuous detection, pushed by his run force) running into them. For each
// size: the pile is dropped and left to settle off the clock, then three more
// strokes land on it a second apart and every step of those three seconds is
// timed (processor time of the thread), the frames a player sees while the
// pile wakes.
constexpr int kPileSegments = 60;
constexpr float kLevelHalfWidth = 5.65f;

std::vector<Vector2> Scribble(std::mt19937& rng, Vector2 start, int kind) {
  std::uniform_real_distribution<float> len(0.08f, 0.12f), unit(-1, 1);
  std::vector<Vector2> pts{start};
  float a = kind == 2 ? unit(rng) * 3.1416f : unit(rng) * 0.7f + (unit(rng) < 0 ? 3.1416f : 0.0f);
  float spin = kind == 2 ? 0.25f * (unit(rng) < 0 ? -1 : 1) : unit(rng) * 0.03f;
  int nextTurn = 8 + static_cast<int>(4 * (unit(rng) + 1));
  Vector2 p = start;
  for (int i = 0; i < kPileSegments; ++i) {
    if (kind == 2)
      spin = std::clamp(spin + unit(rng) * 0.05f, -0.35f, 0.35f);
    else
      spin = std::clamp(spin + unit(rng) * 0.01f, -0.04f, 0.04f);
    a += spin;
    if (kind == 1 && i == nextTurn) {
      a += (unit(rng) < 0 ? -1 : 1) * (2.6f + 0.3f * unit(rng));
      nextTurn += 8 + static_cast<int>(4 * (unit(rng) + 1));
    }
    Vector2 q = p + Vector2{std::cos(a), std::sin(a)} * len(rng);
    if (std::fabs(q.x) > kLevelHalfWidth - 0.2f) {  // the pen turns back at the walls
      a = 3.1416f - a;
      q = p + Vector2{std::cos(a), std::sin(a)} * len(rng);
    }
    pts.push_back(q);
    p = q;
  }
  return pts;
}

struct Pile {
  std::unique_ptr<Engine> engine;
  GameObject* level = nullptr;
  std::mt19937 rng{7};
  int strokes = 0;
};

GameObject* StaticBox(GameObject* parent, Vector2 pos, Vector2 size) {
  GameObject* go = GameObject::Create("wall", parent);
  go->transform()->SetPosition({pos.x, pos.y, 0});
  go->AddComponent<BoxCollider2D>()->SetSize(size);
  return go;
}

// One stroke in lane `lane` of four across the level.
void DropStroke(Pile& p, int lane, float height) {
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  float x = -3.9f + 2.6f * static_cast<float>(lane % 4) + jitter(p.rng);
  MakeDrawnStroke(p.level, Scribble(p.rng, {x, height}, p.strokes % 3));
  ++p.strokes;
}

float PileTop() {
  float top = 0;
  for (BoxCollider2D* c : FindObjectsOfType<BoxCollider2D>())
    if (c->gameObject()->name == "Segment") top = std::max(top, c->bounds().yMax());
  return top;
}

Pile MakePile(int colliders) {
  Pile p;
  p.engine = std::make_unique<Engine>();
  p.level = GameObject::Create("level");
  StaticBox(p.level, {0, -0.5f}, {2 * kLevelHalfWidth + 1, 1});
  StaticBox(p.level, {-kLevelHalfWidth - 0.5f, 20}, {1, 42});
  StaticBox(p.level, {kLevelHalfWidth + 0.5f, 20}, {1, 42});
  GameObject* boy = GameObject::Create("ball", p.level);
  boy->tag = "Player";
  boy->transform()->SetPosition({-kLevelHalfWidth + 0.7f, 0.6f, 0});
  auto* rb = boy->AddComponent<Rigidbody2D>();
  rb->drag = 2;
  rb->collisionDetection = CollisionDetectionMode2D::Continuous;
  boy->AddComponent<CircleCollider2D>()->SetRadius(0.6f);
  boy->AddComponent<ConstantForce2D>()->force = {4.5f, 0};
  p.engine->Frame(0);
  // Waves of four strokes a second, from just above the pile.
  while (p.strokes * kPileSegments < colliders) {
    float top = PileTop();
    for (int i = 0; i < 4 && p.strokes * kPileSegments < colliders; ++i) DropStroke(p, i, top + 2.0f + (i % 2) * 1.5f);
    scenes::Step(*p.engine, 50);
  }
  scenes::Step(*p.engine, 150);
  return p;
}

void BM_StrokePile(benchmark::State& state) {
  const int colliders = static_cast<int>(state.range(0));
  std::vector<double> ms;
  double awake = 0;
  int segs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Pile p = MakePile(colliders);
    state.ResumeTiming();
    auto all = FindObjectsOfType<Rigidbody2D>();
    for (int drop = 0; drop < 3; ++drop) {
      DropStroke(p, drop + 1, PileTop() + 2.0f);
      all = FindObjectsOfType<Rigidbody2D>();
      for (int i = 0; i < 50; ++i) {
        double t0 = ThreadMs();
        p.engine->Frame(p.engine->fixedDeltaTime);
        ms.push_back(ThreadMs() - t0);
        int n = 0;
        for (Rigidbody2D* rb : all) n += rb->IsAwake();
        awake += static_cast<double>(n) / static_cast<double>(all.size());
      }
    }
    segs = PhysicsWorld::Get()->colliderCount();
    state.PauseTiming();
    p.engine.reset();
    state.ResumeTiming();
  }
  state.counters["colliders"] = segs;
  state.counters["p50Ms"] = Median(ms);
  state.counters["p95Ms"] = Percentile(ms, 0.95);
  state.counters["maxMs"] = *std::max_element(ms.begin(), ms.end());
  state.counters["awakeShare"] = awake / static_cast<double>(ms.size());
  state.counters["goalP95Ms"] = 8;
}
BENCHMARK(BM_StrokePile)->DenseRange(0, 6000, 1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- queries --------------------------------------------------------------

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
