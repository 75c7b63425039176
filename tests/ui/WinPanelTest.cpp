// The win panel: which stars turn grey and which fly, the three-star offer,
// the video reward that is paid only for a watched video, and where the
// buttons lead.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "ScreensFixture.h"
#include "StandInAds.h"
#include "common/TempDir.h"
#include "data/PrefKeys.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/UICanvas.h"
#include "ui/UIPush.h"
#include "ui/Welfare.h"

namespace ib::test {
namespace {

class WinPanel : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Welfare::Reset();
  }
  void TearDown() override {
    Welfare::Reset();
    ScreensFixture::TearDown();
  }
  /// The stand-in network serves videos (or, with `fail`, fails every load).
  void ServeVideos(bool fail = false) { ads.Start(*engine_, fail); }
  bool VideoOpen() { return UITestDriver(*engine_).IsVisible("AdNetwork/AdVideo"); }
  /// The video reward can only be the second boy skin, priced 300 coins.
  void OfferOnlyASkin() {
    // boy0 only fills index 0, so that boy1 lands at index 1, the one cateIndex points to.
    Categories::BoyItem boy0, boy1;
    boy1.coin = 300;
    config->categories.boy = {boy0, boy1};
    AdRwardItem item;
    item.cateType = 0, item.cateIndex = 1, item.hitWeight = 1;
    config->AdRwardItems = {item};
    // With the other weights at 0 each draw falls on the skin. Call this before the first draw
    // after a Reset, because later changes to the weights are not read.
    config->adRelate.金币出现概率权值 = config->adRelate.提示出现概率权值 = config->adRelate.转盘出现概率权值 = 0;
    config->adRelate.皮肤出现概率权值 = 1;
  }
  /// A win of the current level as the girl's meeting reports it.
  void Win(int stars) {
    // The old star count is read before the win is reported. Once the win is stored, the saved
    // value is the new one, and the panel could no longer tell earlier stars from new ones.
    view->SetOldStarValue(DataMgr::GetLevelStar(c->GetCurrentChapIndex(), c->GetCurrentLevelIndex()));
    c->SetCurrStar(stars);
    c->Win();
    view->ShowWin();
  }
  StandInAds ads;
};

TEST_F(WinPanel, EarlierStarsTurnGreyAndNewOnesFly) {
  // Star i is shown if i < now, grey if it is also below before, and flies if before <= i < now.
  // For 2 then 3, stars 0 and 1 are grey and star 2 flies; for 3 then 1, only star 0 shows, in
  // grey.
  struct Case {
    int before, now;
    std::vector<bool> shown, grey, fly;
  } cases[] = {
      {0, 2, {true, true, false}, {false, false, false}, {true, true, false}},
      {2, 3, {true, true, true}, {true, true, false}, {false, false, true}},
      {3, 3, {true, true, true}, {true, true, true}, {false, false, false}},
      {0, 1, {true, false, false}, {false, false, false}, {true, false, false}},
      {3, 1, {true, false, false}, {true, false, false}, {false, false, false}},
  };
  Start();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.before << " stars before, " << k.now << " now");
    view->SetOldStarValue(k.before);
    c->SetCurrStar(k.now);
    // ShowRealWin is called directly because Win() would replace the row's old count with the
    // saved one.
    view->ShowRealWin();
    ASSERT_TRUE(view->winview->activeSelf());
    Frames(70);  // the grey ones after a second
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(view->stars[i]->activeSelf(), k.shown[i]);
      Image* copy = view->starsbg[i].get();
      if (k.grey[i]) {
        EXPECT_TRUE(copy->gameObject()->activeSelf());
        EXPECT_FLOAT_EQ(copy->color.r, 0.67f);
        // A grey copy must stand still, so its animator is off; a flying one has it on and is
        // white.
        EXPECT_FALSE(copy->gameObject()->GetComponent<Animator>()->enabled());
      }
    }
    Frames(60 * 3 + 10);  // every flight of StarBoxFlyTime
    // The grey copies were checked above. What is left must either have flown or stay hidden,
    // which covers the stars that this win did not reach.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      GameObject* copy = view->starsbg[i]->gameObject();
      if (k.fly[i]) {
        EXPECT_TRUE(copy->activeSelf());
        EXPECT_EQ(view->starsbg[i]->color, Color::white());
        EXPECT_TRUE(copy->GetComponent<Animator>()->enabled());
      } else if (!k.grey[i]) {
        EXPECT_FALSE(copy->activeSelf());
      }
    }
  }
}

TEST_F(WinPanel, ItsStarsWaitUntilTheWinIsOnDisk) {
  TempDir dir;
  const std::string db = dir / "prefs.db";
  // A real file is needed because a second connection could not lock a private in-memory database.
  // It is opened before Start so that the win is saved there.
  PlayerPrefs::Open(db);
  Start();
  // Another connection holds the write lock: the win's commit waits for it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, not at the first write, so the win's commit is
  // blocked from here on.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Win(2);
  ASSERT_TRUE(view->winview->activeSelf());
  // The lock is released further down on this same thread, so a win that waited for its commit
  // would hold up the very code that frees it.
  ASSERT_TRUE(PlayerPrefs::IsWriting()) << "the win frame does not wait for the disk";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(view->stars[i]->activeSelf()) << "star " << i << " before the commit";
  // Nothing was written in this transaction; ending it just frees the lock.
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
  // The next frame waits for the commit, and the stars come with it.
  Frames(1);
  EXPECT_FALSE(PlayerPrefs::IsWriting());
  EXPECT_TRUE(view->stars[0]->activeSelf());
  EXPECT_TRUE(view->stars[1]->activeSelf());
  EXPECT_FALSE(view->stars[2]->activeSelf());
  // Moves the preferences off the file before dir goes out of scope.
  PlayerPrefs::Open(":memory:");
}

TEST_F(WinPanel, ItsButtonRowsSitInTheMiddleOfThePanel) {
  Start();
  // Three stars, so that the three-star offer cannot open in place of the panel measured here.
  Win(3);
  UntilUncovered();
  UITestDriver driver(*engine_);
  const Rect panel = UILayout::ScreenRect(driver.Find("winview/panel"));
  // The buttons of a row are measured as one block: the video button alone, then the three others
  // together.
  struct Case {
    std::vector<const char*> row;
  } cases[] = {{{"winview/panel/btnAds"}},
               {{"winview/panel/btnBack", "winview/panel/btnRetry", "winview/panel/btnOK"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row.back());
    // Both bounds start at the opposite edge, so the first button replaces them. In a panel from
    // 100 to 500 they start as 500 and 100; a button from 200 to 400 makes them 200 and 400,
    // leaving 100 on each side.
    float left = panel.xMax(), right = panel.x;
    for (const char* b : k.row) {
      ASSERT_TRUE(driver.IsVisible(b));
      const Rect r = UILayout::ScreenRect(driver.Find(b));
      left = std::min(left, r.x);
      right = std::max(right, r.xMax());
    }
    EXPECT_NEAR(left - panel.x, panel.xMax() - right, 2) << "as much room on the left as on the right";
    // Equal margins alone would also pass for a row that sticks out equally on both sides, hence
    // the minimum.
    EXPECT_GT(left - panel.x, 20) << "room between the buttons and the panel's edge";
  }
}

TEST_F(WinPanel, TheThreeStarOfferOpensOnlyBelowThreeWithAVideoAndTheAdSwitch) {
  // The offer needs fewer than three stars, a loaded video and the switch. The first two rows meet
  // all three conditions; each later row breaks exactly one.
  struct Case {
    int stars;
    bool video, adSwitch, offer;
  } cases[] = {{2, true, true, true},
               {1, true, true, true},
               {3, true, true, false},
               {2, false, true, false},
               {2, true, false, false}};
  Start();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.stars << " stars, video " << k.video << ", switch " << k.adSwitch);
    // The parameter means failure, so the row's video flag is inverted.
    ServeVideos(!k.video);
    c->switchData().ad = k.adSwitch ? 1 : 0;
    view->Show(true, "Level 1", ELEVELTYPE::COMMON_LEVEL);
    // The rows share one view. An offer left open by the row before would otherwise pass for this
    // row's.
    view->winviewAD->SetActive(false);
    Win(k.stars);
    UntilUncovered();
    EXPECT_EQ(view->winviewAD->activeSelf(), k.offer);
    EXPECT_EQ(view->winview->activeSelf(), !k.offer);
    // Having k.offer in the loop condition skips the star check on rows without an offer. With 2
    // stars, adStars 0 and 1 are on and 2 is off.
    for (int i = 0; k.offer && i < 3; ++i) EXPECT_EQ(view->adStars[i]->activeSelf(), k.stars > i) << i;
    // No video or no switch: the reward offer cannot be taken either.
    if (!k.offer) {
      // Of the rows without an offer, only the three-star one leaves this button usable, since it
      // has both video and switch.
      EXPECT_EQ(view->btnAds->interactable(), k.video && k.adSwitch);
    }
  }
}

TEST_F(WinPanel, CollectingTheThreeStarsNeedsTheWholeVideo) {
  Start();
  ServeVideos();
  UITestDriver driver(*engine_);
  Win(2);
  UntilUncovered();
  ASSERT_TRUE(driver.Click("winviewAD/panel/collect"));
  Frames(2);
  ASSERT_TRUE(VideoOpen());
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 2) << "nothing before the video ends";
  EXPECT_TRUE(view->winviewAD->activeSelf());
  // The extra 0.2 seconds carries the watch past the end of the video, so that it counts as
  // complete.
  StandInAds::Watch(*engine_, StandInAds::kVideoSeconds + 0.2f);
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 3);
  // The controller's count has to follow the stored one, or the panel and the save would disagree.
  EXPECT_EQ(c->CurrStar(), 3);
  EXPECT_FALSE(view->winviewAD->activeSelf());
  EXPECT_TRUE(view->winview->activeSelf());

  // Skipping keeps what the win earned.
  c->EnterLevel(0, 1, true);
  WaitForLevel(c);
  Frames(2);
  // This level has no stars yet, so a reward wrongly paid would show as 3 instead of 1. The first
  // level already holds 3 and could not show it.
  Win(1);
  UntilUncovered();
  ASSERT_TRUE(view->winviewAD->activeSelf());
  ASSERT_TRUE(driver.Click("winviewAD/panel/collect"));
  StandInAds::Watch(*engine_, 0.3f);  // closed early
  EXPECT_EQ(DataMgr::GetLevelStar(0, 1), 1);
  // Closing the video early leaves the offer open, so the player can still try again or skip.
  EXPECT_TRUE(view->winviewAD->activeSelf());
  ASSERT_TRUE(driver.Click("winviewAD/panel/skip"));
  EXPECT_EQ(DataMgr::GetLevelStar(0, 1), 1);
  EXPECT_TRUE(view->winview->activeSelf());
}

TEST_F(WinPanel, TheVideoRewardIsPaidOnceAndOnlyForAWatchedVideo) {
  Start();
  // Coins are the only kind with a weight. The weights are set before the win because showing the
  // panel makes the first draw, which fixes them.
  config->adRelate.金币出现概率权值 = 1;
  config->adRelate.提示出现概率权值 = 0;
  config->adRelate.皮肤出现概率权值 = 0;
  config->adRelate.转盘出现概率权值 = 0;
  config->adRelate.看广告给的金币数 = 150;
  ServeVideos();
  UITestDriver driver(*engine_);
  Win(3);
  Frames(2);
  EXPECT_EQ(view->curwelfaretype, AdNode::ADWELFARE::COIN);
  EXPECT_EQ(view->adCoin->text, "150");
  EXPECT_TRUE(view->coinImage->gameObject()->activeSelf());
  ASSERT_TRUE(driver.IsInteractable("winview/panel/btnAds"));
  // Taken after the win, so that the difference below holds the video reward alone.
  const int coins = DataMgr::GetCoin();

  // Closed early: the reward action never runs, and the offer stays used up.
  ASSERT_TRUE(driver.Click("winview/panel/btnAds"));
  Frames(2);
  ASSERT_TRUE(VideoOpen());
  // The button goes off as soon as the offer is taken, so a second click cannot claim it again.
  EXPECT_FALSE(driver.IsInteractable("winview/panel/btnAds"));
  StandInAds::Watch(*engine_, 0.3f);
  EXPECT_EQ(DataMgr::GetCoin(), coins);
  EXPECT_FALSE(driver.IsInteractable("winview/panel/btnAds"));

  // A watched video of a new offer pays once.
  Frames(12);  // the next video loads
  // Draws a new offer; the one used up above would keep the button off even with a video ready.
  view->ShowAds();
  ASSERT_TRUE(driver.Click("winview/panel/btnAds"));
  StandInAds::Watch(*engine_, StandInAds::kVideoSeconds + 0.2f);
  // An exact sum, so that paying twice, which would give 300 more, fails too.
  EXPECT_EQ(DataMgr::GetCoin(), coins + 150);
  EXPECT_FALSE(view->curGetWelFale) << "given, and gone";
  EXPECT_EQ(view->txtMoneyCount->text, std::to_string(coins + 150));
}

TEST_F(WinPanel, TheDrawFollowsTheWeightsAndLeavesOutWhatCannotBePaid) {
  Start();
  AdRwardItem item;
  item.cateType = 0, item.cateIndex = 1, item.hitWeight = 1;
  config->adRelate.金币出现概率权值 = 40;
  config->adRelate.提示出现概率权值 = 30;
  config->adRelate.皮肤出现概率权值 = 20;
  config->adRelate.转盘出现概率权值 = 10;
  // A fixed seed repeats the same draws on each run, so the tolerance below cannot fail by chance.
  Utility::SetRandomSeed(7);
  using W = AdNode::ADWELFARE;
  // Kinds that cannot be paid drop out of the total as well. With a skin the total is 40 + 30 + 20
  // = 90 and coins get 40/90, about 0.44; without one it is 70 and coins get about 0.57.
  struct Case {
    bool rewardItems;
    std::map<W, double> share;  // of 10,000 draws; the wheel has no screen here
  } cases[] = {{true, {{W::COIN, 40 / 90.0}, {W::IDEA, 30 / 90.0}, {W::CATEGORY, 20 / 90.0}, {W::WHEEL, 0}}},
               {false, {{W::COIN, 40 / 70.0}, {W::IDEA, 30 / 70.0}, {W::CATEGORY, 0}, {W::WHEEL, 0}}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rewardItems);
    config->AdRwardItems.clear();
    if (k.rewardItems) config->AdRwardItems.push_back(item);
    // Makes the next draw read the configuration again for this row.
    Welfare::Reset();
    std::map<W, int> counts;
    for (int i = 0; i < 10000; ++i) {
      // Declared anew for each draw, so that a function left from an earlier one cannot satisfy
      // the check.
      std::function<void()> pay;
      ++counts[Welfare::GetADWALFAREType(pay)];
      EXPECT_TRUE(pay);
    }
    // A kind that was never drawn has no entry, and counts[kind] then yields 0. The tolerance of
    // 0.02 is 200 draws.
    for (auto [kind, share] : k.share) EXPECT_NEAR(counts[kind] / 10000.0, share, 0.02) << static_cast<int>(kind);
  }
  // The weights are read once per run.
  config->adRelate.金币出现概率权值 = 0;
  std::function<void()> pay;
  int coins = 0;
  for (int i = 0; i < 200; ++i) coins += Welfare::GetADWALFAREType(pay) == W::COIN;
  // The weight is now 0 in the configuration, yet the 40 of 70 read earlier still applies: about
  // 114 of the 200 draws are coins.
  EXPECT_GT(coins, 0);
  // All weights 0: ideas.
  config->adRelate.提示出现概率权值 = config->adRelate.皮肤出现概率权值 = config->adRelate.转盘出现概率权值 = 0;
  // Without this the zeros would go unnoticed, as the coin weight just did.
  Welfare::Reset();
  EXPECT_EQ(Welfare::GetADWALFAREType(pay), W::IDEA);
  const int ideas = DataMgr::GetIdea();
  pay();
  EXPECT_EQ(DataMgr::GetIdea(), ideas + config->adRelate.看广告给的提示数);
}

TEST_F(WinPanel, ASkinRewardIsATryOutAndAnOwnedOnePaysItsPrice) {
  Start();
  OfferOnlyASkin();
  std::function<void()> pay;
  ASSERT_EQ(Welfare::GetADWALFAREType(pay), AdNode::ADWELFARE::CATEGORY);
  EXPECT_EQ(Welfare::curCateType, 0);
  EXPECT_EQ(Welfare::curCateIndex, 1);
  pay();
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(0, 1));
  EXPECT_NE(DataMgr::GetLimitTimeShopItemUnlock(0, 1), DateTime::MinValue()) << "a try-out";
  const int coins = DataMgr::GetCoin();
  DataMgr::SetShopItemUnlock(0, 1, false);
  // The same function as before now pays 300 coins, the price of boy1: ownership is looked at when
  // the reward is paid, not when it is drawn.
  pay();
  EXPECT_EQ(DataMgr::GetCoin(), coins + 300);
}

TEST_F(WinPanel, ASkinOfferWithoutAPictureShowsNoBlankImage) {
  Start();
  OfferOnlyASkin();
  ServeVideos();
  Win(3);
  Frames(2);
  ASSERT_EQ(view->curwelfaretype, AdNode::ADWELFARE::CATEGORY);
  // The skin was set up without a picture, so the image object is hidden and the price stands in
  // for it.
  EXPECT_FALSE(view->adImage->gameObject()->activeSelf());
  EXPECT_EQ(view->adCoin->text, "300");
  EXPECT_TRUE(view->coinText->gameObject()->activeSelf());
}

TEST_F(WinPanel, NextLeadsOnAndAfterTheLastLevelNeverToAnEmptyScreen) {
  // Two levels, so the first win has a next level and the second has none.
  Start(2);
  UITestDriver driver(*engine_);
  Win(3);
  Frames(2);
  EXPECT_EQ(view->score->text, "0") << "the score counts up";
  Frames(60);
  EXPECT_EQ(view->score->text, std::to_string(c->GetLevelScore()));
  EXPECT_EQ(view->txtTotalStar->text, DataMgr::GetTotalStar());
  EXPECT_TRUE(view->btnBack->gameObject()->activeSelf()) << "back to level select";
  ASSERT_TRUE(driver.Click("winview/panel/btnOK"));
  UntilUncovered();
  ASSERT_NE(WaitForLevel(c), nullptr);
  // The number counts from 0 while the title counts from 1, hence 1 here and "Level 2" below.
  EXPECT_EQ(c->GetCurLevelNo(), 1);
  EXPECT_FALSE(view->winview->activeSelf());
  EXPECT_EQ(view->txtLevelName1->text, "Level 2");

  // The last level of the game: next ends on the title screen, which starts nothing more.
  Win(3);
  Frames(2);
  ASSERT_TRUE(driver.Click("winview/panel/btnOK"));
  UntilUncovered();
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
  EXPECT_EQ(driver.TextOf("buttons/btnStart/t"), "START");
  ASSERT_TRUE(driver.Click("buttons/btnStart"));
  UntilUncovered();
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_TRUE(ui->startView->gameObject()->activeSelf()) << "level select, no level";
  c->EnterLevel(0, 1, true);
  ASSERT_NE(WaitForLevel(c), nullptr);

  // The panel's retry is the HUD's.
  Win(3);
  Frames(2);
  // Drops what was recorded so far, so that the comparison sees the retry click alone.
  stages.clear();
  ASSERT_TRUE(driver.Click("winview/panel/btnRetry"));
  EXPECT_EQ(stages, std::vector<std::string>{"RETRY"});
}

TEST_F(WinPanel, TheNicknamePromptOpensAtItsLevelOnceAndTakesAValidName) {
  Start(3);
  config->UserInfoConfig.hintNickNameLevel.ChapterIndex = 0;
  config->UserInfoConfig.hintNickNameLevel.LevelIndex = 1;
  // "toolongname" has 11 letters and is refused at a limit of 6; "Momo" has 4 and passes.
  config->UserInfoConfig.UserNameLength = 6;
  config->UserInfoConfig.ChangeRwardCoin = 50;
  UITestDriver driver(*engine_);
  auto winAt = [&](int level) {
    c->EnterLevel(0, level, true);
    WaitForLevel(c);
    Frames(2);
    Win(3);
    UntilUncovered();
  };
  winAt(0);
  EXPECT_FALSE(view->nickNamePanel->activeSelf());
  winAt(1);
  ASSERT_TRUE(view->nickNamePanel->activeSelf());
  ASSERT_TRUE(driver.Type("nickNamePanel/panel/editorName", "toolongname"));
  ASSERT_TRUE(driver.Click("nickNamePanel/panel/nickOKBtn"));
  EXPECT_TRUE(view->nickNamePanel->activeSelf());
  EXPECT_TRUE(view->errorText->gameObject()->activeSelf());
  // The error text goes away by itself, without another click.
  Frames(160);
  EXPECT_FALSE(view->errorText->gameObject()->activeSelf());
  ASSERT_TRUE(driver.Click("nickNamePanel/panel/notNowBtn"));
  EXPECT_FALSE(view->nickNamePanel->activeSelf());
  // No name has been stored yet, so it is the earlier showing that keeps the prompt closed here.
  winAt(1);
  EXPECT_FALSE(view->nickNamePanel->activeSelf()) << "the level's prompt is shown once";

  // Opened by hand, because winning this level no longer brings it up.
  view->nickNamePanel->SetActive(true);
  const int coins = DataMgr::GetCoin();
  view->editorName->SetText("Momo");
  ASSERT_TRUE(driver.Click("nickNamePanel/panel/nickOKBtn"));
  EXPECT_FALSE(view->nickNamePanel->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::nickNmaeKey), "Momo");
  EXPECT_EQ(DataMgr::GetCoin(), coins + 50);
  EXPECT_FALSE(view->CheckNeedShowUserInfoBtn()) << "never with a nickname";
}

TEST_F(WinPanel, TheChallengeUnlockIsCheckedFromTheHighestLevelAndKeptOnceStored) {
  Start();
  config->SpecialLevelConfig.unLockChallgeLevel = 2;
  EXPECT_FALSE(UIGameView::CheckUnlockChallengeLevel());
  // Level index 1 is the second level, which meets the requirement of 2.
  DataMgr::SetMaxLevel(0, 1);
  EXPECT_TRUE(UIGameView::CheckUnlockChallengeLevel());
  // Without the challenge menu the notice waits and nothing is stored.
  Win(3);
  Frames(2);
  EXPECT_FALSE(view->unlockChallengePanel->activeSelf());
  EXPECT_FALSE(PlayerPrefs::HasKey(UIGameView::isLockChallgeLevelKey));
  PlayerPrefs::SetInt(UIGameView::isLockChallgeLevelKey, 1);
  // A requirement the player is far from meeting: only the stored key can still make the check
  // true.
  config->SpecialLevelConfig.unLockChallgeLevel = 99;
  EXPECT_TRUE(UIGameView::CheckUnlockChallengeLevel());
}

TEST_F(WinPanel, AListedLevelBringsAnInterstitialOnceTheIntervalHasPassedWithTheAdSwitchOn) {
  Start(3);
  config->pushes = {Push{0, 1, true}, Push{0, 2, false}};
  config->ShowAdInterval = 30;
  ServeVideos();
  // With at least 40 seconds on the clock, an ad 31 seconds ago lies at 9 or later. On a fresh
  // clock the time would be negative, which stands for no ad shown yet.
  Seconds(40);  // a game clock past the interval, so that a last ad can lie behind it
  int interstitials = 0;
  // The gameplay log tells of each interstitial it sees open.
  int sink =
      Log::AddSink([&](LogLevel, const std::string& text) { interstitials += text.rfind("记录广告开始", 0) == 0; });
  UITestDriver driver(*engine_);
  // With an interval of 30, an ad 10 seconds ago blocks the next one and an ad 31 seconds ago does
  // not. The other rows fail on the switch or on the list.
  struct Case {
    int level;
    bool adSwitch;
    float sinceLastAd;  // seconds of game time; < 0: none shown yet this run
    bool shown;
  } cases[] = {
      {1, true, -1, true},   {1, true, 10, false}, {1, true, 31, true},
      {1, false, -1, false}, {2, true, -1, false},  // listed without an ad
      {0, true, -1, false},                         // not listed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << k.level << ", switch " << k.adSwitch << ", " << k.sinceLastAd);
    c->switchData().ad = k.adSwitch ? 1 : 0;
    DataMgr::LastShowAd = k.sinceLastAd < 0 ? -1 : Time::time() - k.sinceLastAd;
    AdmobManager* admob = AdmobManager::Instance;
    ASSERT_TRUE(admob);
    // An earlier row may have used up the loaded ad. A new one is requested so that a row
    // expecting none cannot pass just because nothing was loaded.
    if (!admob->interstitial || !admob->interstitial->IsLoaded()) admob->RequestInterstitial();
    Frames(10);
    // Cleared right before the level is entered, so that only this entry is counted.
    interstitials = 0;
    c->EnterLevel(0, k.level, true);
    WaitForLevel(c);
    Frames(2);
    EXPECT_EQ(interstitials, k.shown ? 1 : 0);
    EXPECT_FALSE(ui->push->gameObject()->activeSelf()) << "the offer screen is not left open";
    // The open ad has to be closed before the next row enters its level.
    if (interstitials) {
      Frames(20);
      EXPECT_TRUE(driver.Click("AdInterstitial/Card/Close"));
    }
  }
  // The sink refers to the local counter, so it must be gone before the test returns.
  Log::RemoveSink(sink);
}

}  // namespace
}  // namespace ib::test
