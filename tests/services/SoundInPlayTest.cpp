// The game as it ships, headless, from the built bundles: a level won
// through the screens starts its sounds in order, lowers the music for the
// win and brings it back with the next level, and buzzes once for the
// meeting and once for every star.
#include <gtest/gtest.h>

#include "common/GameWorld.h"
#include "common/SoundPlayer.h"
#include "flow/GameApp.h"
#include "flow/LevelBodies.h"
#include "flow/LevelRunner.h"
#include "platform/HostActivity.h"
#include "platform/Settings.h"
#include "platform/UITestDriver.h"
#include "services/PhoneVibrate.h"
#include "ui/UIMgr.h"

namespace ib::test {
namespace {

// The host is handed over to HostActivity, so it records into a vector that the test owns and can
// still read afterwards. Each shock adds its duration, which lets the test check the number and
// the length of the buzzes at once.
struct RecordingHost : HostActivity {
  std::vector<int64_t>* shocks;
  explicit RecordingHost(std::vector<int64_t>* s) : shocks(s) {}
  void StartShock(int64_t time) override { shocks->push_back(time); }
};

class SoundInPlay : public GameWorld {
 protected:
  // Host, vibration, byte source, log file and settings are process-wide, so they are reset here
  // and do not leak into other tests.
  void TearDown() override {
    HostActivity::Set(nullptr);
    PhoneVibrate::Reset();
    Resources::SetByteSource(nullptr);
    Log::SetFile("");
    Settings::Reset();
    GameWorld::TearDown();
  }
  // Time is counted in frames, 60 to the second, so 20 means at most 1200 frames whatever the
  // clock says. The condition is asked before each frame and once more at the end, so it must bear
  // being called again after it came true.
  template <class F>
  bool Until(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Frames(1);
    return done();
  }
};

TEST_F(SoundInPlay, AWonLevelSoundsInOrderAndTheMusicComesBack) {
  if (!std::filesystem::exists(IB_STREAMING_DIR "/level_resources.assetbundle"))
    GTEST_SKIP() << "the bundles are not built";
  PhoneVibrate::Reset();
  std::vector<int64_t> shocks;
  HostActivity::Set(std::make_unique<RecordingHost>(&shocks));
  // The old engine is destroyed before the new one is built; the assignment alone would construct
  // the second while the first still lives.
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  AppInfo::SetStreamingAssetsPath(IB_STREAMING_DIR);
  AssetBundleManager::ResetMain();
  GameOptions o;
  o.headless = true;
  o.dataDir = Path("data");
  o.assetsDir = std::string(IB_SOURCE_DIR) + "/assets";
  o.sets = {"traceSound=1"};
  // Declared before Boot, so that sounds started while booting are in the record too.
  StartedSounds started;
  GameApp app(*engine_);
  ASSERT_TRUE(app.Boot(o));
  GameController* c = GameController::Instance.get();
  GameSound* sound = GameSound::Instance();
  ASSERT_TRUE(c && sound && c->uimgr);
  ASSERT_NE(WaitForLevel(c, 120), nullptr);
  Frames(2);

  // The level's own hint strokes become the input, so the test needs no coordinates of its own.
  // Each step is fed before its frame runs, and the loop goes one frame past the last step.
  InputScript script = LevelRunner::StrokesToScript(HintStrokes(c->level()), 0, 4);
  for (int f = 0; f <= script.lastFrame() + 1; ++f) {
    script.Feed(f);
    Frames(1);
  }
  UITestDriver ui(*engine_);
  ASSERT_TRUE(Until([&] { return ui.IsVisible("winview/panel/btnOK"); }, 20)) << "no win panel";
  EXPECT_FLOAT_EQ(sound->bgmSource->volume, sound->lowerValue) << "the music steps back for the win";
  // Read while the won level is still current; the waiting time and the expected counts below
  // depend on it.
  const int stars = c->CurrStar();
  // One second, one more for each star and half a second to spare: with 3 stars 270 frames, or 4.5
  // s.
  Frames(60 + 60 * stars + 30);

  std::vector<std::string> names = started.names();
  // Gives the index of the first start, or the size of the list for a name that never started. A
  // missing "star" would thus still pass the order check after "win"; the count below catches it.
  auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  ASSERT_LT(at("music_game"), static_cast<long>(names.size())) << testing::PrintToString(names);
  EXPECT_LT(at("music_game"), at("pencil"));
  EXPECT_LT(at("pencil"), at("boy_step"));
  EXPECT_LT(at("boy_step"), at("win"));
  EXPECT_LT(at("win"), at("star"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "star"), stars) << testing::PrintToString(names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "shining_fly"), stars);
  // Parentheses make this a count and a value: 3 stars expect four equal entries.
  EXPECT_EQ(shocks, std::vector<int64_t>(1 + stars, PhoneVibrate::consttime)) << "the meeting, then each star";

  ASSERT_TRUE(ui.Click("winview/panel/btnOK"));
  // Both conditions are needed: the index is zero-based, so 1 is the second level, and its level
  // object must exist as well.
  ASSERT_TRUE(Until([&] { return c->GetCurrentLevelIndex() == 1 && c->level(); }, 3));
  Frames(2);
  EXPECT_FLOAT_EQ(sound->bgmSource->volume, 1) << "the next level's view brings the music back";
  EXPECT_TRUE(sound->bgmSource->isPlaying());
  EXPECT_EQ(sound->bgmSource->clip->name, "music_game");
}

}  // namespace
}  // namespace ib::test
