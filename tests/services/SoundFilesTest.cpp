// Every sound the game ships, taken from the built bundles and measured with
// sox: short effects and loops of a sensible length, peaks below -1 dBFS and
// one loudness for each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/TempDir.h"
#include "platform/AssetBundles.h"
#include "platform/Json.h"

namespace ib::test {
namespace {

namespace fs = std::filesystem;

// Standard error is merged into the result because sox prints its statistics there. The exit
// status is dropped, so a failed command shows only in its text, and a failed popen gives an empty
// string.
std::string Sh(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The defaults stand for "nothing measured". If sox yields no samples, seconds stays 0 and the
// length checks fail, although a peak of -200 would pass its own check.
struct Measured {
  double seconds = 0, peak = -200, loudest50ms = -200, rms = -200;  // dBFS but seconds
};

// Peak from sox's own statistics; loudness from the decoded samples.
Measured Measure(const std::string& ogg, const std::string& raw) {
  Measured m;
  std::istringstream stats(Sh("sox '" + ogg + "' -n stats"));
  // The label "Pk lev dB" is 9 characters long. stod skips the blanks after it and reads the first
  // number, which is the overall column when there are several channels.
  for (std::string line; std::getline(stats, line);)
    if (line.rfind("Pk lev dB", 0) == 0) m.peak = std::stod(line.substr(9));
  // Headerless mono floats at a fixed rate, so the number of samples divided by 44100 is the
  // length in seconds.
  Sh("sox '" + ogg + "' -t f32 -c 1 -r 44100 '" + raw + "'");
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> x;
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) x.push_back(v);
  // Without samples the divisions below would be by zero.
  if (x.empty()) return m;
  // 2205 samples are 50 ms at 44100 Hz (44100 * 0.05). A shorter sound is measured as one window
  // of its whole length.
  const size_t w = std::min<size_t>(2205, x.size());
  double sum = 0, window = 0, loudest = 0;
  // A sliding sum of squares: from i = w on, the sample that leaves the window is subtracted, and
  // the first full window is complete at i = w - 1. This keeps the work to one pass.
  for (size_t i = 0; i < x.size(); ++i) {
    sum += double(x[i]) * x[i];
    window += double(x[i]) * x[i];
    if (i >= w) window -= double(x[i - w]) * x[i - w];
    if (i + 1 >= w) loudest = std::max(loudest, window / w);
  }
  // The input is a mean square, hence the factor 10 and not 20: 0.01 gives -20 dB. The floor of
  // 1e-18 keeps silence at -180 instead of the logarithm of zero.
  auto db = [](double p) { return 10 * std::log10(std::max(p, 1e-18)); };
  m.seconds = x.size() / 44100.0;
  m.loudest50ms = db(loudest);
  m.rms = db(sum / x.size());
  return m;
}

TEST(SoundFiles, EveryShippedSoundIsShortEnoughNeverClipsAndMatchesItsKindsLoudness) {
  if (Sh("command -v sox").empty()) GTEST_SKIP() << "sox is needed (Debian: sox, libsox-fmt-all)";
  if (!fs::exists(IB_STREAMING_DIR "/level_resources.assetbundle")) GTEST_SKIP() << "the bundles are not built";
  AssetBundleManager bundles(IB_STREAMING_DIR);
  ASSERT_TRUE(bundles.HasManifest());
  TempDir tmp("ib-sounds");
  int effects = 0, loops = 0;
  // The .sox sources are the list to check: each needs an .ogg of the same stem in the bundles.
  for (const fs::directory_entry& e : fs::directory_iterator(IB_SOURCE_DIR "/assets/sounds")) {
    if (e.path().extension() != ".sox") continue;
    const std::string name = e.path().stem().string();
    auto bytes = bundles.ReadResource("sounds/" + name + ".ogg");
    ASSERT_TRUE(bytes) << name << " is not shipped";
    const std::string ogg = fs::path(tmp.path()) / (name + ".ogg");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // sox opens it.
    std::ofstream(ogg, std::ios::binary) << *bytes;
    const Measured m = Measure(ogg, fs::path(tmp.path()) / (name + ".f32"));
    const bool loop = name.rfind("music_", 0) == 0;
    (loop ? loops : effects)++;
    EXPECT_LT(m.peak, -1.0) << name;
    if (loop) {
      EXPECT_GE(m.seconds, 10) << name;
      EXPECT_LE(m.seconds, 60) << name;
      EXPECT_NEAR(m.rms, -20, 1.5) << name << ": music sits at one level";
    } else {
      EXPECT_GE(m.seconds, 0.05) << name;
      EXPECT_LE(m.seconds, 2.5) << name << ": effects stay short";
      // Quieter ones (steps, the pen) are set down on purpose, never by more than 8 dB.
      EXPECT_LE(m.loudest50ms, -14.5) << name;
      EXPECT_GE(m.loudest50ms, -25.5) << name;
    }
  }
  EXPECT_EQ(loops, 2) << "menu and in-level music";
  EXPECT_GE(effects, 29);
}

}  // namespace
}  // namespace ib::test
