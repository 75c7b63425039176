#pragma once
// The game's design data: chapters and their levels, challenge levels, hint
// rules, shop items, reward tables, ad rewards, reminders, backgrounds,
// sounds and tuning numbers. Authored as JSON under assets/config/, one file
// per A/B group, read into the typed records below and never written.
//
// Contents: resource references - chapters and levels - hints - challenge
// levels - sounds - shop categories - offers, ads and rewards - reminders -
// nickname and avatars - backgrounds - GameConfig - the four A/B configs.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/ConfigFields.h"
#include "platform/Math.h"

namespace ib {

// ---- Resource references (paths for the resource loader) -------------------

using SpriteRef = AssetRef<struct SpriteTag>;
using AudioClipRef = AssetRef<struct AudioClipTag>;
/// A scene-object template (a prefab file).
using PrefabRef = AssetRef<struct PrefabTag>;
using PhysicsMaterial2DRef = AssetRef<struct PhysicsMaterial2DTag>;
using MaterialRef = AssetRef<struct MaterialTag>;
/// A level resource, by the path of its prefab.
using LevelRef = AssetRef<struct LevelTag>;

/// Two ints, e.g. (category, item index).
struct Vector2Int {
  int32_t x = 0, y = 0;
  bool operator==(const Vector2Int&) const = default;
  template <class V>
  void Fields(V& v) {
    v("x", x);
    v("y", y);
  }
};

// ---- Hints -----------------------------------------------------------------

/// Hint rules of one level: when the hint costs nothing and when its button
/// starts to draw attention. The attention rule is on only when all three
/// limits are 0 or more.
struct HintChapter {
  bool isFree = false;
  /// Retries and losses, counted together, before the button draws attention.
  int32_t hintResetMax = 2;
  /// Losses count toward hintResetMax only when this is above 0.
  int32_t hintLoseMax = 1;
  /// Seconds in the level before the button draws attention.
  int32_t hintTimeMax = 60;
  template <class V>
  void Fields(V& v) {
    v("isFree", isFree);
    v("hintResetMax", hintResetMax);
    v("hintLoseMax", hintLoseMax);
    v("hintTimeMax", hintTimeMax);
  }
};

// ---- Chapters and levels ---------------------------------------------------

/// One chapter. Its level count is LevelPath's length; a path containing
/// "story" is a story level (no stars, no display number).
struct Capter {
  std::string name;
  /// Only the length is read (for the last chapter: the game's last level).
  std::vector<LevelRef> levels;
  /// Resource path of each level, in play order.
  std::vector<std::string> LevelPath;
  /// Hint rules of level i at index i; levels beyond use GameConfig::commonHint.
  std::vector<HintChapter> hintLevels;
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("levels", levels);
    v("LevelPath", LevelPath);
    v("hintLevels", hintLevels);
  }
};

/// A level unlocked by winning another named level instead of by order.
struct UnLockLevelInfo {
  int32_t UnLockChapterIndex = 0, UnLockLevelIndex = 0;
  int32_t PassChapterIndex = 0, PassLevelIndex = 0;
  template <class V>
  void Fields(V& v) {
    v("UnLockChapterIndex", UnLockChapterIndex);
    v("UnLockLevelIndex", UnLockLevelIndex);
    v("PassChapterIndex", PassChapterIndex);
    v("PassLevelIndex", PassLevelIndex);
  }
};

// ---- Challenge levels ------------------------------------------------------

/// One challenge level: its number and the resource to load.
struct SpecialLevelInfo {
  int32_t id = 0;
  LevelRef SpecialLevel;  ///< not read
  std::string LevelPath;
  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("SpecialLevel", SpecialLevel);
    v("LevelPath", LevelPath);
  }
};

/// The challenge levels: ice chain and basketball.
struct SpecialLevelConfig {
  /// Level types as the challenge manager numbers them.
  static constexpr int kIceLevel = 1, kBallLevel = 2;

  /// The challenge entry opens once the highest won level is at least this.
  int32_t unLockChallgeLevel = 0;
  std::vector<SpecialLevelInfo> iceLevels;
  std::vector<SpecialLevelInfo> ballLevels;
  /// Seconds from the first touch of an ice level's win trigger to the win check.
  float BeginWinTime = 0;
  /// Coins per scored coin unit in the basketball challenge.
  int32_t ScoreCoin = 2;

  /// LevelPath of the first level of `levelType` (kIceLevel, kBallLevel) with
  /// `id`; null for no such level or another type.
  const std::string* GetLevelPath(int levelType, int id) const;

  template <class V>
  void Fields(V& v) {
    v("unLockChallgeLevel", unLockChallgeLevel);
    v("iceLevels", iceLevels);
    v("ballLevels", ballLevels);
    v("BeginWinTime", BeginWinTime);
    v("ScoreCoin", ScoreCoin);
  }
};

// ---- Sounds ----------------------------------------------------------------

/// Audio clips, each array indexed by its sound-state enumeration.
struct Sound {
  std::vector<AudioClipRef> bgms, button, settlement, events, boyAnimation;
  template <class V>
  void Fields(V& v) {
    v("bgms", bgms);
    v("button", button);
    v("settlement", settlement);
    v("events", events);
    v("boyAnimation", boyAnimation);
  }
};

// ---- Shop categories -------------------------------------------------------

/// Category numbers of shop items.
enum class ECategoriesType : int32_t { boy = 0, girl = 1, pen = 2, theme = 3, chip = 4 };

/// The shop's item lists. Item 0 of every category is the default item.
struct Categories {
  struct Item {
    virtual ~Item() = default;
    std::string name;
    SpriteRef sprite;      ///< shop icon
    int32_t coin = 0;      ///< price in coins
    bool exclude = false;  ///< never offered as a random ad reward
    /// Chips that assemble this item; 0 for items that chips do not build.
    virtual int32_t GetNeedChipCount() const { return 0; }
    template <class V>
    void Fields(V& v) {
      v("name", name);
      v("sprite", sprite);
      v("coin", coin);
      v("exclude", exclude);
    }
  };
  struct BoyItem : Item {
    PrefabRef prefab;  ///< the boy's body for this skin
    int32_t chipCount = 0;
    int32_t GetNeedChipCount() const override { return chipCount; }
    template <class V>
    void Fields(V& v) {
      Item::Fields(v);
      v("prefab", prefab);
      v("chipCount", chipCount);
    }
  };
  struct GirlItem : Item {
    PrefabRef prefab;
    int32_t chipCount = 0;
    int32_t GetNeedChipCount() const override { return chipCount; }
    template <class V>
    void Fields(V& v) {
      Item::Fields(v);
      v("prefab", prefab);
      v("chipCount", chipCount);
    }
  };
  struct PenItem : Item {
    Color penColor;  ///< colour of lines drawn with this pen
    int32_t chipCount = 0;
    int32_t GetNeedChipCount() const override { return chipCount; }
    template <class V>
    void Fields(V& v) {
      Item::Fields(v);
      v("penColor", penColor);
      v("chipCount", chipCount);
    }
  };
  struct ThemeItem : Item {
    int32_t No = 0;  ///< the LevelBgGroup this theme shows
    template <class V>
    void Fields(V& v) {
      Item::Fields(v);
      v("No", No);
    }
  };
  /// A fragment of a boy, girl or pen skin.
  struct ChipItem : Item {
    int32_t No = 0;                       ///< its own index in `chips`
    int32_t CateType = 0, CateIndex = 0;  ///< the item it assembles
    template <class V>
    void Fields(V& v) {
      Item::Fields(v);
      v("No", No);
      v("CateType", CateType);
      v("CateIndex", CateIndex);
    }
  };

  std::vector<BoyItem> boy;
  std::vector<GirlItem> girl;
  std::vector<PenItem> pen;
  std::vector<ThemeItem> theme;
  std::vector<ChipItem> chips;

  /// The shop's tabs: boy, girl, pen, theme (chips are no tab).
  int GetCategoriesCount() const { return 4; }
  /// The items of category `index` (0 boy, 1 girl, 2 pen, 3 theme, 4 chips);
  /// any other index gives the boy items. Pointers into this record.
  std::vector<const Item*> GetItems(int index) const;
  /// Number of items of category `index`, mapped as GetItems maps it.
  int GetItemCount(int index) const;
  /// Item `cateIndex` of category `cateType` (0 to 4); null for any other
  /// category or an index outside it.
  const Item* GetItem(int cateType, int cateIndex) const;
  const std::vector<ThemeItem>& GetABTheme() const { return theme; }

  template <class V>
  void Fields(V& v) {
    v("boy", boy);
    v("girl", girl);
    v("pen", pen);
    v("theme", theme);
    v("chips", chips);
  }
};

// ---- Offers, ads and rewards -----------------------------------------------

/// An offer shown on entering a level.
struct Push {
  int32_t capterIndex = 0, levelIndex = 0;
  bool Ads = false;  ///< plays an interstitial and hides itself
  template <class V>
  void Fields(V& v) {
    v("capterIndex", capterIndex);
    v("levelIndex", levelIndex);
    v("Ads", Ads);
  }
};

/// Ad reward amounts, the default try-out duration and the reward weights.
struct AdRelate {
  int32_t 看广告给的金币数 = 200;  ///< coins for a COIN ad
  int32_t 看广告给的提示数 = 2;    ///< ideas for an IDEA ad
  int32_t 商品试用时限小时 = 24;   ///< default try-out hours
  int32_t 商品试用时限秒 = 0;      ///< default try-out seconds
  int32_t 金币出现概率权值 = 60;   ///< weight of the COIN reward
  int32_t 提示出现概率权值 = 30;   ///< weight of the IDEA reward
  int32_t 皮肤出现概率权值 = 10;   ///< weight of the CATEGORY (skin try-out) reward
  int32_t 转盘出现概率权值 = 100;  ///< weight of the WHEEL reward
  int32_t 一天里试用皮肤上限 = 5;  ///< try-outs that may be received per day
  template <class V>
  void Fields(V& v) {
    v("看广告给的金币数", 看广告给的金币数);
    v("看广告给的提示数", 看广告给的提示数);
    v("商品试用时限小时", 商品试用时限小时);
    v("商品试用时限秒", 商品试用时限秒);
    v("金币出现概率权值", 金币出现概率权值);
    v("提示出现概率权值", 提示出现概率权值);
    v("皮肤出现概率权值", 皮肤出现概率权值);
    v("转盘出现概率权值", 转盘出现概率权值);
    v("一天里试用皮肤上限", 一天里试用皮肤上限);
  }
};

/// Hint price and the levels whose hint plays by itself.
struct Prompt {
  int32_t 提示一次需要的金币 = 100;  ///< coins for one hint when the player has no ideas
  std::vector<LevelRef> levels;      ///< not read
  std::vector<std::string> LevelsPath;
  template <class V>
  void Fields(V& v) {
    v("提示一次需要的金币", 提示一次需要的金币);
    v("levels", levels);
    v("LevelsPath", LevelsPath);
  }
};

/// A prize of the wheel or the star box. Coins when coin > 0, else ideas when
/// idea > 0, else the item (cateType, cateIndex). Copies are cheap; the reward
/// views rewrite a copy's item to the chip actually drawn.
struct WheelSurfItem {
  int32_t itemNo = 0;  ///< slot on the wheel; the wheel's draw is keyed by it
  int32_t idea = 0;
  int32_t coin = 0;
  int32_t cateType = 0, cateIndex = 0;
  /// A random chip of the same CateType as the chip at (cateType, cateIndex).
  bool randomCateChip = false;
  int32_t hitWeight = 0;
  template <class V>
  void Fields(V& v) {
    v("itemNo", itemNo);
    v("idea", idea);
    v("coin", coin);
    v("cateType", cateType);
    v("cateIndex", cateIndex);
    v("randomCateChip", randomCateChip);
    v("hitWeight", hitWeight);
  }
};

/// One prize set of the wheel.
struct WheelSurfItems {
  std::vector<WheelSurfItem> items;
  template <class V>
  void Fields(V& v) {
    v("items", items);
  }
};

/// The star reward box: draws minCount to maxCount - 1 prizes by hitWeight.
struct StarRwardBoxInfo {
  int32_t minCount = 0, maxCount = 0;
  std::vector<WheelSurfItem> rwardItems;
  template <class V>
  void Fields(V& v) {
    v("minCount", minCount);
    v("maxCount", maxCount);
    v("rwardItems", rwardItems);
  }
};

/// An item that a CATEGORY ad can give; itemNo equals its index in AdRwardItems.
struct AdRwardItem {
  int32_t itemNo = 0;
  int32_t cateType = 0, cateIndex = 0;
  bool randomCateChip = false;
  int32_t hitWeight = 0;
  template <class V>
  void Fields(V& v) {
    v("itemNo", itemNo);
    v("cateType", cateType);
    v("cateIndex", cateIndex);
    v("randomCateChip", randomCateChip);
    v("hitWeight", hitWeight);
  }
};

/// A prize slot of a chapter reward box: coins, else ideas, else the item as a try-out.
struct RwardBoxItem {
  int32_t idea = 0;
  int32_t coin = 0;
  Vector2Int Categorie;  ///< x = category, y = item index
  template <class V>
  void Fields(V& v) {
    v("idea", idea);
    v("coin", coin);
    v("Categorie", Categorie);
  }
};

/// The prizes of one chapter's reward box.
struct RwardBoxItems {
  std::vector<RwardBoxItem> items;
  template <class V>
  void Fields(V& v) {
    v("items", items);
  }
};

/// A per-item try-out duration: TryOutHour hours plus TryOutSecond seconds
/// (TryOutMinute is not read).
struct TryOutItem {
  int32_t CateType = 0, CateIndex = 0;
  int32_t TryOutHour = 0, TryOutMinute = 0, TryOutSecond = 0;
  template <class V>
  void Fields(V& v) {
    v("CateType", CateType);
    v("CateIndex", CateIndex);
    v("TryOutHour", TryOutHour);
    v("TryOutMinute", TryOutMinute);
    v("TryOutSecond", TryOutSecond);
  }
};

// ---- Reminders -------------------------------------------------------------

enum class NotificationType : int32_t { noLogin = 1, noLoginA = 2, test = 999 };
/// The member's name ("noLogin"), as reminder keys use it; "" for other values.
std::string NotificationTypeName(NotificationType type);

/// A local reminder to schedule.
struct Notification {
  NotificationType Type = NotificationType::noLogin;
  int32_t Day = 1;  ///< days after which it fires
  std::string Title;
  std::string Content;
  template <class V>
  void Fields(V& v) {
    v("Type", Type);
    v("Day", Day);
    v("Title", Title);
    v("Content", Content);
  }
};

// ---- Nickname prompt and avatars -------------------------------------------

struct HintNickNameLevel {
  int32_t ChapterIndex = 0, LevelIndex = 0;
  template <class V>
  void Fields(V& v) {
    v("ChapterIndex", ChapterIndex);
    v("LevelIndex", LevelIndex);
  }
};

/// Not read; kept so that authored data can name it.
struct UnLockChallgeLevel {
  int32_t ChapterIndex = 0, LevelIndex = 0;
  template <class V>
  void Fields(V& v) {
    v("ChapterIndex", ChapterIndex);
    v("LevelIndex", LevelIndex);
  }
};

/// One avatar in its three uses.
struct HeadSprites {
  SpriteRef HeadSprite;      ///< in the name settings view
  SpriteRef UserImages;      ///< in the avatar picker
  SpriteRef RankHeadSprite;  ///< in rank rows
  template <class V>
  void Fields(V& v) {
    v("HeadSprite", HeadSprite);
    v("UserImages", UserImages);
    v("RankHeadSprite", RankHeadSprite);
  }
};

/// Nickname prompt rules and avatars.
struct UserInfoConfig {
  ::ib::HintNickNameLevel hintNickNameLevel;
  int32_t manyDayLaterHintNick = 0;
  int32_t manyDayLaterAndNickLevel = 0;
  int32_t everyTimeHintNickLevel = 0;
  int32_t startHintLevel = 0;
  std::vector<::ib::HeadSprites> HeadSprites;
  int32_t UserNameLength = 0;   ///< characters
  int32_t ChangeRwardCoin = 0;  ///< coins for the first nickname saved
  template <class V>
  void Fields(V& v) {
    v("hintNickNameLevel", hintNickNameLevel);
    v("manyDayLaterHintNick", manyDayLaterHintNick);
    v("manyDayLaterAndNickLevel", manyDayLaterAndNickLevel);
    v("everyTimeHintNickLevel", everyTimeHintNickLevel);
    v("startHintLevel", startHintLevel);
    v("HeadSprites", HeadSprites);
    v("UserNameLength", UserNameLength);
    v("ChangeRwardCoin", ChangeRwardCoin);
  }
};

// ---- Backgrounds -------------------------------------------------------------

struct LevelBgByChapLevel {
  int32_t chapIndex = 0, levelIndex = 0;
  template <class V>
  void Fields(V& v) {
    v("chapIndex", chapIndex);
    v("levelIndex", levelIndex);
  }
};

/// One background of a theme and the chapters and levels that use it.
struct LevelBgItem {
  SpriteRef Bg;        ///< screen background
  SpriteRef LevelBg;   ///< level area background; none hides the image
  PrefabRef BgEffect;  ///< effect behind the level; none removes any
  std::vector<int32_t> ChapIndexs;
  std::vector<LevelBgByChapLevel> Special;
  Color ShapeColor;  ///< fill of rectangle shapes on this background
  template <class V>
  void Fields(V& v) {
    v("Bg", Bg);
    v("LevelBg", LevelBg);
    v("BgEffect", BgEffect);
    v("ChapIndexs", ChapIndexs);
    v("Special", Special);
    v("ShapeColor", ShapeColor);
  }
};

/// One background theme.
struct LevelBgGroup {
  int32_t No = 0;
  int32_t Price = 0;  ///< not read
  SpriteRef Cover;    ///< not read
  std::vector<LevelBgItem> LevelBgItems;
  PrefabRef LogoEffect;
  SpriteRef LogoSprite;
  SpriteRef ballMissionSprite;
  SpriteRef iceMissionSprite;

  /// The item for a level: the first whose Special names it, else the first
  /// whose ChapIndexs holds the chapter, else the last; null without items.
  const LevelBgItem* GetItem(int chapIndex, int levelIndex) const;

  template <class V>
  void Fields(V& v) {
    v("No", No);
    v("Price", Price);
    v("Cover", Cover);
    v("LevelBgItems", LevelBgItems);
    v("LogoEffect", LogoEffect);
    v("LogoSprite", LogoSprite);
    v("ballMissionSprite", ballMissionSprite);
    v("iceMissionSprite", iceMissionSprite);
  }
};

struct LevelBgConfig {
  std::vector<LevelBgGroup> LevelBgGroups;
  MaterialRef ChangeMaterial;  ///< not read

  /// The group numbered `no`, else the first group; null without groups.
  const LevelBgGroup* GetGroup(int no) const;

  template <class V>
  void Fields(V& v) {
    v("LevelBgGroups", LevelBgGroups);
    v("ChangeMaterial", ChangeMaterial);
  }
};

// ---- GameConfig --------------------------------------------------------------

/// The design data of one A/B group. Read-only once loaded.
struct GameConfig {
  /// Time scale while the player draws a stroke.
  float 绘画中的播放速度 = 0.2f;
  std::vector<Capter> capters;
  ::ib::SpecialLevelConfig SpecialLevelConfig;
  std::vector<UnLockLevelInfo> unLockLevelInfos;
  Sound gameSound;
  ::ib::Categories categories;
  std::vector<Push> pushes;
  ::ib::AdRelate adRelate;
  ::ib::Prompt prompt;
  std::vector<AdRwardItem> AdRwardItems;
  ::ib::StarRwardBoxInfo StarRwardBoxInfo;
  std::vector<LevelRef> evaluation;  ///< not read; evaluationPath is
  /// Levels after whose win the store-rating request is offered once.
  std::vector<std::string> evaluationPath;
  PhysicsMaterial2DRef physicsMaterial;
  PhysicsMaterial2DRef zeroPhysicsMaterial;
  HintChapter commonHint;
  std::vector<WheelSurfItems> wheelSurfItemsGroup;
  /// Chapter reward boxes, indexed by chapter.
  std::vector<::ib::RwardBoxItems> RwardBoxItems;
  bool HasLevelRwardBox = false;
  bool HasStarRwardBox = false;
  /// Stars that open the star box; the saved star total never exceeds it.
  int32_t StarBoxMaxStar = 20;
  float StarBoxFlyTime = 1;  ///< seconds per flying star after a win
  SpriteRef coinIcon;
  SpriteRef ideaIcon;
  SpriteRef unknowChipIcon;
  /// Minimum seconds between interstitials; negative: DataMgr's fallback interval.
  float ShowAdInterval = 60;
  std::vector<::ib::Notification> Notification;
  ::ib::LevelBgConfig LevelBgConfig;
  /// Hours after the first title-screen visit until the gift opens; < 1: no gift.
  int32_t giftTimeHour = 0;
  bool HasAssistPainting = false;
  std::vector<TryOutItem> TryOutTimeItems;
  bool AdOpenChargesBox = true;
  bool AdOpenStarBox = true;
  ::ib::UserInfoConfig UserInfoConfig;
  int32_t BeginSetRankInfoLevel = 0;
  float UpdateRankInfoInterval = 0;  ///< seconds between rank uploads after wins
  int32_t EnterRankNO = 0;
  int32_t ballChallengeUseAgainCoin = 0;
  /// The title screen shows at start once the highest won level is at least this.
  int32_t startLogoLevel = 0;

  /// Hint rules of a level: its chapter's entry, else commonHint.
  const HintChapter& GetHintChapter(int chapIndex, int levelIndex) const;
  /// The first offer for the level; null when none.
  const Push* GetPush(int chapIndex, int levelIndex) const;

  /// Reads a configuration from JSON text into `out`. An unknown field, a
  /// field of the wrong type or a broken rule is logged with `file` and the
  /// field, and leaves `out` as it was (false).
  static bool Parse(std::string_view text, const std::string& file, GameConfig& out);
  /// Reads the configuration at resource path `path` (through Resources);
  /// false and `out` untouched when it is missing or broken.
  static bool Load(const std::string& path, GameConfig& out);

  template <class V>
  void Fields(V& v) {
    v("绘画中的播放速度", 绘画中的播放速度);
    v("capters", capters);
    v("SpecialLevelConfig", SpecialLevelConfig);
    v("unLockLevelInfos", unLockLevelInfos);
    v("gameSound", gameSound);
    v("categories", categories);
    v("pushes", pushes);
    v("adRelate", adRelate);
    v("prompt", prompt);
    v("AdRwardItems", AdRwardItems);
    v("StarRwardBoxInfo", StarRwardBoxInfo);
    v("evaluation", evaluation);
    v("evaluationPath", evaluationPath);
    v("physicsMaterial", physicsMaterial);
    v("zeroPhysicsMaterial", zeroPhysicsMaterial);
    v("commonHint", commonHint);
    v("wheelSurfItemsGroup", wheelSurfItemsGroup);
    v("RwardBoxItems", RwardBoxItems);
    v("HasLevelRwardBox", HasLevelRwardBox);
    v("HasStarRwardBox", HasStarRwardBox);
    v("StarBoxMaxStar", StarBoxMaxStar);
    v("StarBoxFlyTime", StarBoxFlyTime);
    v("coinIcon", coinIcon);
    v("ideaIcon", ideaIcon);
    v("unknowChipIcon", unknowChipIcon);
    v("ShowAdInterval", ShowAdInterval);
    v("Notification", Notification);
    v("LevelBgConfig", LevelBgConfig);
    v("giftTimeHour", giftTimeHour);
    v("HasAssistPainting", HasAssistPainting);
    v("TryOutTimeItems", TryOutTimeItems);
    v("AdOpenChargesBox", AdOpenChargesBox);
    v("AdOpenStarBox", AdOpenStarBox);
    v("UserInfoConfig", UserInfoConfig);
    v("BeginSetRankInfoLevel", BeginSetRankInfoLevel);
    v("UpdateRankInfoInterval", UpdateRankInfoInterval);
    v("EnterRankNO", EnterRankNO);
    v("ballChallengeUseAgainCoin", ballChallengeUseAgainCoin);
    v("startLogoLevel", startLogoLevel);
  }
};

// ---- The four A/B configurations -------------------------------------------

/// One configuration per A/B group (index = group 0 to 3).
using AbConfigs = std::array<std::shared_ptr<const GameConfig>, 4>;

/// The configurations the game runs with. Every reader reaches the one in
/// effect through gameConfig(), evaluated on each call, so a forced A/B group
/// is honoured wherever it is read.
class GameConfigs {
 public:
  /// Resource paths of the four authored configurations, by group.
  static constexpr std::array<const char*, 4> kAbConfigPaths = {
      "config/gameconfig_ab0.json", "config/gameconfig_ab1.json", "config/gameconfig_ab2.json",
      "config/gameconfig_ab3.json"};

  /// Loads the four authored files; a file that is missing or broken is
  /// logged and its group keeps the configuration it had. True when all four loaded.
  static bool LoadAbConfigs();
  static void SetAbConfigs(AbConfigs configs);
  static const AbConfigs& abConfigs();
  /// abConfigs[DataMgr::GetDeviceAbType()]; a default record while a group has none.
  static const GameConfig& gameConfig();
  /// Drops the loaded configurations (tests).
  static void Reset();
};

namespace config {
template <>
struct EnumNames<NotificationType> {
  static const std::vector<std::pair<const char*, NotificationType>>& Get();
};
}  // namespace config

}  // namespace ib
