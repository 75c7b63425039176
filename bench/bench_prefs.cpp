// Preference store: what a durable set costs (one synced commit each) and
// what a get costs (served from memory). 10,000 of each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/TempDir.h"
#include "platform/Prefs.h"

namespace {

// Keys shaped like the game's: level stars, item flags, counters.
std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int chap = 0; chap < 10; ++chap)
    for (int level = 0; level < 50; ++level)
      keys.push_back("level_" + std::to_string(chap) + "_" + std::to_string(level));
  return keys;
}

void BM_PrefsSetDurable(benchmark::State& state) {
  ib::test::TempDir dir;
  ib::PlayerPrefs::Open(dir / "prefs.db");
  std::vector<std::string> keys = Keys();
  size_t n = 0;
  for (auto _ : state) {
    const std::string& key = keys[n % keys.size()];
    switch (n % 3) {
      case 0:
        ib::PlayerPrefs::SetInt(key, static_cast<int32_t>(n));
        break;
      case 1:
        ib::PlayerPrefs::SetFloat(key, n * 0.5f);
        break;
      default:
        ib::PlayerPrefs::SetString(key, "2024-01-02 03:04:05");
        break;
    }
    ++n;
  }
  ib::PlayerPrefs::Close();
}
BENCHMARK(BM_PrefsSetDurable)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_PrefsGet(benchmark::State& state) {
  ib::test::TempDir dir;
  ib::PlayerPrefs::Open(dir / "prefs.db");
  std::vector<std::string> keys = Keys();
  for (size_t i = 0; i < keys.size(); ++i) ib::PlayerPrefs::SetInt(keys[i], static_cast<int32_t>(i));
  size_t n = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    sum += ib::PlayerPrefs::GetInt(keys[n % keys.size()], -1);
    ++n;
  }
  benchmark::DoNotOptimize(sum);
  ib::PlayerPrefs::Close();
}
BENCHMARK(BM_PrefsGet)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
