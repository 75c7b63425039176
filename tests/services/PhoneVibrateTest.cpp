// Vibration follows the player's switch, and the win display buzzes once
// for every star earned however often its animation asks.
#include <gtest/gtest.h>

#include "common/GameWorld.h"
#include "common/SoundPlayer.h"
#include "data/PrefKeys.h"
#include "platform/HostActivity.h"
#include "platform/Prefs.h"
#include "services/PhoneVibrate.h"

namespace ib::test {
namespace {

// Records the requested durations in the fixture's list, because HostActivity takes ownership of
// this object.
struct RecordingHost : HostActivity {
  std::vector<int64_t>* shocks;
  explicit RecordingHost(std::vector<int64_t>* s) : shocks(s) {}
  void StartShock(int64_t time) override { shocks->push_back(time); }
};

class PhoneVibrateTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    PhoneVibrate::Reset();
    HostActivity::Set(std::make_unique<RecordingHost>(&shocks));
  }
  void TearDown() override {
    // The host holds a pointer to shocks, so it is removed while the fixture still exists.
    HostActivity::Set(nullptr);
    PhoneVibrate::Reset();
    GameWorld::TearDown();
  }
  std::vector<int64_t> shocks;
};

TEST_F(PhoneVibrateTest, TheStoredSwitchAndTheSettingsDecideWhetherTheHostIsAsked) {
  struct Row {
    const char* why;
    int stored;  // -1: never stored
    int set;     // -1: not switched in this run
    std::vector<int64_t> expected;
  };
  // Where vibration is on, 10 comes from Vibrate() and 50 from VibrateByTime(50). A switch made in
  // the run wins over the stored value in both directions.
  const std::vector<Row> rows = {
      {"on by default", -1, -1, {10, 50}},  {"stored off", 0, -1, {}},
      {"stored on", 1, -1, {10, 50}},       {"switched off in the run", 1, 0, {}},
      {"switched back on", 0, 1, {10, 50}},
  };
  for (const Row& r : rows) {
    PlayerPrefs::DeleteAll();
    if (r.stored >= 0) PlayerPrefs::SetInt(PrefKeys::isShake, r.stored);
    // Forgets the switch of the previous row, and comes after the preference is written so that
    // the new value counts.
    PhoneVibrate::Reset();
    if (r.set >= 0) PhoneVibrate::SetIfOpenShake(r.set == 1);
    shocks.clear();
    PhoneVibrate::Vibrate();
    PhoneVibrate::VibrateByTime(50);
    PhoneVibrate::Shake(3);  // another platform's kind: never a vibration here
    EXPECT_EQ(shocks, r.expected) << r.why;
  }
}

TEST_F(PhoneVibrateTest, TheWinDisplayBuzzesOncePerEarnedStar) {
  auto config = MakeConfig({1});
  FillSound(config->gameSound, files_);
  GameController* c = MakeController(config, true);
  AddSoundPlayer();
  Frames(1);
  GameObject* star = GameObject::Create("fly");
  auto* v = star->AddComponent<IPhoneVibrate>();
  // The count goes up and then down, so a limit kept from an earlier win would show. Five calls
  // are more than any of the star counts.
  for (int earned : {2, 3, 1}) {
    c->SetCurrStar(earned);
    star->SetActive(false);
    // Switching the object off and on starts the count again; without it the later rounds would
    // have no buzzes left or too few.
    star->SetActive(true);  // each win shows the star afresh
    // Created inside the loop, so it lists this round's jingles only.
    StartedSounds started;
    shocks.clear();
    for (int call = 0; call < 5; ++call) v->Vibrate();
    EXPECT_EQ(shocks.size(), static_cast<size_t>(earned)) << earned << " stars";
    // The vector holds "STAR" once per earned star: the jingle obeys the same limit as the buzz.
    EXPECT_EQ(started.names(), std::vector<std::string>(earned, "STAR"));
  }
  PhoneVibrate::SetIfOpenShake(false);
  star->SetActive(false);
  star->SetActive(true);
  shocks.clear();
  v->Vibrate();
  EXPECT_TRUE(shocks.empty()) << "the star's jingle, but no buzz with vibration off";
}

}  // namespace
}  // namespace ib::test
