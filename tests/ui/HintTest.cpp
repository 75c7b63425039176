// The hint button of the in-level view, on the game's own screens: how a hint
// is paid, when the button takes presses, and when it warns a stuck player.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "actors/ActorCalls.h"
#include "data/PrefKeys.h"
#include "flow/LevelRunner.h"
#include "platform/Settings.h"
#include "services/AdmobManager.h"
#include "ui/HintMgr.h"
#include "ui/UIChargeView.h"

namespace ib::test {
namespace {

class HintTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    drv.emplace(*engine_);
    // Two-point hint records: a line the painter can show.
    for (int l = 0; l < 2; ++l) WriteAsset("Prompt/level" + std::to_string(l) + ".txt", "0#-2,0#2,0");
  }
  void TearDown() override {
    ads::AdNetwork::Reset();
    Settings::Reset();
    ScreensFixture::TearDown();
  }

  HintMgr* Hint() { return view->hintMgr.get(); }
  bool HintShown() { return c->level() && c->level()->gameObject()->FindChild("Prompt"); }
  bool Warns() { return Hint()->beginWarn && drv->IsVisible("HUD/hint/finger"); }
  /// The level the player is not on (entering it clears the counters).
  Level* EnterOther() {
    Level* l = Enter(c, 0, 1 - c->GetCurrentLevelIndex());
    UntilUncovered();
    return l;
  }
  /// A loss that reloads the level, as the boy's fall does.
  void Lose() {
    int before = c->GameLevelMgr->enterCount;
    actors::RestartLevel("FALLDOWN");
    WaitForEntry(c, before);
    Frames(1);
  }
  void Retry() {
    int before = c->GameLevelMgr->enterCount;
    ASSERT_TRUE(drv->Click("HUD/btnRetry1"));
    WaitForEntry(c, before);
    UntilUncovered();
  }
  void Draw() {
    InputScript script = LevelRunner::StrokesToScript({{{-1, 4}, {0, 4}, {1, 4}}}, 0, 4);
    for (int f = 0; f <= script.lastFrame() + 1; ++f) {
      script.Feed(f);
      Frames(1);
    }
  }

  std::optional<UITestDriver> drv;
};

TEST_F(HintTest, TheWarningStartsWhenThePlayerSeemsStuck) {
  Start();
  struct Case {
    const char* name;
    int losses, retries;
    float idle;  // seconds without drawing after the last entry
    bool warns;
  } cases[] = {
      {"59 s idle", 0, 0, 59, false}, {"61 s idle", 0, 0, 61, true}, {"1 loss and 1 retry", 1, 1, 0, true},
      {"2 losses", 2, 0, 0, false},   {"2 retries", 0, 2, 0, true},
  };
  for (const Case& k : cases) {
    EnterOther();
    for (int i = 0; i < k.losses; ++i) Lose();
    for (int i = 0; i < k.retries; ++i) Retry();
    Seconds(k.idle);
    Frames(2);
    EXPECT_EQ(Warns(), k.warns) << k.name;
    EXPECT_EQ(Hint()->loseCount, k.losses) << k.name << ": losses since the level was entered";
  }
  // A negative limit turns the warning off for the level.
  config->commonHint.hintTimeMax = -1;
  EnterOther();
  Retry();
  Retry();
  Seconds(61);
  EXPECT_FALSE(Warns()) << "warning switched off";
}

TEST_F(HintTest, TheFirstStrokeStopsTheWarningAndDisablesTheButtonUntilTheNextEntry) {
  Start();
  Retry();
  Retry();
  ASSERT_TRUE(Warns());
  Seconds(0.2f);  // mid-wobble
  Draw();
  Frames(1);
  EXPECT_FALSE(Warns());
  EXPECT_FALSE(drv->IsVisible("HUD/hint/finger"));
  EXPECT_EQ(Hint()->icon->transform()->localEulerAngles.z, 0) << "the icon is back at rest";
  EXPECT_FALSE(drv->IsInteractable("HUD/hint/btn"));
  DataMgr::AddIdea(1, ItemNode::GAIN_TYPE::NONE);
  drv->Click("HUD/hint/btn");
  EXPECT_EQ(DataMgr::GetIdea(), 1) << "a disabled button takes nothing";
  Retry();
  EXPECT_TRUE(drv->IsInteractable("HUD/hint/btn"));
}

TEST_F(HintTest, AHintIsPaidByAnIdeaElseByCoinsAndAFreeLevelNeedsNeither) {
  Start();
  struct Case {
    const char* name;
    bool free;
    int ideas, coins;
    bool shown;
    int ideasAfter, coinsAfter;
    const char* face;  // the face shown at the next entry
    bool topUp;        // the scene has the coin top-up screen
  } cases[] = {
      {"one idea", false, 1, 0, true, 0, 0, "state3", true},
      {"free level, no ideas", true, 0, 0, true, 0, 0, "state2", true},
      {"free level, 3 ideas", true, 3, 0, true, 2, 0, "state2", true},
      {"no ideas, coins for one", false, 0, 130, true, 0, 30, "state3", true},
      {"no ideas, too few coins", false, 0, 99, false, 0, 99, "state3", true},
      {"no ideas, too few coins, no top-up screen", false, 0, 99, false, 0, 99, "state3", false},
  };
  Ref<UIChargeView> topUp = ui->chargeView;
  config->prompt.提示一次需要的金币 = 100;
  for (const Case& k : cases) {
    ui->chargeView = k.topUp ? topUp : Ref<UIChargeView>();
    config->commonHint.isFree = k.free;
    PlayerPrefs::SetInt(PrefKeys::idea, k.ideas);
    PlayerPrefs::SetInt(PrefKeys::coin, k.coins);
    EnterOther();
    // Stuck enough to warn; a hint ends the warning, a refused one does not.
    Retry();
    Retry();
    ASSERT_TRUE(Warns()) << k.name;
    EXPECT_EQ(Hint()->HintNum->text, std::to_string(k.ideas)) << k.name;
    ASSERT_TRUE(drv->Click("HUD/hint/btn")) << k.name;
    Frames(2);
    EXPECT_EQ(HintShown(), k.shown) << k.name;
    EXPECT_EQ(DataMgr::GetIdea(), k.ideasAfter) << k.name;
    EXPECT_EQ(DataMgr::GetCoin(), k.coinsAfter) << k.name;
    EXPECT_EQ(drv->IsInteractable("HUD/hint/btn"), !k.shown) << k.name << ": one hint an attempt";
    EXPECT_EQ(Warns(), !k.shown) << k.name;
    const bool refused = !k.shown;
    EXPECT_EQ(drv->IsVisible("UIChargeView"), refused && k.topUp) << k.name << ": offers coins";
    EXPECT_EQ(drv->IsVisible("HUD/hint/noCharge"), refused && !k.topUp) << k.name << ": says why nothing happened";
    EXPECT_EQ(drv->TextOf("HUD/coins/txtMoneyCount"), std::to_string(k.coinsAfter)) << k.name;
    if (refused && k.topUp) {
      int before = c->GameLevelMgr->enterCount;
      ASSERT_TRUE(drv->Click("UIChargeView/BtnReturn")) << k.name;
      WaitForEntry(c, before);
      UntilUncovered();
    } else {
      Retry();
    }
    EXPECT_TRUE(drv->IsVisible(std::string("HUD/hint/btn/") + k.face)) << k.name;
  }
}

TEST_F(HintTest, ALevelWhoseHintPlaysByItselfNeverEnablesTheButton) {
  Start();
  config->prompt.LevelsPath = {"levels/chapter0/level1.prefab"};
  EnterOther();
  EXPECT_TRUE(HintShown()) << "the hint shows by itself";
  EXPECT_FALSE(drv->IsInteractable("HUD/hint/btn"));
  Retry();
  Seconds(61);
  EXPECT_FALSE(drv->IsInteractable("HUD/hint/btn"));
  EXPECT_FALSE(Warns());
  EnterOther();
  EXPECT_TRUE(drv->IsInteractable("HUD/hint/btn")) << "other levels still have it";
}

// Runs the timer tasks and the ad screens as the game does: the hint paid by
// the stand-in network's rewarded video.
TEST_F(HintTest, WithNoIdeasNorCoinsAVideoWatchedToTheEndPaysForTheHint) {
  for (const char* kv : {"adLoadDelay=0.2", "adVideoSeconds=2", "adSeed=3"}) ASSERT_TRUE(Settings::ApplyOverride(kv));
  GameObject::Create("AdmobManager")->AddComponent<AdmobManager>();
  Start();
  struct Case {
    const char* name;
    float watch;  // seconds before pressing close
    bool shown;
  } cases[] = {{"closed early", 1.0f, false}, {"watched to the end", 2.5f, true}};
  for (const Case& k : cases) {
    Seconds(0.5f);  // the next video loads
    EnterOther();
    ASSERT_TRUE(drv->IsVisible("HUD/hint/btn/state1")) << k.name << ": the video face";
    ASSERT_TRUE(drv->Click("HUD/hint/btn")) << k.name;
    Seconds(0.1f);
    ASSERT_TRUE(drv->IsVisible("AdNetwork/AdVideo")) << k.name;
    EXPECT_FALSE(drv->IsInteractable("HUD/hint/btn")) << k.name << ": disabled while the video plays";
    Seconds(k.watch);
    drv->Click("AdVideo/Close");
    Seconds(0.5f);
    EXPECT_EQ(HintShown(), k.shown) << k.name;
    EXPECT_FALSE(drv->IsInteractable("HUD/hint/btn")) << k.name << ": stays disabled for this attempt";
    EXPECT_EQ(DataMgr::GetIdea() + DataMgr::GetCoin(), 0) << k.name;
  }
}

}  // namespace
}  // namespace ib::test
