#pragma once
// The player data store: progress, economy and items over the preference
// store, and the progress questions that combine them with the chapters of
// the configuration in effect.
//
// Nothing that the player owns is cached: every query reads the store and
// every change writes it at once, so a crash loses nothing already shown.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DateTime.h"
#include "data/GameConfig.h"
#include "data/ItemNode.h"

namespace ib {

class Sprite;

/// An owned item as a saved profile lists it.
struct ShopItemJsonObject {
  int32_t indexX = 0;  ///< category
  int32_t indexY = 0;  ///< item index
};

/// A saved profile's JSON: balances and the owned items.
struct SaveData {
  int32_t ideaCount = 0;
  int32_t coinCount = 0;
  std::string chargeData;  ///< a JSON array of ShopItemJsonObject
};

/// Remote function switches (1 = on); filled by the switch request.
struct SwitchData {
  int32_t shop = 1;
  int32_t ad = 1;
  int32_t ad_interval = 1;  ///< seconds
};

/// Where a level's thumbnail comes from: the picture saved when the level was
/// won (`file`, in the data folder), else the built-in resource (`resource`).
struct LevelBgSource {
  std::string file;
  std::string resource;
};

class DataMgr {
 public:
  DataMgr() = delete;

  // Key names.
  static constexpr const char* maxLevelKey = "maxLevelKey";
  static constexpr const char* _rwardBoxKey = "rwardboxkey";
  static constexpr const char* Catagory = "catagory";
  static constexpr const char* CurItem = "catagoryitem";
  static constexpr const char* LimitTime = "LimitTime";
  static constexpr const char* CatagoryChip = "catagoryChip";
  static constexpr const char* coin = "coin";
  static constexpr const char* idea = "idea";
  static constexpr const char* evaluationKeyStr = "evaluation";
  static constexpr const char* sendLogKey = "sendLogKey";
  static constexpr const char* rwardBoxStarKey = "rwardBoxStarKey";
  static constexpr const char* BallScoreKey = "ballScoreKey";
  static constexpr const char* BallTimeKey = "ballTimeKey";

  // In-memory state of the run.
  /// Wins counted by the win panel for the periodic nickname prompt.
  inline static int32_t PassLevelCount = 0;
  /// Wins counted after the days-later nickname condition came true.
  inline static int32_t manyDayLaterHitAndPassLevelCount = 0;
  /// Fallback interstitial interval in seconds; the remote ad_interval replaces it.
  inline static float ShowAdInterval = 60;
  /// Game time of the last interstitial; -1 = none yet this run.
  inline static float LastShowAd = -1;

  /// Forgets the run's cached chapter list and chip map and resets the
  /// in-memory fields above (a new run; tests).
  static void ResetRunState();

  // ---- A/B group and chapters ----
  /// "testABKey", -1 when absent.
  static int GetTestAbType();
  /// The A/B group 0 to 3: the forced group when it is 0 to 3, else two bits
  /// of the device identifier. Recomputed on every call.
  static int GetDeviceAbType();
  /// The chapters of the configuration in effect, copied on first use and
  /// kept for the run.
  static const std::vector<Capter>& GetAbCapter();

  // ---- Progress ----
  static int GetLevelStar(int chapIndex, int levelIndex);
  /// Writes the stars as given (callers pass the maximum).
  static void SetLevelStar(int chapIndex, int levelIndex, int star);
  /// The level's path contains "story"; false outside the chapters.
  static bool IsStoryLevel(int chapIndex, int levelIndex);
  /// The level's display number: non-story levels counted up to it across
  /// all chapters ("0" for a story level before any); "-" outside the chapters.
  static std::string GetLevelName(int chapIndex, int levelIndex);
  /// Non-story levels of the chapter; 0 outside the chapters.
  static int GetChapterLevelNum(int chapterIndex);
  /// Display number of the highest won non-story level.
  static int GetMaxLevel();
  /// Raises the highest won level to this level's display number; a level
  /// outside the chapters is logged and changes nothing.
  static void SetMaxLevel(int chapIndex, int levelIndex);
  /// Start-up: without a stored highest level, derives it from the stars.
  static void TryInitMaxLevel();
  /// Chapter of the first level without stars (story levels count only with
  /// `checkStoryLevel`); the last chapter when every level has stars.
  static int GetCurrentChap(bool checkStoryLevel);
  /// The same inside one chapter: its level index, else the chapter's last level.
  static int GetCurrentLevel(int chapIndex, bool checkStoryLevel);
  /// Chapter (not after `chapIndex`) of the first starless story level (any
  /// level with `findAllLevel`); `chapIndex` when none.
  static int GetCurrentChapByChap(int chapIndex, bool findAllLevel);
  /// Index (not after `level`) of the chapter's first starless story level
  /// (any level with `findAllLevel`); `level` when none.
  static int GetCurrentLevelByLevel(int chapIndex, int level, bool findAllLevel);
  /// The configured unlock rule for this level; null when none.
  static const UnLockLevelInfo* GetUnLockLevelInfo(int chapIndex, int levelIndex);
  /// The first unlock rule won by this level; null when none.
  static const UnLockLevelInfo* GetUnLockLevelInfoByPass(int chapIndex, int levelIndex);
  static bool GetLevelIsUnlocked(int chapIndex, int levelIndex);
  /// "S/M": stars of the chapter's non-story levels and 3 per such level.
  static std::string GetChapStar(int chapIndex);
  static std::string GetTotalStar();
  /// The chapter's last non-story level has a star.
  static bool CheckChapPass(int chapIndex);
  /// The last level of the last chapter (by that chapter's `levels`) has a star.
  static bool CheckPassAllLevel();

  // ---- Ads and reminders ----
  /// Seconds between interstitials: the configuration's when 0 or more, else ShowAdInterval.
  static float GetABAdInv();
  static bool CheckShowAdByInv();
  /// Remembers that an interstitial is showing now (game time).
  static void SetLastShowAd();
  static const std::vector<Notification>& GetABNotification();

  // ---- Reward boxes ----
  static void SetRwardBoxValue(int chapIndex);
  static bool CheckRwardBoxByChapIndex(int chapIndex);
  /// Adds stars toward the star box, capped at StarBoxMaxStar; `reset` empties it.
  static void OnAddRwardBoxStar(int addStart, bool reset);
  static int OnGetRwardBoxStar();

  // ---- Level thumbnails ----
  /// Asset name of the level's path ("" outside the chapters).
  static std::string GetLevelBgName(int chapIndex, int levelIndex);
  /// The level-select picture: the PNG saved in the data folder when the
  /// level was won, else the resource "levelbg/" + asset name.
  static LevelBgSource GetLevelBgSource(int chapIndex, int levelIndex);
  /// That picture as a sprite: the saved PNG decoded (320 x 320, pivot in the
  /// middle), else the built-in sprite; null when neither can be had (logged).
  static std::shared_ptr<Sprite> GetLevelBg(int chapIndex, int levelIndex);

  // ---- Items ----
  static void SetCurUseItem(int category, int index);
  /// The item in use; written as 0 when first read while absent.
  static int GetCurUseItemIndex(int cate);
  /// Index 0 is always owned.
  static bool CheckShopItemUnlock(int cate, int index);
  /// Grants an item: for good, or as a try-out from now (`lt`).
  static void SetShopItemUnlock(int cate, int index, bool lt);
  /// When the try-out was received; MinValue when it is none.
  static DateTime GetLimitTimeShopItemUnlock(int cate, int index);
  /// Ends a try-out; the category falls back to item 0 if it was in use.
  static void LockLimitTimeShopItem(int cate, int index);
  /// Ends every try-out whose time has run out.
  static void UpdateLimitTimeShopItemLock();
  static int GetTryOutHours(int cateType, int cateIndex);
  static int GetTryOutSecond(int cateType, int cateIndex);
  /// Fewer try-outs received today than the daily limit.
  static bool CanGetCateAsLimit();
  /// Every (cate, index), cate 0 to 3 and index from 1, not owned and not excluded.
  static std::vector<Vector2Int> GetCouldCategory();
  /// A chip of the given CateType, drawn uniformly; null when there is none.
  static const Categories::ChipItem* GetRandomChipByCateType(int cateType);
  static int GetShopItemChipCount(int cate, int index);
  /// Adds chips toward an item, never past what it needs.
  static void AddShopItemChipCount(int cate, int index, int count);
  /// Owned, or enough chips to assemble it.
  static bool CheckShopItemChipFull(int cate, int index);
  /// The permanently owned items as JSON (ShopItemJsonObject array).
  static std::string GetShopItemsJson();
  /// Restores a saved profile: balances, then the items as permanent grants.
  /// A malformed profile is logged and changes nothing.
  static void LoadPhpSaveDataCallBack(const std::string& jsonStr);

  // ---- Coins and ideas (each change sends an item record) ----
  static int GetCoin();
  static int GetIdea();
  static void AddCoin(int money, ItemNode::GAIN_TYPE gainType);
  /// False, and nothing changes, when the balance is below `money`.
  static bool MinusCoin(int money, ItemNode::CONSUME_TYPE gainType);
  static void AddIdea(int num, ItemNode::GAIN_TYPE gainType);
  static bool MinusIdea(int num, ItemNode::CONSUME_TYPE gainType);

  // ---- Other ----
  static void SetEvaluationInfo();
  static bool CheckEvaluationInfo();
  /// The next log upload identifier: 0, 1, 2... across runs.
  static int GetSendLogId();
  static void SetBallScore(int score);
  static int GetBallScore();
  static void SetBallTime(float time);
  static float GetBallTime();

 private:
  static bool IsLevelLock(int iChap, int iLevel);
  static void SetTodayLimitCount();
  static bool CheckRandomExclude(int cateType, int cateIndex);
  static void SetShopItemChipCount(int cate, int index, int count);
  static std::vector<ShopItemJsonObject> GetNonLimitTimeUnLockShopItem();
  static bool SetShopItems(const std::string& shopItemsJosn);

  inline static int32_t _deviceAbType = -1;
  inline static std::optional<std::vector<Capter>> _capters;
  inline static std::optional<std::map<int, std::vector<Categories::ChipItem>>> _cateChipListWithCateType;
};

}  // namespace ib
