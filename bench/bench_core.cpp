// Frame dispatch cost: 10,000 objects, each with an every-frame component.
// The figure to read is per_component, in seconds (target: under 100 ns).
#include <benchmark/benchmark.h>

#include "platform/Engine.h"

namespace {

struct Spinner : ib::Component {
  float angle = 0;
  void Update() override { angle += ib::Time::deltaTime(); }
};

void BM_FrameDispatch(benchmark::State& state) {
  ib::Engine engine;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) ib::GameObject::Create("o")->AddComponent<Spinner>();
  engine.Frame(1.0 / 60);  // starts
  for (auto _ : state) engine.Frame(1.0 / 60);
  // Seconds per component per frame, printed with an SI prefix (e.g. "7.3n" = 7.3 ns).
  state.counters["per_component"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
