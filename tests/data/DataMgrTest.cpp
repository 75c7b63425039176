// The player data store: A/B group, progress, economy and items over the
// preference store.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include "DataFixture.h"

#include "data/DataMgr.h"
#include "data/Utility.h"
#include "platform/Engine.h"
#include "platform/ImageIO.h"
#include "platform/Log.h"
#include "platform/Sprite.h"

namespace ib::test {
namespace {

class DataMgrTest : public DataTest {
 protected:
  // Chapter 0: l0 l1 l2 l3 story l4 .. l9 (10 plain levels and a story after
  // the 4th); chapter 1: story at its start, then three levels.
  void UseChapters() {
    GameConfig c = *config_;
    std::vector<std::string> ch0;
    for (int i = 0; i < 4; ++i) ch0.push_back("levels/chapter0/level" + std::to_string(i) + ".prefab");
    ch0.push_back("levels/chapter0/story0.prefab");
    // The file number equals the position in the chapter: i = 4 lands at index 5, behind the
    // story, and is named level5. The chapter has 11 entries, 0 to 10.
    for (int i = 4; i < 10; ++i) ch0.push_back("levels/chapter0/level" + std::to_string(i + 1) + ".prefab");
    c.capters = {MakeChapter(ch0), MakeChapter({"levels/chapter1/story1.prefab", "levels/chapter1/level1.prefab",
                                                "levels/chapter1/level2.prefab", "levels/chapter1/level3.prefab"})};
    UseConfig(c);
  }
  // Counts raw positions, so story levels within the range get three stars too.
  void WinAllOf(int chap, int count) {
    for (int l = 0; l < count; ++l) DataMgr::SetLevelStar(chap, l, 3);
  }
};

TEST_F(DataMgrTest, AbGroupFromTheForcedKeyOrTheDeviceIdentifier) {
  struct Case {
    const char* idEnd;  // the identifier's last two characters
    int testAB;         // -99: key absent
    int group;
  };
  // A forced value from 0 to 3 is the group itself. Otherwise the parities of the last two
  // character codes decide, the first of them worth 2: "10" gives 2 + 0 = 2, and "b1" gives 0 + 1
  // = 1 because 4 is out of range.
  const Case cases[] = {{"00", -99, 0}, {"01", -99, 1}, {"10", -1, 2}, {"a1", 7, 3},  // 'a' is odd
                        {"b1", 4, 1},   {"11", 2, 2},   {"11", 0, 0},  {"00", 3, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.idEnd) + " / " + std::to_string(k.testAB));
    // Starting AppInfo over for each case keeps an identifier held from the previous case from
    // answering for this one.
    AppInfo::Reset();
    AppInfo::SetDataPath(dir_ + "/data");
    // The identifier ends with a newline in the file, which must not count as its last character;
    // otherwise "01" could not give group 1.
    WriteFile(dir_ + "/data/device_id", std::string("0123456789abcdef0123456789abcd") + k.idEnd + "\n");
    if (k.testAB == -99)
      PlayerPrefs::DeleteKey("testABKey");
    else
      PlayerPrefs::SetInt("testABKey", k.testAB);
    // The stored value comes back as it is, even 7; the range matters just for the group below.
    EXPECT_EQ(DataMgr::GetTestAbType(), k.testAB == -99 ? -1 : k.testAB);
    EXPECT_EQ(DataMgr::GetDeviceAbType(), k.group);
  }
}

TEST_F(DataMgrTest, DisplayNumbersPassOverStoryLevels) {
  UseChapters();
  // The number counts the plain levels up to and including this one, across chapters.
  EXPECT_EQ(DataMgr::GetLevelName(0, 0), "1");
  EXPECT_EQ(DataMgr::GetLevelName(0, 3), "4");
  EXPECT_EQ(DataMgr::GetLevelName(0, 4), "4");  // the story level after "4"
  EXPECT_EQ(DataMgr::GetLevelName(0, 5), "5");
  EXPECT_EQ(DataMgr::GetLevelName(1, 0), "10");  // a story first in its chapter: the number before it
  EXPECT_EQ(DataMgr::GetLevelName(1, 1), "11");
  // Chapter 1 has four entries, 0 to 3, so index 4 is the first one past its end.
  EXPECT_EQ(DataMgr::GetLevelName(1, 4), "-");
  EXPECT_EQ(DataMgr::GetLevelName(2, 0), "-");
  EXPECT_EQ(DataMgr::GetChapterLevelNum(0), 10);
  EXPECT_EQ(DataMgr::GetChapterLevelNum(1), 3);
  EXPECT_TRUE(DataMgr::IsStoryLevel(0, 4));
  EXPECT_FALSE(DataMgr::IsStoryLevel(0, 5));
  EXPECT_FALSE(DataMgr::IsStoryLevel(9, 0));

  // A one-chapter game with the story at the very start shows "0".
  GameConfig c = *config_;
  // No plain level comes before this story in the whole game, so there is no earlier number to
  // repeat.
  c.capters = {MakeChapter({"levels/story_intro.prefab", "levels/l0.prefab"})};
  UseConfig(c);
  EXPECT_EQ(DataMgr::GetLevelName(0, 0), "0");
}

TEST_F(DataMgrTest, HighestWonLevel) {
  UseChapters();
  EXPECT_EQ(DataMgr::GetMaxLevel(), 0);
  // Index 2 of chapter 1 is its second plain level: 10 from chapter 0 plus 2 gives 12.
  DataMgr::SetMaxLevel(1, 2);
  EXPECT_EQ(DataMgr::GetMaxLevel(), 12);
  DataMgr::SetMaxLevel(0, 2);  // never lowered
  EXPECT_EQ(DataMgr::GetMaxLevel(), 12);
  LogCapture log;
  // Chapter 1 has no index 9; the call is logged as an error and the stored number stays.
  DataMgr::SetMaxLevel(1, 9);
  EXPECT_EQ(DataMgr::GetMaxLevel(), 12);
  EXPECT_TRUE(log.Has(LogLevel::Error, "SetMaxLevel"));

  // Derived from the stars at start-up, only when nothing is stored; a won
  // story level after the last won plain level does not count.
  PlayerPrefs::DeleteKey("maxLevelKey");
  // Five positions are won, but the fifth is the story, so the derived number is 4.
  WinAllOf(0, 5);
  DataMgr::TryInitMaxLevel();
  EXPECT_EQ(DataMgr::GetMaxLevel(), 4);
  // This star would raise a newly derived number to 9. The 4 stored by the first call keeps the
  // second from deriving anything.
  DataMgr::SetLevelStar(0, 9, 1);
  DataMgr::TryInitMaxLevel();
  EXPECT_EQ(DataMgr::GetMaxLevel(), 4);
}

TEST_F(DataMgrTest, CurrentChapterAndLevel) {
  UseChapters();
  EXPECT_EQ(DataMgr::GetCurrentChap(true), 0);
  EXPECT_EQ(DataMgr::GetCurrentLevel(0, true), 0);

  // Chapter 0 won but its story level: with story levels it is still current.
  WinAllOf(0, 11);
  // A later call may lower the stars: the 3 from WinAllOf is replaced by 0, not kept as a best
  // result.
  DataMgr::SetLevelStar(0, 4, 0);
  EXPECT_EQ(DataMgr::GetCurrentChap(true), 0);
  EXPECT_EQ(DataMgr::GetCurrentLevel(0, true), 4);
  // With false the starless story is passed over, so chapter 0 counts as finished and chapter 1
  // becomes current.
  EXPECT_EQ(DataMgr::GetCurrentChap(false), 1);
  EXPECT_EQ(DataMgr::GetCurrentLevel(0, false), 10);  // all counted ones won: the last level
  EXPECT_EQ(DataMgr::GetCurrentLevel(1, false), 1);   // chapter 1 starts with a story level

  // The story searches: the first starless story level not after the bound.
  EXPECT_EQ(DataMgr::GetCurrentChapByChap(1, false), 0);
  EXPECT_EQ(DataMgr::GetCurrentLevelByLevel(0, 9, false), 4);
  EXPECT_EQ(DataMgr::GetCurrentLevelByLevel(0, 3, false), 3);  // none up to 3: the bound
  EXPECT_EQ(DataMgr::GetCurrentLevelByLevel(1, 3, true), 0);
  DataMgr::SetLevelStar(0, 4, 1);
  // Chapter 0 now has no starless story, so the search falls back to its bound, 0.
  EXPECT_EQ(DataMgr::GetCurrentChapByChap(0, false), 0);
  EXPECT_EQ(DataMgr::GetCurrentChapByChap(1, false), 1);  // chapter 1's opening story

  WinAllOf(1, 4);
  // With nothing left to win, the search stays on the last chapter and its last level instead of
  // running past the end.
  EXPECT_EQ(DataMgr::GetCurrentChap(true), 1);
  EXPECT_EQ(DataMgr::GetCurrentLevel(1, true), 3);
  // Thirteen plain levels at three stars make 39. The stars on the two stories are on neither side
  // of the slash.
  EXPECT_EQ(DataMgr::GetTotalStar(), "39/39");
  EXPECT_TRUE(DataMgr::CheckPassAllLevel());
}

TEST_F(DataMgrTest, UnlockRulesAndStars) {
  UseChapters();
  GameConfig c = *config_;
  c.unLockLevelInfos = {{1, 3, 0, 7}};  // chapter 1 level 3 opens with chapter 0 level 7
  // This replaces config_, so the pointer compared below must come from the new object. The lookup
  // has to return the live configuration's entry, not a copy.
  UseConfig(c);
  EXPECT_TRUE(DataMgr::GetLevelIsUnlocked(0, 0));
  EXPECT_FALSE(DataMgr::GetLevelIsUnlocked(0, 1));
  DataMgr::SetLevelStar(0, 0, 2);
  EXPECT_TRUE(DataMgr::GetLevelIsUnlocked(0, 1));
  EXPECT_FALSE(DataMgr::GetLevelIsUnlocked(0, 2));

  WinAllOf(1, 4);  // the order alone would open it
  // Leaves the level before it won and this one starless, so the unlock rule is what keeps it
  // closed.
  DataMgr::SetLevelStar(1, 3, 0);
  EXPECT_FALSE(DataMgr::GetLevelIsUnlocked(1, 3));
  DataMgr::SetLevelStar(0, 7, 1);
  EXPECT_TRUE(DataMgr::GetLevelIsUnlocked(1, 3));
  // The first lookup searches by the level that has to be passed, the next one by the level that
  // gets opened; 0/7 is just the former.
  EXPECT_EQ(DataMgr::GetUnLockLevelInfoByPass(0, 7), &config_->unLockLevelInfos[0]);
  EXPECT_EQ(DataMgr::GetUnLockLevelInfo(0, 7), nullptr);

  // Two stars on level 0 and one on level 7, out of ten plain levels times three.
  EXPECT_EQ(DataMgr::GetChapStar(0), "3/30");
  EXPECT_EQ(DataMgr::GetChapStar(1), "6/9");  // the story level's star is not counted
  EXPECT_EQ(DataMgr::GetChapStar(5), "0/0");
  EXPECT_FALSE(DataMgr::CheckChapPass(1));
  EXPECT_FALSE(DataMgr::CheckPassAllLevel());  // chapter 1's last level has no star
  DataMgr::SetLevelStar(1, 3, 1);
  EXPECT_TRUE(DataMgr::CheckChapPass(1));
  // True although chapter 0 has stars on just two levels, so earlier chapters are not required.
  EXPECT_TRUE(DataMgr::CheckPassAllLevel());
  EXPECT_FALSE(DataMgr::CheckChapPass(0));

  // This chapter has no plain level at all; it must not count as passed merely because nothing in
  // it is left to win.
  c.capters.push_back(MakeChapter({"levels/story_end.prefab"}));
  UseConfig(c);
  EXPECT_FALSE(DataMgr::CheckChapPass(2));
}

TEST_F(DataMgrTest, AFreshInstall) {
  // Has to come before GetCoin, because that read itself stores the default and creates the key.
  EXPECT_FALSE(PlayerPrefs::HasKey("coin"));
  EXPECT_EQ(DataMgr::GetCoin(), 0);
  EXPECT_TRUE(PlayerPrefs::HasKey("coin"));
  EXPECT_EQ(DataMgr::GetCurUseItemIndex(2), 0);
  EXPECT_TRUE(PlayerPrefs::HasKey("catagoryitem_2"));
  EXPECT_EQ(DataMgr::GetMaxLevel(), 0);
  // Item 0 is owned from the start and needs no chips, also in category 4, although MakeCategories
  // fills four lists.
  for (int cate = 0; cate < 5; ++cate) {
    EXPECT_TRUE(DataMgr::CheckShopItemUnlock(cate, 0));
    EXPECT_EQ(DataMgr::GetShopItemChipCount(cate, 0), 0);
  }
  // Reading an id also uses it up, so three calls give three different numbers.
  EXPECT_EQ(DataMgr::GetSendLogId(), 0);
  EXPECT_EQ(DataMgr::GetSendLogId(), 1);
  EXPECT_EQ(DataMgr::GetSendLogId(), 2);
}

TEST_F(DataMgrTest, TheStoreOutlivesARun) {
  std::string file = dir_ + "/prefs.db";
  // A file is needed here, since an in-memory database is gone once it is closed.
  PlayerPrefs::Open(file);
  EXPECT_EQ(DataMgr::GetSendLogId(), 0);
  DataMgr::AddCoin(40, ItemNode::GAIN_TYPE::AD);
  PlayerPrefs::Close();
  PlayerPrefs::Open(file);
  // Id 0 was handed out before the restart; going back to it would give two logs the same id.
  EXPECT_EQ(DataMgr::GetSendLogId(), 1);
  EXPECT_EQ(DataMgr::GetCoin(), 40);
}

TEST_F(DataMgrTest, CoinsAndIdeasWithTheirRecords) {
  using G = ItemNode::GAIN_TYPE;
  using C = ItemNode::CONSUME_TYPE;
  DataMgr::AddCoin(9, G::WHEELSURF);
  DataMgr::AddIdea(3, G::RWARDBOX);
  // One coin short: the purchase is refused whole, so the 9 coins stay and no record is made.
  EXPECT_FALSE(DataMgr::MinusCoin(10, C::SHOP));
  EXPECT_EQ(DataMgr::GetCoin(), 9);
  EXPECT_TRUE(DataMgr::MinusIdea(1, C::IDEA));
  EXPECT_FALSE(DataMgr::MinusIdea(3, C::IDEA));
  EXPECT_TRUE(DataMgr::MinusCoin(9, C::SHOP));
  EXPECT_EQ(DataMgr::GetCoin(), 0);
  EXPECT_EQ(DataMgr::GetIdea(), 2);

  // type, change, gain, consume, coins after, ideas after, category, index
  const std::vector<ItemNode> expected = {
      {1, 1, 4, 0, 9, 0, 0, 0}, {2, 1, 3, 0, 9, 3, 0, 0}, {2, 2, 0, 2, 9, 2, 0, 0}, {1, 2, 0, 1, 0, 2, 0, 0}};
  // Six calls leave four records, since the two refused ones add none. Each record carries both
  // balances as they stand after its own change.
  EXPECT_EQ(records_, expected);

  // Amounts below zero would turn a price into a gift.
  LogCapture log;
  records_.clear();
  EXPECT_FALSE(DataMgr::MinusCoin(-50, C::SHOP));
  DataMgr::AddIdea(-5, G::AD);
  EXPECT_EQ(DataMgr::GetCoin(), 0);
  EXPECT_EQ(DataMgr::GetIdea(), 2);
  EXPECT_TRUE(records_.empty());
  // One error for each of the two refused calls.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);

  // The sum would be 4353 above the int32 maximum; the balance has to stop there, not wrap to a
  // negative number.
  PlayerPrefs::SetInt("coin", 2147483000);
  DataMgr::AddCoin(5000, G::SHOP);
  EXPECT_EQ(DataMgr::GetCoin(), 2147483647);
}

TEST_F(DataMgrTest, ChipsTowardSkins) {
  // Starts at 8 of 10, so adding 5 would make 13; the count is capped at the price.
  PlayerPrefs::SetInt("catagoryChip_0_3", 8);
  DataMgr::AddShopItemChipCount(0, 3, 5);  // needs 10
  EXPECT_EQ(DataMgr::GetShopItemChipCount(0, 3), 10);
  EXPECT_TRUE(DataMgr::CheckShopItemChipFull(0, 3));
  DataMgr::AddShopItemChipCount(1, 1, 3);
  EXPECT_EQ(DataMgr::GetShopItemChipCount(1, 1), 3);
  EXPECT_FALSE(DataMgr::CheckShopItemChipFull(1, 1));
  // Owning the item counts as a full set, although its chip count is 3 of 8.
  DataMgr::SetShopItemUnlock(1, 1, false);
  EXPECT_TRUE(DataMgr::CheckShopItemChipFull(1, 1));
  DataMgr::AddShopItemChipCount(0, 0, 4);  // the default item has no chips
  EXPECT_EQ(DataMgr::GetShopItemChipCount(0, 0), 0);
  LogCapture log;
  DataMgr::AddShopItemChipCount(0, 9, 4);
  EXPECT_TRUE(log.Has(LogLevel::Error, "no item 0/9"));
  EXPECT_FALSE(PlayerPrefs::HasKey("catagoryChip_0_9"));

  // A fixed seed makes the draws the same on every run.
  Utility::SetRandomSeed(7);
  // The configuration has no chips for category 2, and the answer is null, so callers have to
  // check before they use the result.
  EXPECT_EQ(DataMgr::GetRandomChipByCateType(2), nullptr);
  std::set<int> drawn;
  for (int i = 0; i < 50; ++i) {
    const Categories::ChipItem* chip = DataMgr::GetRandomChipByCateType(0);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->CateType, 0);
    drawn.insert(chip->CateIndex);
  }
  // Both chips of category 0 must turn up, so a draw that always takes the first match would fail
  // here.
  EXPECT_EQ(drawn, (std::set<int>{1, 3}));
  EXPECT_EQ(DataMgr::GetRandomChipByCateType(1)->CateIndex, 1);
}

TEST_F(DataMgrTest, PermanentGrantsAndWhatRandomRewardsMayOffer) {
  // Gives the record below a balance other than zero to show; the record of this gain itself is
  // cleared away.
  DataMgr::AddCoin(70, ItemNode::GAIN_TYPE::AD);
  records_.clear();
  DataMgr::SetShopItemUnlock(2, 1, false);
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(2, 1));
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0], (ItemNode{3, 1, 2, 0, 70, 0, 2, 1}));

  // Neither owned items nor excluded ones (boy 2), and never item 0.
  DataMgr::SetShopItemUnlock(0, 1, false);
  // What is left after boy 1 and pen 1 (owned), boy 2 (excluded) and the default items: boy 3,
  // girl 1 and theme 1.
  const std::vector<Vector2Int> expected = {{0, 3}, {1, 1}, {3, 1}};
  EXPECT_EQ(DataMgr::GetCouldCategory(), expected);

  // A permanent grant of a try-out ends the try-out.
  DataMgr::SetShopItemUnlock(3, 1, true);
  EXPECT_NE(DataMgr::GetLimitTimeShopItemUnlock(3, 1), DateTime::MinValue());
  DataMgr::SetShopItemUnlock(3, 1, false);
  EXPECT_EQ(DataMgr::GetLimitTimeShopItemUnlock(3, 1), DateTime::MinValue());
  // Years past any try-out, so a limit left behind by the first grant would take the item away
  // here.
  SetNow(2030, 1, 1, 0, 0, 0);
  DataMgr::UpdateLimitTimeShopItemLock();
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(3, 1));
}

TEST_F(DataMgrTest, ATryOutEndsOnTheSecondItsTimeRunsOut) {
  DataMgr::SetShopItemUnlock(1, 1, true);  // received 2024-03-10 10:00:00, 24 hours
  // The item is put in use so that the test also covers what happens to the selection when the
  // try-out ends.
  DataMgr::SetCurUseItem(1, 1);
  EXPECT_EQ(DataMgr::GetLimitTimeShopItemUnlock(1, 1), *DateTime::FromParts(2024, 3, 10, 10, 0, 0));
  EXPECT_EQ(PlayerPrefs::GetString("catagory_1_1_LimitTime"), "2024-03-10 10:00:00");
  EXPECT_TRUE(records_.empty());  // try-outs are not item records

  SetNow(2024, 3, 11, 9, 59, 0);
  DataMgr::UpdateLimitTimeShopItemLock();
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(1, 1));
  // Exactly 24 hours have passed, and the item is still usable; it goes once the elapsed time is
  // greater than the limit, one second later.
  SetNow(2024, 3, 11, 10, 0, 0);
  DataMgr::UpdateLimitTimeShopItemLock();
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(1, 1));
  SetNow(2024, 3, 11, 10, 0, 1);
  DataMgr::UpdateLimitTimeShopItemLock();
  EXPECT_FALSE(DataMgr::CheckShopItemUnlock(1, 1));
  EXPECT_EQ(PlayerPrefs::GetString("catagory_1_1_LimitTime", "x"), "");
  // Must be checked before GetCurUseItemIndex, since that read stores the default and would bring
  // the key back.
  EXPECT_FALSE(PlayerPrefs::HasKey("catagoryitem_1"));
  EXPECT_EQ(DataMgr::GetCurUseItemIndex(1), 0);
}

TEST_F(DataMgrTest, PerItemTryOutDurations) {
  GameConfig c = *config_;
  c.TryOutTimeItems = {{0, 3, 2, 59, 30}};  // 2 hours and 30 seconds; the minutes are not read
  // The general limit, used by items without an entry of their own: 0 hours and 90 seconds.
  c.adRelate.商品试用时限小时 = 0;
  c.adRelate.商品试用时限秒 = 90;
  UseConfig(c);
  EXPECT_EQ(DataMgr::GetTryOutHours(0, 3), 2);
  EXPECT_EQ(DataMgr::GetTryOutSecond(0, 3), 30);
  EXPECT_EQ(DataMgr::GetTryOutHours(0, 1), 0);
  EXPECT_EQ(DataMgr::GetTryOutSecond(0, 1), 90);

  DataMgr::SetShopItemUnlock(0, 3, true);
  DataMgr::SetShopItemUnlock(0, 1, true);
  // 91 seconds after both grants: one past the limit of item 1, far short of the one for item 3.
  SetNow(2024, 3, 10, 10, 1, 31);
  DataMgr::UpdateLimitTimeShopItemLock();
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(0, 3));
  EXPECT_FALSE(DataMgr::CheckShopItemUnlock(0, 1));
  // 2 hours and 31 seconds after the grant, one second past the limit. With the 59 minutes
  // counted, the item would still be usable.
  SetNow(2024, 3, 10, 12, 0, 31);
  DataMgr::UpdateLimitTimeShopItemLock();
  EXPECT_FALSE(DataMgr::CheckShopItemUnlock(0, 3));
}

TEST_F(DataMgrTest, ADamagedTryOutTimeEndsTheTryOut) {
  // Writes the store's keys directly, because a grant through DataMgr would save a well-formed
  // time.
  PlayerPrefs::SetInt("catagory_0_1", 1);
  PlayerPrefs::SetString("catagory_0_1_LimitTime", "yesterday-ish");
  LogCapture log;
  EXPECT_EQ(DataMgr::GetLimitTimeShopItemUnlock(0, 1), DateTime::MinValue());
  DataMgr::UpdateLimitTimeShopItemLock();
  // A permanent item also reads as MinValue and yet is kept, so the update has to tell a damaged
  // entry from one that does not exist.
  EXPECT_FALSE(DataMgr::CheckShopItemUnlock(0, 1));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "catagory_0_1_LimitTime"));
}

TEST_F(DataMgrTest, DailyTryOutLimit) {
  struct Case {
    int lastMonth, lastDay;  // when the limit was used up
    int month, day;          // when the player asks again
    bool can;
  };
  // The day number alone cannot decide: from 1/31 to 2/1 it gets smaller, and from 1/15 to 2/15 it
  // is the same.
  const Case cases[] = {
      {1, 10, 1, 10, false},  // the same day
      {1, 10, 1, 15, true},   // a later day of the month
      {1, 31, 2, 1, true},    // the next month, day 1: the count starts again too
      {1, 15, 2, 15, true},   // the same day of the next month
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.lastMonth) + "/" + std::to_string(k.lastDay) + " -> " + std::to_string(k.month) +
                 "/" + std::to_string(k.day));
    // An empty store for each case, so the count begins at zero again.
    PlayerPrefs::Open(":memory:");
    SetNow(2024, k.lastMonth, k.lastDay, 9, 0, 0);
    // The items run 1, 2, 3, 0, 1: a repeated grant and one of the default item use up the day's
    // limit like the others.
    for (int i = 1; i <= 5; ++i) {
      EXPECT_TRUE(DataMgr::CanGetCateAsLimit()) << i;
      DataMgr::SetShopItemUnlock(0, i % 4, true);
    }
    EXPECT_FALSE(DataMgr::CanGetCateAsLimit());
    EXPECT_EQ(PlayerPrefs::GetInt("TodayGetLimitCount"), 5);
    SetNow(2024, k.month, k.day, 23, 0, 0);
    EXPECT_EQ(DataMgr::CanGetCateAsLimit(), k.can);
  }
}

// Counters read back from the store may sit at the top of the int range.
TEST_F(DataMgrTest, StoredCountersAtTheTopOfTheirRange) {
  UseChapters();
  const int kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<std::string()> read;
    std::string expected;
  };
  const Case cases[] = {
      {"log ids wrap to 0 after the largest", [&] { PlayerPrefs::SetInt("sendLogKey", kMax); },
       [] {
         // The two calls sit in separate declarators and so run in order: a gets the largest id
         // and b the one after the wrap.
         int a = DataMgr::GetSendLogId(), b = DataMgr::GetSendLogId();
         return std::to_string(a) + " " + std::to_string(b);
       },
       std::to_string(kMax) + " 0"},
      {"the day's try-out count stays at the top and the limit holds",
       [&] {
         SetNow(2024, 3, 1, 9, 0, 0);
         PlayerPrefs::SetInt("TodayGetLimitCount", kMax);
       },
       [] {
         // One more grant would push the count past the int range. A wrapped, negative count would
         // open the limit again.
         DataMgr::SetShopItemUnlock(0, 1, true);
         return std::to_string(PlayerPrefs::GetInt("TodayGetLimitCount")) +
                (DataMgr::CanGetCateAsLimit() ? " open" : " used up");
       },
       std::to_string(kMax) + " used up"},
      {"star sums stay at the top",
       [&] {
         // Two values at the maximum already overflow chapter 0's sum; the 3 stars in chapter 1
         // then test the total on top of it.
         DataMgr::SetLevelStar(0, 0, kMax);
         DataMgr::SetLevelStar(0, 1, kMax);
         DataMgr::SetLevelStar(1, 1, 3);
       },
       [] { return DataMgr::GetChapStar(0) + " " + DataMgr::GetTotalStar(); },
       std::to_string(kMax) + "/30 " + std::to_string(kMax) + "/39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is opened anew before each setUp, which writes into it; read must follow, as it
    // makes the calls under test.
    PlayerPrefs::Open(":memory:");
    c.setUp();
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST_F(DataMgrTest, RewardBoxes) {
  // 18 + 5 would be 23, but the count stops at 20.
  PlayerPrefs::SetInt("rwardBoxStarKey", 18);
  DataMgr::OnAddRwardBoxStar(5, false);
  EXPECT_EQ(DataMgr::OnGetRwardBoxStar(), 20);
  // With true the count is emptied instead of added to: the result is 0, neither 20 nor 3.
  DataMgr::OnAddRwardBoxStar(3, true);
  EXPECT_EQ(DataMgr::OnGetRwardBoxStar(), 0);
  DataMgr::OnAddRwardBoxStar(2, false);
  EXPECT_EQ(DataMgr::OnGetRwardBoxStar(), 2);

  EXPECT_FALSE(DataMgr::CheckRwardBoxByChapIndex(3));
  DataMgr::SetRwardBoxValue(3);
  EXPECT_TRUE(DataMgr::CheckRwardBoxByChapIndex(3));
  // The chapter index is the end of the key, so each chapter has a box entry of its own.
  EXPECT_EQ(PlayerPrefs::GetInt("rwardboxkey3"), 1);
}

TEST_F(DataMgrTest, InterstitialInterval) {
  // The fixture has no engine of its own; the interval below passes by running this one's frames.
  Engine engine;
  GameConfig c = *config_;
  // A negative value leaves the choice open: the interval is 60 until a switch answer supplies
  // another one.
  c.ShowAdInterval = -1;
  UseConfig(c);
  EXPECT_EQ(DataMgr::GetABAdInv(), 60.0f);
  DataMgr::ShowAdInterval = 90;  // a switch answer with ad_interval 90
  EXPECT_EQ(DataMgr::GetABAdInv(), 90.0f);
  // Zero is a real setting, unlike -1, and must not fall back to the 60 seconds.
  c.ShowAdInterval = 0;
  UseConfig(c);
  EXPECT_EQ(DataMgr::GetABAdInv(), 0.0f);

  c.ShowAdInterval = 2;
  UseConfig(c);
  EXPECT_TRUE(DataMgr::CheckShowAdByInv());  // none shown yet this run
  DataMgr::SetLastShowAd();
  EXPECT_FALSE(DataMgr::CheckShowAdByInv());
  // At 60 frames a second, 119 frames are just under the 2 seconds. The next run goes to 121, so
  // rounding at exactly 120 cannot decide the result.
  engine.RunFrames(119);
  EXPECT_FALSE(DataMgr::CheckShowAdByInv());
  engine.RunFrames(2);
  EXPECT_TRUE(DataMgr::CheckShowAdByInv());
}

TEST_F(DataMgrTest, SavedProfilesRestoreBalancesAndPermanentItems) {
  DataMgr::SetShopItemUnlock(0, 1, false);
  DataMgr::SetShopItemUnlock(2, 1, false);
  DataMgr::SetShopItemUnlock(1, 1, true);  // a try-out is not the player's to keep
  EXPECT_EQ(DataMgr::GetShopItemsJson(), R"([{"indexX":0,"indexY":1},{"indexX":2,"indexY":1}])");

  // Switches to an empty store, so whatever is found afterwards came from the profile.
  PlayerPrefs::Open(":memory:");
  records_.clear();
  // chargeData is a string that itself contains JSON, in the form GetShopItemsJson returns, hence
  // the escaped quotes.
  DataMgr::LoadPhpSaveDataCallBack(
      R"({"ideaCount": 4, "coinCount": 250, "chargeData": "[{\"indexX\":0,\"indexY\":1},{\"indexX\":2,\"indexY\":1}]"})");
  EXPECT_EQ(DataMgr::GetCoin(), 250);
  EXPECT_EQ(DataMgr::GetIdea(), 4);
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(0, 1));
  EXPECT_TRUE(DataMgr::CheckShopItemUnlock(2, 1));
  EXPECT_FALSE(DataMgr::CheckShopItemUnlock(1, 1));
  EXPECT_EQ(records_.size(), 2u);  // the items only; the balances make no records

  // In turn: a missing balance, a balance given as text, an item without indexY, JSON that breaks
  // off, and a value that is no object.
  for (const char* broken : {R"({"ideaCount": 1})", R"({"ideaCount": "1", "coinCount": 2})",
                             R"({"ideaCount": 1, "coinCount": 2, "chargeData": "[{\"indexX\": 1}]"})", "[", "7"}) {
    SCOPED_TRACE(broken);
    LogCapture log;
    DataMgr::LoadPhpSaveDataCallBack(broken);
    // The third profile has good balances of 2 and 1 before its bad item list, so the whole
    // profile must be checked before anything is stored.
    EXPECT_EQ(DataMgr::GetCoin(), 250);
    EXPECT_EQ(DataMgr::GetIdea(), 4);
    EXPECT_GE(log.Count(LogLevel::Error), 1);
  }
}

TEST_F(DataMgrTest, LevelThumbnails) {
  UseChapters();
  EXPECT_EQ(DataMgr::GetLevelBgName(0, 2), "level2");
  EXPECT_EQ(DataMgr::GetLevelBgName(7, 0), "");
  // With no picture saved in the data folder, the file stays empty and the built-in resource is
  // named instead.
  LevelBgSource built = DataMgr::GetLevelBgSource(0, 2);
  EXPECT_EQ(built.file, "");
  EXPECT_EQ(built.resource, "levelbg/level2");

  PixelImage picture(320, 320);
  // Saved under the level's thumbnail name in the data folder, from where it takes precedence over
  // the built-in one.
  ASSERT_TRUE(SavePng(picture, AppInfo::DataPath() + "/level2.png", false));
  LevelBgSource saved = DataMgr::GetLevelBgSource(0, 2);
  EXPECT_EQ(saved.file, AppInfo::DataPath() + "/level2.png");
  std::shared_ptr<Sprite> sprite = DataMgr::GetLevelBg(0, 2);
  ASSERT_NE(sprite, nullptr);
  // The sprite covers the whole picture, with its pivot in the middle.
  EXPECT_EQ(sprite->rect, (Rect{0, 0, 320, 320}));
  EXPECT_EQ(sprite->pivot, (Vector2{0.5f, 0.5f}));
}

TEST_F(DataMgrTest, SmallRecordsOfOtherParts) {
  EXPECT_FALSE(DataMgr::CheckEvaluationInfo());
  DataMgr::SetEvaluationInfo();
  EXPECT_TRUE(DataMgr::CheckEvaluationInfo());
  DataMgr::SetBallScore(12);
  // 30.5 has an exact binary form, so the comparisons below can ask for equality.
  DataMgr::SetBallTime(30.5f);
  EXPECT_EQ(DataMgr::GetBallScore(), 12);
  EXPECT_EQ(DataMgr::GetBallTime(), 30.5f);
  EXPECT_EQ(PlayerPrefs::GetFloat("ballTimeKey"), 30.5f);
  // A SwitchData that no answer has filled in starts with these values at 1, not 0.
  SwitchData fresh;
  EXPECT_EQ(fresh.shop, 1);
  EXPECT_EQ(fresh.ad, 1);
  EXPECT_EQ(fresh.ad_interval, 1);
}

}  // namespace
}  // namespace ib::test
