// The settings screen and the title screen's routes, pressed as a player
// would: the switches store what the in-level drawer reads, and every screen
// reached from the title leads back to it.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "StandInAds.h"
#include "common/SoundPlayer.h"
#include "data/PrefKeys.h"
#include "platform/HostActivity.h"
#include "platform/Prefs.h"
#include "platform/UISelectable.h"
#include "services/PhoneVibrate.h"
#include "ui/UIAdjustView.h"
#include "ui/UINameSetting.h"
#include "ui/UISetting.h"

namespace ib::test {
namespace {

// Clicks through the settings and title screens by widget path and checks what a change leaves
// behind in the widgets, in PlayerPrefs and in the running sound and vibration services. Tests
// call Boot first, because it fills the config, sound player, controller and screens the later
// steps use. Press then clicks and waits out the black cover, so the next check sees the screen
// that was opened. The stub host counts rating requests through a pointer into the test body, so
// that int must live as long as requests can arrive.
struct RatingHost : HostActivity {
  int* asked;
  explicit RatingHost(int* a) : asked(a) {}
  void DoEvaluation() override { ++*asked; }
};

class SettingsScreen : public ScreensFixture {
 protected:
  // The host and the vibration state are global and would carry over into the next test, so they
  // are reset before the base fixture takes the world down.
  void TearDown() override {
    HostActivity::Set(nullptr);
    PhoneVibrate::Reset();
    ScreensFixture::TearDown();
  }
  /// The game started with the highest won level at `maxLevel` and the title level at 2.
  void Boot(int maxLevel) {
    config = MakeConfig({2});
    // The title level is 2, which splits the two kinds of start: Boot(0) goes straight into a
    // level, Boot(2) stops on the title screen.
    config->startLogoLevel = 2;
    config->UserInfoConfig.hintNickNameLevel.ChapterIndex = 99;
    config->UserInfoConfig.startHintLevel = 1000;
    FillSound(config->gameSound, files_);
    // Boot(0) leaves the key unwritten instead of storing 0, as on a first start. The value has to
    // be stored before the controller starts with it.
    if (maxLevel > 0) PlayerPrefs::SetInt("maxLevelKey", maxLevel);
    sound = AddSoundPlayer();
    c = MakeController(config, false, false);
    ui = LoadScreens(c);
    ASSERT_TRUE(ui && ui->logo && ui->settingView && ui->gameView);
    view = ui->gameView.get();
    // Unlike Start, this does not wait for a level, since a boot onto the title screen has none. A
    // test that expects one calls WaitForLevel itself.
    Frames(2);
  }
  /// Presses `button` and waits out the black cover.
  void Press(UITestDriver& driver, const std::string& button) {
    ASSERT_TRUE(driver.Click(button));
    UntilUncovered();
  }
  // Takes the start button as the sign of the title screen, so a check after a click needs the
  // cover gone first, which Press sees to.
  bool OnTitle(UITestDriver& driver) const { return driver.IsVisible("UILogo/buttons/btnStart"); }

  GameSound* sound = nullptr;
};

TEST_F(SettingsScreen, AFreshPlayerStartsInTheFirstLevel) {
  Boot(0);
  UITestDriver driver(*engine_);
  ASSERT_NE(WaitForLevel(c), nullptr);
  Frames(2);
  EXPECT_EQ(c->GetCurrentLevelIndex(), 0);
  EXPECT_TRUE(driver.IsVisible("HUD/btnRetry1"));
  EXPECT_FALSE(OnTitle(driver));
}

TEST_F(SettingsScreen, APlayerPastTheTitleLevelStartsOnTheTitleScreen) {
  Boot(2);
  UITestDriver driver(*engine_);
  Frames(10);
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_TRUE(OnTitle(driver));
  EXPECT_FALSE(driver.IsVisible("HUD/btnRetry1"));
  EXPECT_FALSE(driver.IsVisible("UISetting"));
}

TEST_F(SettingsScreen, TheSwitchesStoreWhatTheLevelDrawerReads) {
  Boot(2);
  UITestDriver driver(*engine_);
  Press(driver, "buttons/btnSetting");
  ASSERT_TRUE(driver.IsVisible("UISetting/BtnReturn"));
  EXPECT_FALSE(OnTitle(driver));
  const std::string snd = "UISetting/panel/soundBtn", vib = "UISetting/panel/shockBtn";
  EXPECT_EQ(driver.TextOf(snd + "/pill/sound_switch"), "ON");
  EXPECT_EQ(driver.TextOf(vib + "/pill/shock_switch"), "ON");
  EXPECT_TRUE(driver.IsVisible(snd + "/disc/sound_on"));
  EXPECT_FALSE(driver.IsVisible(snd + "/disc/sound_off"));
  EXPECT_TRUE(driver.IsVisible(vib + "/disc/shock_on"));
  EXPECT_FALSE(driver.IsVisible(vib + "/disc/shock_off"));

  {
    // The recorder lives in this block alone. A second one further down begins with an empty list,
    // so the cancel sound heard here is not counted there.
    StartedSounds started;
    ASSERT_TRUE(driver.Click(snd));
    EXPECT_EQ(driver.TextOf(snd + "/pill/sound_switch"), "OFF");
    // The default passed to GetInt is the opposite of the expected value, here and in the later
    // checks, so a key that was never written fails. The two keys also run opposite ways: sound
    // off stores isMute 1, vibration off stores isShake 0.
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isMute, 0), 1);
    EXPECT_TRUE(sound->bgmSource->mute && sound->uieffectSource->mute);
    EXPECT_TRUE(driver.IsVisible(snd + "/disc/sound_off"));
    EXPECT_FALSE(driver.IsVisible(snd + "/disc/sound_on"));
    ASSERT_TRUE(driver.Click(vib));
    EXPECT_EQ(driver.TextOf(vib + "/pill/shock_switch"), "OFF");
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isShake, 1), 0);
    EXPECT_FALSE(PhoneVibrate::ifOpenShake());
    EXPECT_TRUE(driver.IsVisible(vib + "/disc/shock_off"));
    // Muting is silent; switching vibration off cancels.
    EXPECT_EQ(started.names("button"), std::vector<std::string>{"BUTTON_CANCEL"});
  }

  // The in-level drawer starts from the same values.
  Press(driver, "UISetting/BtnReturn");
  ASSERT_TRUE(OnTitle(driver));
  Enter(c, 0, 0);
  ASSERT_TRUE(view->btnMute && view->btnShake);
  // The mute toggle is on when the sound is off, while the vibration toggle is on when vibration
  // works. True and false here therefore both mean "switched off".
  EXPECT_TRUE(view->btnMute->isOn());
  EXPECT_FALSE(view->btnShake->isOn());

  // And both come back on, each with the confirm sound.
  c->UnloadCurrentLevel();
  // Enter went into the level directly, without the title screen's buttons, so the way back is
  // also made by hand: unload the level, hide its view, show the title.
  view->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
  ui->logo->Show(true);
  Press(driver, "buttons/btnSetting");
  // Created after the settings screen has opened, so the list holds just what the two switches
  // play.
  StartedSounds started;
  ASSERT_TRUE(driver.Click(snd));
  ASSERT_TRUE(driver.Click(vib));
  EXPECT_EQ(driver.TextOf(snd + "/pill/sound_switch"), "ON");
  EXPECT_EQ(driver.TextOf(vib + "/pill/shock_switch"), "ON");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isMute, 1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isShake, 0), 1);
  EXPECT_FALSE(sound->bgmSource->mute);
  EXPECT_TRUE(PhoneVibrate::ifOpenShake());
  EXPECT_EQ(started.names("button"), (std::vector<std::string>{"BUTTON_CONFIRM", "BUTTON_CONFIRM"}));
}

TEST_F(SettingsScreen, EveryRouteFromSettingsLeadsBackToTheTitle) {
  Boot(2);
  int rated = 0;
  // The host is owned by HostActivity from here on, and TearDown drops it.
  HostActivity::Set(std::make_unique<RatingHost>(&rated));
  StandInAds ads;
  ASSERT_TRUE(ads.Start(*engine_));
  ui->logo->Show(true);  // with the banner up
  UITestDriver driver(*engine_);

  // Calibration goes back to settings, and settings to the title.
  Press(driver, "buttons/btnSetting");
  Press(driver, "UISetting/panel/adjustmentBtn");
  EXPECT_TRUE(driver.IsVisible("UIAdjustView/Canvas/top/btnReturn"));
  EXPECT_FALSE(driver.IsVisible("UISetting/BtnReturn"));
  // The calibration screen remembers which screen opened it, and its return button depends on that
  // to lead back to settings.
  EXPECT_EQ(ui->adjustView->beforview(), UIAdjustView::EBeforview::Setting);
  EXPECT_TRUE(driver.Click("UIAdjustView/Canvas/bottom/btnReset")) << "nothing covers the calibration's buttons";
  Press(driver, "UIAdjustView/Canvas/top/btnReturn");
  EXPECT_FALSE(ui->adjustView->gameObject()->activeSelf());
  EXPECT_TRUE(driver.IsVisible("UISetting/BtnReturn"));
  EXPECT_FALSE(OnTitle(driver));
  EXPECT_EQ(c->level(), nullptr) << "no level behind the settings";

  // Rating asks the host and stays here.
  ASSERT_TRUE(driver.Click("UISetting/panel/evaluationBtn"));
  // Checked right after a plain Click: the request reaches the host within the click, with no
  // cover to wait for.
  EXPECT_EQ(rated, 1);
  EXPECT_TRUE(driver.IsVisible("UISetting/BtnReturn"));

  // The nickname screen goes back to settings too.
  ASSERT_TRUE(driver.Click("UISetting/panel/nicknameBtn"));
  EXPECT_TRUE(driver.IsVisible("UINameSetting/returnBtn"));
  // The nickname screen swaps with settings at once in both directions, so Click is enough here
  // where calibration needs Press.
  EXPECT_FALSE(ui->settingView->gameObject()->activeSelf());
  ASSERT_TRUE(driver.Click("UINameSetting/returnBtn"));
  EXPECT_FALSE(ui->nameSettingView->gameObject()->activeSelf());
  EXPECT_TRUE(driver.IsVisible("UISetting/BtnReturn"));

  // Without a calibration screen the button stays put.
  Ref<UIAdjustView> adjust = ui->adjustView;
  // Empties the holder's reference but leaves the screen object alive, so the saved copy can be
  // put back below.
  ui->adjustView = Ref<UIAdjustView>();
  Press(driver, "UISetting/panel/adjustmentBtn");
  EXPECT_TRUE(driver.IsVisible("UISetting/BtnReturn"));
  ui->adjustView = adjust;

  Press(driver, "UISetting/BtnReturn");
  EXPECT_TRUE(OnTitle(driver));
  EXPECT_FALSE(ui->settingView->gameObject()->activeSelf());
  EXPECT_EQ(c->level(), nullptr);
}

TEST_F(SettingsScreen, EveryTitleButtonOpensItsScreenWhichLeadsBack) {
  Boot(2);
  config->SpecialLevelConfig.unLockChallgeLevel = 2;  // the challenge button shows
  UITestDriver driver(*engine_);
  struct Case {
    const char* button;
    const char* back;  // nullptr: the screen is not in the game, the title screen stays
  } cases[] = {
      {"buttons/btnLevel", "top/btnReturn"},
      {"buttons/btnCharge", "UIChargeView/BtnReturn"},
      {"buttons/btnSetting", "UISetting/BtnReturn"},
      {"buttons/btnRank", "UIRankView/returnBtn"},
      {"buttons/btnShop", nullptr},
      {"buttons/btnChallenge", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    // Each case starts from a freshly shown title screen, so a route that failed to lead back
    // cannot spoil the cases after it.
    ui->logo->Show(true);
    ASSERT_TRUE(OnTitle(driver));
    Press(driver, k.button);
    // Cases without a back button must leave the title screen up even though the click itself
    // succeeded.
    if (!k.back) {
      EXPECT_TRUE(OnTitle(driver));
      continue;
    }
    EXPECT_FALSE(OnTitle(driver));
    Press(driver, k.back);
    EXPECT_TRUE(OnTitle(driver));
    EXPECT_FALSE(driver.IsVisible(k.back));
  }
  EXPECT_EQ(c->level(), nullptr);
}

}  // namespace
}  // namespace ib::test
