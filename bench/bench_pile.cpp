// A scribbling player piles strokes into a real level: one-second strokes
// of about 60 segments, drawn a point a frame through the game's own touch
// input and painter, let go, and the next one begun a moment later. Every
// frame is timed in two parts: the frame loop without drawing (input, the
// fixed steps with the physics, the game's callbacks; "physics" below) and
// the drawing of the frame (world and screens; "render"). The frames are
// grouped by the segment colliders lying in the level when they ran, in
// bands of 500 centred on 0, 500, ... 6,000, and each band prints its median
// and 95th percentile, for physics, render and their sum, beside the frame's
// goal (the sum's 95th percentile within 16.7 ms).
//
// The level cannot end while the pile grows: the boy stands where he is (his
// running script is off, his body stays as it is, continuous collision and
// all), and the girl neither meets him nor falls out of the game.
//
// IB_PILE_MAX=N stops at N colliders; IB_PILE_PNG=PREFIX saves the last frame
// as PREFIX-WxH.png; IB_PILE_CPU=1 times the thread's processor time instead
// of the clock's (a busy shared machine then adds less noise; the rows the
// raster's helper thread fills are not in it, so its render column is the
// main thread's share only). The runs are
// deterministic: the same build draws the same pile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "actors/Ball.h"
#include "actors/GirlBall.h"
#include "actors/Switch.h"
#include "drawing/PhysicsLinePainter.h"
#include "flow/GameApp.h"
#include "flow/GameController.h"
#include "flow/Level.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ImageIO.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"
#include "services/GameLog.h"

namespace ib {
namespace {

constexpr int kBand = 500;
constexpr double kGoalMs = 16.7;
constexpr int kGoalColliders = 3000;

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

struct Band {
  std::vector<double> physics, render, total;
};

class Pile {
 public:
  Pile(Engine& engine, unsigned seed) : engine_(engine), rng_(seed) {
    render_ = engine.GetOrAddSystem<RenderSystem>();
    render_->drawEveryFrame = false;
  }

  Level* level() const {
    GameController* gc = GameController::Instance.get();
    return gc ? gc->level() : nullptr;
  }

  bool WaitForLevel() {
    for (int i = 0; i < 600; ++i) {
      Level* lv = level();
      if (lv && lv->GetComponent<PhysicsLinePainter>() && !lv->GetEndState()) return true;
      engine_.Frame(1.0 / 60);
    }
    return false;
  }

  // The boy keeps his body but not his legs; the girl can be neither met nor lost.
  void HoldTheEnd() {
    GameObject* root = level()->gameObject();
    for (Ball* b : root->GetComponentsInChildren<Ball>(true)) b->SetEnabled(false);
    for (GirlBall* g : root->GetComponentsInChildren<GirlBall>(true)) g->SetEnabled(false);
    for (Switch* s : root->GetComponentsInChildren<Switch>(true))
      for (Collider2D* c : s->gameObject()->GetComponents<Collider2D>())
        if (c->isTrigger) c->SetEnabled(false);
    level_ = root;
  }

  void Frame() {
    double t0 = Now();
    engine_.Frame(1.0 / 60);
    double t1 = Now();
    render_->RenderFrame();
    double t2 = Now();
    double p = t1 - t0, r = t2 - t1;
    size_t b = static_cast<size_t>((colliders_ + kBand / 2) / kBand);
    if (bands_.size() <= b) bands_.resize(b + 1);
    bands_[b].physics.push_back(p);
    bands_[b].render.push_back(r);
    bands_[b].total.push_back(p + r);
  }

  // Milliseconds.
  double Now() const {
    if (cpu_) {
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  void Touch(InputEvent::Type type, Vector2 world) {
    InputEvent e{};
    e.type = type;
    e.finger = 0;
    e.position = Vector2(Camera::main()->WorldToScreenPoint(Vector3(world)));
    Input::Push(e);
    Frame();
  }

  // One second of scribble, a point a frame: a curling, wandering pen
  // stroke drawn near the top of the screen, above the pile.
  void Stroke() {
    Camera* cam = Camera::main();
    float halfH = cam->orthographicSize, halfW = halfH * cam->aspect();
    std::uniform_real_distribution<float> unit(0, 1);
    std::normal_distribution<float> wobble(0, 0.15f);
    Vector2 p{(unit(rng_) * 2 - 1) * (halfW - 1.5f), halfH * (0.55f + 0.3f * unit(rng_))};
    float angle = unit(rng_) * 6.2831853f, step = 0.08f + 0.04f * unit(rng_);
    float curl = (0.05f + 0.25f * unit(rng_)) * (unit(rng_) < 0.5f ? -1.0f : 1.0f);
    Touch(InputEvent::FingerDown, p);
    for (int i = 0; i < 60; ++i) {
      angle += curl + wobble(rng_);
      Vector2 q = p + Vector2{std::cos(angle), std::sin(angle)} * step;
      if (std::fabs(q.x) > halfW * 0.9f || std::fabs(q.y) > halfH * 0.9f) {
        angle += 3.1415927f;  // back from the edge
        q = p + Vector2{std::cos(angle), std::sin(angle)} * step;
      }
      p = q;
      Touch(InputEvent::FingerMove, p);
    }
    Touch(InputEvent::FingerUp, p);
    // A breath before the next one; the stroke falls clear of where it was drawn.
    for (int k = std::uniform_int_distribution<int>(20, 40)(rng_); k > 0; --k) Frame();
    colliders_ = CountColliders();
  }

  // The finished strokes' segment colliders (only those on the screen when asked).
  int CountColliders(bool onScreen = false) const {
    Camera* cam = Camera::main();
    float halfH = cam->orthographicSize, halfW = halfH * cam->aspect();
    Vector2 at(cam->transform()->position());
    int n = 0;
    for (auto& child : level_->children())
      if (child->name == "Line")
        for (auto& seg : child->children())
          if (seg->name == "Segment")
            if (auto* box = seg->GetComponent<BoxCollider2D>(); box && box->enabled()) {
              Vector2 p = Vector2(seg->transform()->position()) - at;
              n += !onScreen || (std::fabs(p.x) <= halfW && std::fabs(p.y) <= halfH);
            }
    return n;
  }

  // False when the level went away under the pile (it must not).
  bool Run(int maxColliders) {
    if (!WaitForLevel()) {
      std::fprintf(stderr, "pile: the level did not load\n");
      return false;
    }
    HoldTheEnd();
    while (colliders_ < maxColliders + kBand / 2) {
      Stroke();
      ++strokes_;
      if (level() == nullptr || level()->gameObject() != level_ || level()->GetEndState()) {
        std::fprintf(stderr, "pile: the level ended after %d strokes\n", strokes_);
        return false;
      }
      if (strokes_ > 4 * maxColliders / 10 + 40) break;  // strokes too short to reach the end
    }
    return true;
  }

  // One row a band: the physics and render curves apart, their sum, and the
  // frame's goal against the sum's 95th percentile.
  void Print(int w, int h) const {
    std::printf(
        "\nPile of strokes at %d x %d: frame time (ms) against segment colliders (%d strokes; at the end %d of %d "
        "colliders on the screen%s)\n",
        w, h, strokes_, CountColliders(true), colliders_, cpu_ ? "; the thread's processor time" : "");
    std::printf("%9s %7s | %8s %8s | %8s %8s | %8s %8s | %6s\n", "colliders", "frames", "phys med", "phys p95",
                "rend med", "rend p95", "sum med", "sum p95", "goal");
    for (size_t i = 0; i < bands_.size(); ++i) {
      const Band& b = bands_[i];
      if (b.total.empty()) continue;
      double p95 = Quantile(b.total, 0.95);
      std::printf("%9zu %7zu | %8.2f %8.2f | %8.2f %8.2f | %8.2f %8.2f | %6.1f %s\n", i * kBand, b.total.size(),
                  Quantile(b.physics, 0.5), Quantile(b.physics, 0.95), Quantile(b.render, 0.5),
                  Quantile(b.render, 0.95), Quantile(b.total, 0.5), p95, kGoalMs, p95 <= kGoalMs ? "met" : "over");
    }
    double at = GoalP95();
    std::printf("goal: p95 physics+render <= %.1f ms at %d colliders: %.2f ms (%s)\n", kGoalMs, kGoalColliders, at,
                at <= 0 ? "not reached" : (at <= kGoalMs ? "met" : "missed"));
  }

  const Band* BandAt(int colliders) const {
    size_t i = static_cast<size_t>(colliders / kBand);
    return i < bands_.size() && !bands_[i].total.empty() ? &bands_[i] : nullptr;
  }
  double GoalP95() const {
    const Band* b = BandAt(kGoalColliders);
    return b ? Quantile(b->total, 0.95) : 0;
  }

  void Save(const char* path) const { SavePng(render_->frame(), path, false); }
  RenderSystem* render() const { return render_; }

 private:
  Engine& engine_;
  RenderSystem* render_ = nullptr;
  std::mt19937 rng_;
  GameObject* level_ = nullptr;
  int colliders_ = 0;
  int strokes_ = 0;
  std::vector<Band> bands_;
  bool cpu_ = std::getenv("IB_PILE_CPU") != nullptr;
};

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Boots the game in a fresh data folder at w x h, piles strokes into the
// first level up to `maxColliders` and hands the pile to `use`.
void WithPile(benchmark::State& state, int w, int h, int maxColliders, const std::function<void(Pile&)>& use) {
  std::string data = (std::filesystem::temp_directory_path() / "ib-pile-XXXXXX").string();
  if (!mkdtemp(data.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // The stage log lives as long as the process; each run here is a new boot.
  GameLog::Reset();
  {
    Engine engine;
    GameApp app(engine);
    GameOptions options;
    options.headless = true;
    options.dataDir = data;
    options.assetsDir = IB_SOURCE_DIR "/assets";
    if (!app.Boot(options)) {
      state.SkipWithError("the game did not boot");
    } else {
      Screen::SetSize(w, h);
      engine.RunFrames(2);
      if (GameController* gc = GameController::Instance.get()) gc->EnterLevel(0, 0, false);
      Pile pile(engine, 20261225u);
      if (!pile.Run(maxColliders)) state.SkipWithError("the level ended under the pile");
      use(pile);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
}

// Args: screen width, height, colliders to reach.
void BM_StrokePile(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int maxColliders = std::min(static_cast<int>(state.range(2)), EnvInt("IB_PILE_MAX", 1 << 30));
  Log::SetStderrLevel(LogLevel::Error);
  for (auto _ : state) {
    WithPile(state, w, h, maxColliders, [&](Pile& pile) {
      pile.Print(w, h);
      if (const Band* b = pile.BandAt(std::min(kGoalColliders, maxColliders))) {
        state.counters["p95_ms_at_3000"] = Quantile(b->total, 0.95);
        state.counters["phys_p95"] = Quantile(b->physics, 0.95);
        state.counters["rend_p95"] = Quantile(b->render, 0.95);
      }
      state.counters["goal_ms"] = kGoalMs;
      if (const char* png = std::getenv("IB_PILE_PNG"))
        pile.Save((std::string(png) + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png").c_str());
    });
  }
}
// The drawing alone of one frame of the pile, again and again: steadier
// than the pile's own bands for comparing ways of drawing. Args: screen
// width, height, colliders, raster threads.
void BM_PileFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int maxColliders = std::min(static_cast<int>(state.range(2)), EnvInt("IB_PILE_MAX", 1 << 30));
  Log::SetStderrLevel(LogLevel::Error);
  WithPile(state, w, h, maxColliders, [&](Pile& pile) {
    pile.render()->rasterThreads = static_cast<int>(state.range(3));
    for (auto _ : state) pile.render()->RenderFrame();
  });
}
BENCHMARK(BM_PileFrame)
    ->Args({1080, 2340, 3000, 1})
    ->Args({1080, 2340, 3000, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

BENCHMARK(BM_StrokePile)
    ->Args({1080, 2340, 6000})
    ->Args({640, 1136, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace ib
