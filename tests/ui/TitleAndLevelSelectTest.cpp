// The title screen and level select over a test chapter: tiles follow the
// stars and locks, swipes flip chapters and the strip glides there, and the
// start button's caption and target follow the level it remembers.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "data/DateTime.h"
#include "data/PrefKeys.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "ui/UIChargeView.h"
#include "ui/UIRankView.h"

namespace ib::test {
namespace {

// Runs the title screen and level select over levels the fixture writes, changing saved progress
// or the config and checking what the views draw and where their buttons lead. Tests call Start
// first, because it creates the controller and the screens that the helpers reach through. Level
// and chapter indexes count from 0 while captions count from 1. The gift tests at the end add a
// fixed clock, which is set by hand and must be dropped again in TearDown.
class TitleAndLevelSelect : public ScreensFixture {
 protected:
  UIStartView* start() { return ui->startView.get(); }
  bool Locked(int level) { return start()->Item(0, level)->lockobj->activeSelf(); }
  // Adds the three active flags, so a tile with the first two stars lit gives 1 + 1 + 0 = 2.
  int Stars(int level) {
    StartItem* t = start()->Item(0, level);
    return t->star1->activeSelf() + t->star2->activeSelf() + t->star3->activeSelf();
  }
};

TEST_F(TitleAndLevelSelect, TilesShowLocksAndStarsAndAWinRedrawsThem) {
  Start(4);
  ASSERT_TRUE(start()->built());
  ASSERT_NE(start()->Item(0, 3), nullptr);
  // Four levels give tiles 0 to 3, and asking for one past the end yields null.
  EXPECT_EQ(start()->Item(0, 4), nullptr);
  EXPECT_EQ(start()->Item(0, 2)->levelNo->text, "3");
  EXPECT_FALSE(Locked(0));
  EXPECT_TRUE(Locked(1));
  EXPECT_EQ(Stars(0), 0);
  EXPECT_FALSE(start()->Item(0, 0)->complete->activeSelf());

  // The stars must be set before Win, which records them for the level being played.
  c->SetCurrStar(2);
  c->Win();  // the level select hears of it at once
  EXPECT_EQ(Stars(0), 2);
  EXPECT_TRUE(start()->Item(0, 0)->complete->activeSelf());
  // One win opens exactly the next level: tile 1 unlocks while tile 2 stays locked.
  EXPECT_FALSE(Locked(1));
  EXPECT_TRUE(Locked(2));
  start()->UpdateIcon(7, 7);  // no such tile: nothing
}

TEST_F(TitleAndLevelSelect, ALockedTileOnlyRefusesAndAnOpenOneEntersItsLevel) {
  Start(3);
  // Opens the second level by writing stars for the first straight into the saved data, without
  // playing it. UpdateIcon then redraws the second tile from that data.
  DataMgr::SetLevelStar(0, 0, 3);
  start()->UpdateIcon(0, 1);
  c->ShowStart();
  UntilUncovered();
  // Index 2 is still locked, because the level before it has no stars.
  start()->Item(0, 2)->OnBtnSelectClick();
  UntilUncovered();
  EXPECT_EQ(c->level(), nullptr) << "level 3 is locked";
  start()->Item(0, 1)->OnBtnSelectClick();
  UntilUncovered();
  ASSERT_NE(WaitForLevel(c), nullptr);
  EXPECT_EQ(c->GetCurrentLevelIndex(), 1);
  EXPECT_FALSE(start()->gameObject()->activeSelf());
}

TEST_F(TitleAndLevelSelect, AMostlyLevelSwipeFlipsTheChapterAndTheStripGlidesThere) {
  Start(2);
  // The same chapter three times gives valid chapter indexes 0 to 2.
  config->capters.push_back(config->capters[0]);
  config->capters.push_back(config->capters[0]);
  DataMgr::ResetRunState();  // the chapter list is read once a run
  // The starting chapter is clamped first: -5 becomes 0 and 9 becomes 2. A negative dx leads to
  // the next chapter, but only when the swipe is more sideways than vertical, so -3 by 1 flips
  // from 0 to 1 while -40 by 60 stays on 1. Swipes past either end stay where they are.
  struct Case {
    int from;
    float dx, dy;
    int to;
  } cases[] = {
      {0, -3, 1, 1},   {0, 0, 0, 0},   {0, 3, 0, 0},  {1, 3, 0, 0},
      {1, -40, 60, 1}, {2, -30, 0, 2}, {-5, 0, 0, 0}, {9, 0, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " by " << k.dx << "," << k.dy);
    start()->SetCurrentChalLevel(k.from);
    start()->Slip(k.dx, k.dy);
    EXPECT_EQ(start()->currentChapIndex(), k.to);
    // The arrows mark the ends: no previous arrow on chapter 0, no next arrow on chapter 2, the
    // last of three.
    EXPECT_EQ(start()->btnPrev->gameObject()->activeSelf(), k.to > 0);
    EXPECT_EQ(start()->btnNext->gameObject()->activeSelf(), k.to < 2);
  }
  c->ShowStart();
  start()->SetCurrentChalLevel(1);
  // The glide takes several frames, and 90 are enough for it to settle. Chapter n rests at -n page
  // widths, so chapter 1 is at exactly minus one.
  Frames(90);
  EXPECT_FLOAT_EQ(start()->bg->rect()->anchoredPosition.x, -start()->pageWidth());
}

TEST_F(TitleAndLevelSelect, TheWheelTurnedSidewaysFlipsOneChapterANotch) {
  Start(2);
  config->capters.push_back(config->capters[0]);
  config->capters.push_back(config->capters[0]);
  DataMgr::ResetRunState();
  c->ShowStart();
  Frames(2);
  // The cases run on from one another without a reset, so the order matters: the chapter goes 0,
  // 1, 1, 2, 2, 1, 0. Two half notches add up to one flip, while a turn of -6 within a single
  // frame still moves one chapter.
  struct Case {
    const char* what;
    std::vector<Vector2> frames;  // the wheel's motion, a frame each
    int to;
  } cases[] = {
      {"a notch to the right", {{1, 0}}, 1},
      {"up and down only scroll the page", {{0, -3}, {0, 2}}, 1},
      {"two halves of a smooth wheel", {{0.5f, 0}, {0.5f, 0}}, 2},
      {"past the last chapter", {{1, 0}, {4, 0}}, 2},
      {"a fast spin is still one chapter a frame", {{-6, 0}}, 1},
      {"back to the first", {{-1, 0}, {-1, 0}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (Vector2 w : k.frames) {
      InputEvent e{};
      e.type = InputEvent::Scroll;
      // A scroll event carries the wheel's motion in its position field, not a place on the
      // screen.
      e.position = w;
      Input::Push(e);
      Frames(1);
    }
    EXPECT_EQ(start()->currentChapIndex(), k.to);
  }
  Frames(90);
  EXPECT_FLOAT_EQ(start()->bg->rect()->anchoredPosition.x, 0);
}

TEST_F(TitleAndLevelSelect, TheStartButtonFollowsTheRememberedLevel) {
  // The stored text is chapter and level, both from 0, so "0_1" shows "Level 2" and enters index
  // 1. Text that does not parse ("0_x") and a chapter that does not exist ("1_0") count as nothing
  // remembered.
  struct Case {
    const char* stored;  // nullptr: nothing stored
    const char* caption;
    int entered;  // level entered, -1: the player stays in level select
  } cases[] = {
      {nullptr, "Level 1", -1}, {"0_1", "Level 2", 1}, {"0_x", "Level 1", -1},
      {"1_0", "Level 1", -1},   {"0_2", "START", -1},  {"0_9", "START", -1},
  };
  Start(3);
  UITestDriver driver(*engine_);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored ? k.stored : "none");
    // An earlier case may have entered a level, so the level and its view are cleared away first.
    c->UnloadCurrentLevel();
    ui->gameView->gameObject()->SetActive(false);
    // Preset so that no caption survives from the case before: "0_1" leaves "Level 2", which would
    // otherwise still be there when "0_x" expects "Level 1".
    ui->logo->txtStart->text = "Level 1";
    if (k.stored)
      PlayerPrefs::SetString(PrefKeys::lastPlayLevelNameKey, k.stored);
    else
      PlayerPrefs::DeleteKey(PrefKeys::lastPlayLevelNameKey);
    ui->logo->Show(true);
    EXPECT_EQ(driver.TextOf("buttons/btnStart/t"), k.caption);
    // The counter runs on through all cases, so entries are judged against its value just before
    // the click.
    const int before = c->GameLevelMgr->enterCount;
    ASSERT_TRUE(driver.Click("buttons/btnStart"));
    UntilUncovered();
    EXPECT_FALSE(ui->logo->gameObject()->activeSelf());
    if (k.entered < 0) {
      EXPECT_EQ(c->GameLevelMgr->enterCount, before);
      EXPECT_TRUE(start()->gameObject()->activeSelf());
    } else {
      ASSERT_NE(WaitForLevel(c), nullptr);
      EXPECT_EQ(c->GetCurrentLevelIndex(), k.entered);
      EXPECT_FALSE(start()->gameObject()->activeSelf());
    }
  }
  // What the in-level view passes on: the level after the last one of a chapter stays put in the last chapter.
  ui->logo->UpdateStartBtnText(0, 3);
  // Index 3 is one past the last of the three levels and is stored as given, without clamping.
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::lastPlayLevelNameKey), "0_3");
  ui->logo->UpdateStartBtnText(0, 1);
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::lastPlayLevelNameKey), "0_1");
  // This path writes the bare number, 2 for index 1, where the cases above expect "Level 2" after
  // Show.
  EXPECT_EQ(ui->logo->txtStart->text, "2");
}

TEST_F(TitleAndLevelSelect, EveryTitleButtonOpensItsScreenOrStaysWhenTheScreenIsAbsent) {
  Start(2);
  UITestDriver driver(*engine_);
  c->UnloadCurrentLevel();
  ui->gameView->gameObject()->SetActive(false);
  for (const char* absent : {"buttons/btnShop"}) {
    SCOPED_TRACE(absent);
    ui->logo->Show(true);
    ASSERT_TRUE(driver.Click(absent));
    UntilUncovered();
    EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
  }
  // The coin top-up screen opens over the title screen's place and leads back to it.
  ASSERT_TRUE(driver.Click("buttons/btnCharge"));
  UntilUncovered();
  EXPECT_FALSE(ui->logo->gameObject()->activeSelf());
  EXPECT_TRUE(ui->chargeView->gameObject()->activeSelf());
  ASSERT_TRUE(driver.Click("UIChargeView/BtnReturn"));
  UntilUncovered();
  EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
  // So does the rank list.
  ASSERT_TRUE(driver.Click("buttons/btnRank"));
  UntilUncovered();
  EXPECT_FALSE(ui->logo->gameObject()->activeSelf());
  EXPECT_TRUE(ui->rankView->gameObject()->activeSelf());
  ASSERT_TRUE(driver.Click("UIRankView/returnBtn"));
  UntilUncovered();
  EXPECT_FALSE(ui->rankView->gameObject()->activeSelf());
  EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
  // Compared with the game's own unlock rule instead of a fixed value, so the check holds
  // whichever way that rule falls.
  EXPECT_EQ(driver.IsVisible("buttons/btnChallenge"), UIGameView::CheckUnlockChallengeLevel());
  ASSERT_TRUE(driver.Click("buttons/btnLevel"));
  UntilUncovered();
  EXPECT_FALSE(ui->logo->gameObject()->activeSelf());
  EXPECT_TRUE(start()->gameObject()->activeSelf());
  ASSERT_TRUE(driver.Click("top/btnReturn"));
  // Checked without waiting for the cover: level select returns to the title at once.
  EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
  EXPECT_FALSE(start()->gameObject()->activeSelf());
}

}  // namespace
}  // namespace ib::test

namespace ib::test {
namespace {

class TitleGift : public ScreensFixture {
 protected:
  void TearDown() override {
    GameClock::SetNow(nullptr);
    ScreensFixture::TearDown();
  }
  // Sets the clock to a fixed time and runs the title screen's update by hand, so the countdown is
  // redrawn without running a frame. The text must be a valid date, since the parse result is used
  // unchecked, and Start must have run so that the screen exists.
  void At(const char* when) {
    const DateTime t = *DateTime::Parse(when);
    GameClock::SetNow([t] { return t; });
    ui->logo->FixedUpdate();
  }
  UILogo* logo() { return ui->logo.get(); }
};

TEST_F(TitleGift, TheGiftCountsDownFromTheFirstVisitUnlocksAndIsTakenOnce) {
  Start(1);
  config->giftTimeHour = 2;
  At("2026-05-01 10:00:00");
  logo()->Show(true);
  // The first visit stores the moment of unlocking, 10:00 plus 2 hours, instead of a remaining
  // time.
  EXPECT_EQ(PlayerPrefs::GetString("giftOpenTimeKey"), "2026-05-01 12:00:00");
  // The countdown is the stored 12:00:00 minus the clock: at 11:58:50 that leaves 00:01:10, and at
  // 08:00:00 it leaves 04:00:00. At exactly 12:00:00 the gift is already open.
  struct Case {
    const char* now;
    const char* shown;  // nullptr: the countdown has gone
  } cases[] = {
      {"2026-05-01 10:00:01", "01:59:59"},
      {"2026-05-01 11:58:50", "00:01:10"},
      {"2026-05-01 08:00:00", "04:00:00"},  // a clock set back waits longer, from the same unlock time
      {"2026-05-01 12:00:00", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.now);
    logo()->Show(true);  // a later visit keeps the unlock time
    At(k.now);
    EXPECT_TRUE(logo()->GiftObj->activeSelf());
    EXPECT_EQ(logo()->GiftTime->gameObject()->activeSelf(), k.shown != nullptr);
    EXPECT_EQ(logo()->btnGift->interactable(), k.shown == nullptr);
    if (k.shown) {
      EXPECT_EQ(logo()->GiftTime->text, k.shown);
    }
  }
  EXPECT_EQ(PlayerPrefs::GetString("giftOpenTimeKey"), "2026-05-01 12:00:00");
  ASSERT_FALSE(DataMgr::CheckShopItemUnlock(3, 1));
  const int coins = DataMgr::GetCoin();
  logo()->OnOpenGift();
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(3, 1));
  EXPECT_NE(DataMgr::GetLimitTimeShopItemUnlock(3, 1), DateTime::MinValue()) << "a try-out";
  EXPECT_FALSE(logo()->GiftObj->activeSelf());
  // A second take and a later visit must change nothing. The coin count below covers both calls,
  // since the gift was the theme and not coins.
  logo()->OnOpenGift();
  logo()->Show(true);
  EXPECT_FALSE(logo()->GiftObj->activeSelf()) << "taken for good";
  EXPECT_EQ(DataMgr::GetCoin(), coins);

  // With the theme owned the gift pays coins instead.
  PlayerPrefs::DeleteKey("giftKeyHour");
  DataMgr::SetShopItemUnlock(3, 1, false);
  logo()->OnOpenGift();
  EXPECT_EQ(DataMgr::GetCoin(), coins + 500);
}

TEST_F(TitleGift, NoGiftBelowOneHour) {
  Start(1);
  config->giftTimeHour = 0;
  logo()->Show(true);
  EXPECT_FALSE(logo()->GiftObj->activeSelf());
  // Besides hiding the gift, a zero setting must not start a countdown, so no unlock time is
  // stored.
  EXPECT_FALSE(PlayerPrefs::HasKey("giftOpenTimeKey"));
}

}  // namespace
}  // namespace ib::test
