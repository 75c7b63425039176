// The ad manager over the desktop stand-in network, played through the
// headless frame loop and the drawn ad screens as a player would.
#include <gtest/gtest.h>

#include <thread>

#include "common/TempDir.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/TimerUtility.h"
#include "flow/GameController.h"
#include "platform/AppInfo.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"
#include "platform/UITestDriver.h"
#include "services/AdmobManager.h"
#include "services/GameLog.h"
#include "ui/UIMgr.h"

namespace ib {
namespace {

// Runs the timer tasks after every frame, as the game controller does.
class TimerPump : public Component {
 public:
  void LateUpdate() override { TimerUtility::OnUpdate(); }
};

// Plays the ad manager by running frames instead of sleeping. SetUp puts a known state under it,
// Start creates the manager, and Seconds moves the frame loop on so that loads, timers and screens
// can act. Most of the state is static, so it is reset on both sides of a test.
class AdmobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Open(":memory:");
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    TimerUtility::Reset();
    ads::AdNetwork::Reset();
    Settings::Reset();
    // The waits in the tests rest on these values. One second is enough for a half-second load, a
    // two-second video separates watching for 1 s from watching for 2.5 s, and an interstitial
    // cannot be closed during its first second.
    Set("adLoadDelay=0.5");
    Set("adVideoSeconds=2");
    Set("adInterstitialCloseDelay=1");
    Set("adSeed=7");
    mainThread = std::this_thread::get_id();
    // A controller and screen manager that never start: the ad switch and the banner room are theirs.
    GameObject* owner = GameObject::Create("GameController");
    owner->SetActive(false);
    controller = owner->AddComponent<GameController>();
    controller->uimgr = owner->AddComponent<UIMgr>();
    GameController::Instance = controller;
    // The gameplay log's interstitial records, told by its log lines; their spool goes to a folder of the test's.
    AppInfo::SetDataPath(tmp.path());
    GameLog::Reset();
    logSink = Log::AddSink([this](LogLevel, const std::string& text) {
      // rfind with position 0 is a prefix test. The prefixes must match the lines that GameLog
      // writes when an ad record begins and ends.
      if (text.rfind("记录广告开始", 0) == 0) ++adOpens;
      if (text.rfind("记录广告结束", 0) == 0) ++adCloses;
    });
    GameObject::Create("timers")->AddComponent<TimerPump>();
  }
  void TearDown() override {
    GameController::Instance = nullptr;
    // The sink captures this fixture and must be gone before the fixture is destroyed.
    Log::RemoveSink(logSink);
    GameLog::Reset();
    AppInfo::Reset();
    ads::AdNetwork::Reset();
    TimerUtility::Reset();
    Settings::Reset();
    DataMgr::ResetRunState();
  }
  static void Set(const std::string& kv) { ASSERT_TRUE(Settings::ApplyOverride(kv)); }
  // Settings that should affect the first loads, such as adFillRate, must be set before this call,
  // because it already runs six frames.
  AdmobManager* Start() {
    admob = GameObject::Create("AdmobManager")->AddComponent<AdmobManager>();
    Seconds(0.1f);
    return admob;
  }
  // Counts 60 frames to a second. Adding a half rounds to the nearest frame, so a product such as
  // 143.99 gives 144 and not 143.
  void Seconds(float s) { engine.RunFrames(static_cast<int>(s * 60 + 0.5f)); }
  bool Shown(const std::string& path) { return ui.IsVisible(path); }

  // Declared before the test driver, which is built from a reference to it.
  Engine engine;
  UITestDriver ui{engine};
  AdmobManager* admob = nullptr;
  std::thread::id mainThread;
  GameController* controller = nullptr;
  int adOpens = 0, adCloses = 0;
  int logSink = -1;
  test::TempDir tmp{"ib-admob"};
};

TEST_F(AdmobManagerTest, TheRewardIsPaidOnlyForAVideoWatchedToTheEnd) {
  struct Case {
    const char* name;
    float watch;  // seconds before pressing close
    int rewards;
  } cases[] = {{"closed early", 1.0f, 0}, {"watched to the end", 2.5f, 1}};
  Start();
  std::thread::id rewardThread;
  ads::RewardedVideoAd::Instance().OnAdRewarded +=
      [&](const ads::Reward&) { rewardThread = std::this_thread::get_id(); };
  for (const Case& c : cases) {
    // Covers the half-second load, both for the first video and for the one requested when the
    // first case closes.
    Seconds(1);
    ASSERT_TRUE(admob->CheckVideaLoaded()) << c.name;
    EXPECT_EQ(AdmobManager::outputMessage, "Loaded");
    int paid = 0;
    bool inFrameLoop = false;
    admob->ShowVideoAd([&] {
      ++paid;
      inFrameLoop = std::this_thread::get_id() == mainThread;
    });
    Seconds(0.1f);
    ASSERT_TRUE(Shown("AdNetwork/AdVideo")) << c.name;
    EXPECT_EQ(ui.TextOf("AdVideo/Text").rfind("Reward in ", 0), 0u) << ui.TextOf("AdVideo/Text");
    // A tenth of a second has already been played, so the video has now run for the full watch
    // time.
    Seconds(c.watch - 0.1f);
    EXPECT_EQ(paid, c.rewards) << c.name;
    ASSERT_TRUE(ui.Click("AdVideo/Close")) << c.name;
    // Long enough for a reward delayed by a tenth of a second to arrive, had closing caused one.
    Seconds(0.5f);
    EXPECT_FALSE(ui.Find("AdVideo")) << c.name;
    EXPECT_EQ(paid, c.rewards) << c.name << ": closing pays nothing more";
    if (c.rewards) {
      EXPECT_TRUE(inFrameLoop) << "the reward action runs in the frame loop";
      EXPECT_NE(rewardThread, mainThread) << "the network reports the reward from its own thread";
    }
    EXPECT_EQ(AdmobManager::outputMessage, "") << "closed";
  }
  // A closed video requests the next one at once.
  Seconds(0.6f);
  EXPECT_TRUE(ads::RewardedVideoAd::Instance().IsLoaded());
}

TEST_F(AdmobManagerTest, TheRewardActionRunsATenthOfASecondAfterTheRewardEvent) {
  Start();
  Seconds(1);
  float rewardedAt = -1, paidAt = -1;
  ads::RewardedVideoAd::Instance().OnAdRewarded += [&](const ads::Reward&) { rewardedAt = Time::unscaledTime(); };
  admob->ShowVideoAd([&] { paidAt = Time::unscaledTime(); });
  Seconds(3);
  // Both times start at -1, so this catches a reward event that never came.
  ASSERT_GE(rewardedAt, 0);
  // The tolerance is one and a half frames, 0.025 s, since both times are read from a clock that
  // moves in whole frames.
  EXPECT_NEAR(paidAt - rewardedAt, 0.1f, 1.5f / 60);
}

TEST_F(AdmobManagerTest, AFailedLoadIsLoggedAndRequestedAgainOnTheNextAttempt) {
  Start();
  Seconds(1);  // the first loads fill
  ASSERT_TRUE(admob->CheckVideaLoaded());
  admob->ShowVideoAd([] {});
  // Set only after the first loads are done and the video is showing, so that the failure falls on
  // the video requested at closing.
  Set("adFailNextLoad=1");  // the next video, requested when this one closes, fails
  Seconds(0.2f);
  {
    LogCapture log;
    ASSERT_TRUE(ui.Click("AdVideo/Close"));
    Seconds(1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "HandleRewardBasedVideoFailedToLoad event received with message: "))
        << log.Text();
  }
  EXPECT_EQ(AdmobManager::outputMessage, "Error");
  EXPECT_FALSE(Settings::GetBool("adFailNextLoad")) << "only one load fails";

  int paid = 0;
  {
    LogCapture log;
    admob->ShowVideoAd([&] { ++paid; });
    Seconds(0.2f);
    EXPECT_TRUE(log.Has(LogLevel::Error, "广告未加载"));
    EXPECT_FALSE(ui.Find("AdVideo")) << "nothing is shown without a video";
  }
  // ShowVideoAd found nothing to show but started a load, which needs half a second to finish.
  Seconds(1);
  EXPECT_EQ(AdmobManager::outputMessage, "Loaded") << "the failed attempt requested a new video";
  EXPECT_EQ(paid, 0);
}

TEST_F(AdmobManagerTest, ABannerThatFailsIsRequestedAgainEveryThreeSeconds) {
  Set("adFillRate=0");
  LogCapture log;
  Start();
  Seconds(10);
  int failures = 0;
  // Stepping one character past each match lets the search find the next.
  for (size_t at = 0; (at = log.Text().find("HandleFailedToReceiveAd", at)) != std::string::npos; ++at) ++failures;
  // Banner (retried at 3.5, 7 and 10.5 s), interstitial and video fail once each.
  EXPECT_EQ(failures, 4) << log.Text();
  EXPECT_EQ(AdmobManager::outputMessage, "No fill");
  EXPECT_TRUE(admob->loadBanner);
  EXPECT_FALSE(admob->_bannerLoadFinish);
  EXPECT_FALSE(controller->uimgr->bannerAding()) << "no room for a banner that failed";

  Set("adFillRate=1");
  // Three seconds of retry wait plus half a second of loading, enough wherever in the cycle the
  // fill rate changed.
  Seconds(3.5f);
  EXPECT_TRUE(admob->_bannerLoadFinish);
  EXPECT_TRUE(controller->uimgr->bannerAding()) << "the screens make room for the loaded banner";
}

TEST_F(AdmobManagerTest, TheBannerStaysHiddenUntilAScreenShowsItWithTheAdSwitchOn) {
  Start();
  Seconds(1);
  ASSERT_TRUE(admob->_bannerLoadFinish);
  EXPECT_FALSE(Shown("AdNetwork/AdBanner")) << "hidden after every load";
  // The banner needs both the request and the switch. The last case repeats the first to show that
  // a banner hidden by the switch can come back.
  struct Case {
    bool flag, adSwitch, shown;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    controller->switchData().ad = c.adSwitch ? 1 : 0;
    admob->ShowBannerAd(c.flag);
    Seconds(0.1f);
    EXPECT_EQ(Shown("AdNetwork/AdBanner"), c.shown) << c.flag << " " << c.adSwitch;
  }
}

TEST_F(AdmobManagerTest, AnInterstitialShowsOnlyWhenLoadedAndRestartsTheAdInterval) {
  // Makes the first loads fail, so that GameOver below finds no interstitial.
  Set("adFillRate=0");
  Start();
  Seconds(1);
  Set("adFillRate=1");
  // Nothing loaded: nothing shown, the interval not restarted, a new one requested.
  admob->GameOver();
  Seconds(0.2f);
  EXPECT_FALSE(ui.Find("AdInterstitial"));
  EXPECT_EQ(adOpens, 0);
  EXPECT_TRUE(DataMgr::CheckShowAdByInv());
  // Still the value of a run in which no interstitial has been shown.
  EXPECT_EQ(DataMgr::LastShowAd, -1);

  Seconds(1);
  admob->ShowPageAd();
  Seconds(0.2f);
  ASSERT_TRUE(Shown("AdNetwork/AdInterstitial"));
  EXPECT_EQ(adOpens, 1);
  EXPECT_GE(DataMgr::LastShowAd, 0);
  EXPECT_FALSE(DataMgr::CheckShowAdByInv()) << "the interval starts again";
  // Only 0.2 s of the one-second close delay has passed; after the next wait it is 1.2 s.
  EXPECT_FALSE(Shown("AdInterstitial/Card/Close")) << "the close button comes after a moment";
  Seconds(1);
  ASSERT_TRUE(ui.Click("AdInterstitial/Card/Close"));
  Seconds(0.1f);
  EXPECT_FALSE(ui.Find("AdInterstitial"));
  EXPECT_EQ(adCloses, 1);
  EXPECT_EQ(GameLog::ReadLog(GameLog::LOG_TYPE::WATCHAD).size(), 1u) << "the watch record";

  // Used up: the next call only requests another.
  float last = DataMgr::LastShowAd;
  admob->GameOver();
  Seconds(0.2f);
  EXPECT_FALSE(ui.Find("AdInterstitial"));
  EXPECT_EQ(DataMgr::LastShowAd, last);
  Seconds(1);
  admob->GameOver();
  Seconds(0.2f);
  EXPECT_TRUE(Shown("AdNetwork/AdInterstitial"));
  EXPECT_EQ(adOpens, 2);
}

TEST_F(AdmobManagerTest, TestStyleSetsTheTestFlags) {
  // The flags are static and carry over from one case to the next, so each style must also clear
  // what the one before it set. The out-of-range value 7 follows DeviceTest and has to behave like
  // None.
  struct Case {
    AdmobManager::AdmobTest style;
    bool official, device;
    std::string testDevice;
  } cases[] = {{AdmobManager::AdmobTest::None, false, false, ""},
               {AdmobManager::AdmobTest::OfficialTest, true, false, ""},
               {AdmobManager::AdmobTest::DeviceTest, false, true, "DEVICE-42"},
               {static_cast<AdmobManager::AdmobTest>(7), false, false, ""}};
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("AdmobManager");
    // The object stays inactive while the fields are filled in, because the static flags are
    // worked out from them when it is activated.
    go->SetActive(false);
    auto* m = go->AddComponent<AdmobManager>();
    m->testStyle = c.style;
    m->TestDeviceCode = "DEVICE-42";
    go->SetActive(true);
    EXPECT_EQ(AdmobManager::Instance, m);
    EXPECT_EQ(AdmobManager::officialTest, c.official);
    EXPECT_EQ(AdmobManager::deviceTest, c.device);
    // The device code is set in every case but is taken over only for DeviceTest.
    EXPECT_EQ(AdmobManager::testDevice, c.testDevice);
    // Destroyed at once rather than at the end of a frame, so that Instance is clear before the
    // next manager appears.
    engine.DestroyImmediate(go);
  }
  EXPECT_EQ(AdmobManager::Instance, nullptr);
  AdmobManager probe;
  EXPECT_EQ(probe.GetUnitId(1), probe.bannerUnitId);
  EXPECT_EQ(probe.GetUnitId(2), probe.interstitialUnitId);
  // 1 and 2 pick the banner and the interstitial; other values, here 0 and 3, fall back to the
  // rewarded unit.
  EXPECT_EQ(probe.GetUnitId(0), probe.rewardedUnitId);
  EXPECT_EQ(probe.GetUnitId(3), probe.rewardedUnitId);
}

}  // namespace
}  // namespace ib
