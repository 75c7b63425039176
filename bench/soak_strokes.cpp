// A long hostile session over one level: random strokes (lengths, directions,
// speeds; some across walls, some through the boy and the girl, taps and
// still fingers) with a restart of the level every few dozen strokes and
// whatever restarts the game makes itself. Built for the sanitizer build
// (tools/figures/soak.sh); the sanitizers report crashes and leaks, this
// program checks that the live heap stays flat after a warm-up and prints
// the peak memory and the frame times.
//
//   soak_strokes [STROKES=10000] [CHAPTER=0] [LEVEL=2] [SEED=20261224]
// IB_SOAK_PROFILE=1 prints where the live heap is at the end (sanitizer builds).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the address sanitizer's runtime (gcc ships no header for it): live
// heap bytes, without the freed blocks it keeps in quarantine.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_contexts);
#endif

#include "actors/Player.h"
#include "actors/Switch.h"
#include "drawing/PhysicsLinePainter.h"
#include "flow/GameApp.h"
#include "flow/GameController.h"
#include "flow/Level.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"

namespace ib {
namespace {

// Strokes before the heap is taken as warmed up (caches filled, pools grown).
constexpr int kWarmUpStrokes = 1000;
// Growth of the live heap after the warm-up that counts as a leak in the making.
constexpr double kFlatBytes = 8 << 20;

size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

class Soak {
 public:
  Soak(Engine& engine, unsigned seed) : engine_(engine), rng_(seed) {}

  void Frame() {
    auto t0 = std::chrono::steady_clock::now();
    engine_.Frame(1.0 / 60);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A fixed histogram, so that measuring does not grow the heap it watches.
    ++histogram_[std::min<size_t>(static_cast<size_t>(ms / kBucketMs), histogram_.size() - 1)];
    ++frames_;
    sumMs_ += ms;
    maxMs_ = std::max(maxMs_, ms);
  }

  // The frame time below which the fraction `q` of all frames took.
  double Quantile(double q) const {
    size_t want = static_cast<size_t>(q * static_cast<double>(frames_)), seen = 0;
    for (size_t i = 0; i < histogram_.size(); ++i)
      if ((seen += histogram_[i]) > want) return (static_cast<double>(i) + 0.5) * kBucketMs;
    return maxMs_;
  }

  // Runs frames until the level is in play again (or gives up after 10 s of game).
  bool WaitForLevel() {
    for (int i = 0; i < 600; ++i) {
      GameController* gc = GameController::Instance.get();
      Level* lv = gc ? gc->level() : nullptr;
      if (lv && lv->GetComponent<PhysicsLinePainter>() && !lv->GetEndState()) return true;
      Frame();
    }
    return false;
  }

  void Touch(InputEvent::Type type, Vector2 world) {
    Camera* cam = Camera::main();
    if (!cam) return;
    InputEvent e{};
    e.type = type;
    e.finger = 0;
    e.position = Vector2(cam->WorldToScreenPoint(Vector3(world)));
    Input::Push(e);
    InputEvent m = e;  // finger 0 is the mouse too, as on a phone
    m.type = type == InputEvent::FingerDown
                 ? InputEvent::MouseDown
                 : (type == InputEvent::FingerUp ? InputEvent::MouseUp : InputEvent::MouseMove);
    Input::Push(m);
    Frame();
  }

  // One stroke drawn as a finger would, one point a frame.
  void Stroke() {
    Camera* cam = Camera::main();
    float halfH = cam ? cam->OrthographicSizeFor(Screen::width(), Screen::height()) : 10;
    float halfW = halfH * (cam ? cam->aspect() : 0.5f);
    std::uniform_real_distribution<float> unit(0, 1);
    Vector2 from{(unit(rng_) * 2 - 1) * halfW * 0.95f, (unit(rng_) * 2 - 1) * halfH * 0.95f};
    float angle = unit(rng_) * 6.2831853f;
    float kind = unit(rng_);
    GameController* gc = GameController::Instance.get();
    Level* lv = gc ? gc->level() : nullptr;
    if (lv && kind < 0.3f) {
      // Straight through the boy or the girl, from wherever the stroke starts.
      Component* who = kind < 0.15f ? static_cast<Component*>(lv->boy.get()) : static_cast<Component*>(lv->girl.get());
      if (who) {
        Vector2 to(who->transform()->position());
        angle = std::atan2(to.y - from.y, to.x - from.x);
      }
    }
    float length = kind > 0.95f ? 0 : 0.05f + unit(rng_) * unit(rng_) * 20;  // mostly short, some across the level
    float speed = 0.02f + unit(rng_) * 1.2f;                                 // world units a frame
    int points = std::min(400, 1 + static_cast<int>(length / speed));
    int stillAt = unit(rng_) < 0.05f ? points / 2 : -1;
    Vector2 dir{std::cos(angle), std::sin(angle)};
    Touch(InputEvent::FingerDown, from);
    Vector2 p = from;
    for (int i = 1; i < points; ++i) {
      if (i == stillAt)
        for (int k = 0; k < 15; ++k) Touch(InputEvent::FingerMove, p);  // the pen rests, the dust stops
      p = from + dir * (length * static_cast<float>(i) / static_cast<float>(points - 1));
      Touch(InputEvent::FingerMove, p);
    }
    Touch(InputEvent::FingerUp, p);
    for (int k = std::uniform_int_distribution<int>(1, 30)(rng_); k > 0; --k) Frame();
  }

  // Lines the strokes became and the ink they used, in the level about to go.
  void CountLines() {
    GameController* gc = GameController::Instance.get();
    Level* lv = gc ? gc->level() : nullptr;
    if (!lv) return;
    for (auto& child : lv->gameObject()->children()) lines_ += child->name == "Line" ? 1 : 0;
    if (auto* painter = lv->GetComponent<PhysicsLinePainter>()) ink_ += painter->GetTotalUsedInk();
  }

  int Run(int strokes) {
    if (!WaitForLevel()) {
      std::fprintf(stderr, "soak: the level did not load\n");
      return 1;
    }
    int nextRestart = 20;
    std::vector<size_t> heap;  // after each restart, once warmed up
    heap.reserve(static_cast<size_t>(strokes));
    for (int s = 1; s <= strokes; ++s) {
      Stroke();
      if (s >= nextRestart) {
        CountLines();
        GameController::Instance->EnterCurrentLevel(false);
        ++restarts_;
        if (!WaitForLevel()) {
          std::fprintf(stderr, "soak: the level did not come back after stroke %d\n", s);
          return 1;
        }
        if (s >= kWarmUpStrokes) heap.push_back(LiveHeapBytes());
        nextRestart = s + std::uniform_int_distribution<int>(10, 40)(rng_);
      }
      if (s % 1000 == 0)
        std::printf("soak: %d strokes, %zu frames, live heap %.1f MiB\n", s, frames_, LiveHeapBytes() / 1048576.0);
    }
#if defined(__SANITIZE_ADDRESS__)
    if (std::getenv("IB_SOAK_PROFILE")) __sanitizer_print_memory_profile(90, 12);
#endif
    double first = heap.empty() ? 0 : static_cast<double>(heap.front());
    double last = 0;
    size_t tail = std::min<size_t>(heap.size(), 5);
    for (size_t i = heap.size() - tail; i < heap.size(); ++i) last += static_cast<double>(heap[i]) / tail;
    double growth = last - first;
    std::printf(
        "soak: %d strokes (%d lines, %lld ink), %d restarts, %zu frames; frame time mean %.3f ms, median %.3f, p99 "
        "%.3f, max %.3f; "
        "peak RSS %.1f MiB; live heap after warm-up %.1f MiB, at the end %.1f MiB (%+.2f MiB)\n",
        strokes, lines_, ink_, restarts_, frames_, sumMs_ / static_cast<double>(frames_), Quantile(0.5), Quantile(0.99),
        maxMs_, PeakRssMb(), first / 1048576.0, last / 1048576.0, growth / 1048576.0);
    if (heap.size() >= 2 && growth > kFlatBytes) {
      std::printf("soak: the live heap grew by %.2f MiB after the warm-up\n", growth / 1048576.0);
      return 1;
    }
    return 0;
  }

 private:
  Engine& engine_;
  std::mt19937 rng_;
  static constexpr double kBucketMs = 0.01;
  std::array<size_t, 20000> histogram_{};  // 0 to 200 ms; the last bucket takes longer frames
  size_t frames_ = 0;
  double sumMs_ = 0, maxMs_ = 0;
  int restarts_ = 0;
  int lines_ = 0;
  long long ink_ = 0;
};

}  // namespace
}  // namespace ib

int main(int argc, char** argv) {
  using namespace ib;
  int strokes = argc > 1 ? std::atoi(argv[1]) : 10000;
  int chapter = argc > 2 ? std::atoi(argv[2]) : 0;
  int level = argc > 3 ? std::atoi(argv[3]) : 2;
  unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 20261224u;
  std::printf("soak: %d strokes over chapter %d level %d, seed %u\n", strokes, chapter, level, seed);
  Log::SetStderrLevel(LogLevel::Error);

  std::string data = (std::filesystem::temp_directory_path() / "ib-soak-XXXXXX").string();
  if (!mkdtemp(data.data())) return 2;
  int code = 0;
  {
    Engine engine;
    GameApp app(engine);
    GameOptions options;
    options.headless = true;
    options.dataDir = data;
    options.assetsDir = IB_SOURCE_DIR "/assets";
    if (!app.Boot(options)) {
      code = 2;
    } else {
      engine.RunFrames(2);
      if (GameController* gc = GameController::Instance.get()) gc->EnterLevel(chapter, level, false);
      code = Soak(engine, seed).Run(strokes);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return code;
}
