/*
 * Keeps the player's progress, balances, owned items and counters in preferences, and answers
 * questions about them against the chapters and items in the game configuration. Helpers in the
 * unnamed namespaces build preference keys, look up level paths, change balances within range and
 * send item records, and the public methods build on them. The chapter list and the chips grouped
 * by category are copied from the configuration on first use and stay until ResetRunState drops
 * them. Indices count from 0, while display numbers run on across chapters and skip story levels.
 * On a new day, CanGetCateAsLimit has to run before a try-out is granted, because it restarts the
 * daily count.
 */
#include "data/DataMgr.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>

#include "data/PrefKeys.h"
#include "data/Utility.h"
#include "platform/AppInfo.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"

namespace ib {
namespace {

using Prefs = PlayerPrefs;

std::string N(int v) { return std::to_string(v); }

// The underscore between the indices keeps keys apart: chapter 1, level 12 ends in "1_12" and
// chapter 11, level 2 in "11_2". Changing the format would orphan progress that is already stored.
std::string StarKey(int chap, int level) { return std::string(PrefKeys::levelStarPrefix) + N(chap) + "_" + N(level); }
std::string OwnedKey(int cate, int index) { return std::string(DataMgr::Catagory) + "_" + N(cate) + "_" + N(index); }
// Holds the start time of a try-out, next to the owned flag of the same item. Missing or empty
// text means that no try-out is running.
std::string TryOutKey(int cate, int index) { return OwnedKey(cate, index) + "_" + DataMgr::LimitTime; }
std::string InUseKey(int cate) { return std::string(DataMgr::CurItem) + "_" + N(cate); }
std::string ChipKey(int cate, int index) { return std::string(DataMgr::CatagoryChip) + "_" + N(cate) + "_" + N(index); }

const GameConfig& Config() { return GameConfigs::gameConfig(); }

// Null when either index is out of range. The pointer leads into the cached chapter list, so it
// must not be kept across ResetRunState.
const std::string* PathOf(int chap, int level) {
  const auto& chapters = DataMgr::GetAbCapter();
  if (chap < 0 || static_cast<size_t>(chap) >= chapters.size()) return nullptr;
  const auto& paths = chapters[static_cast<size_t>(chap)].LevelPath;
  if (level < 0 || static_cast<size_t>(level) >= paths.size()) return nullptr;
  return &paths[static_cast<size_t>(level)];
}

// An unknown chapter has 0 levels, so loops over its levels simply do not run.
int LevelCount(int chap) {
  const auto& chapters = DataMgr::GetAbCapter();
  if (chap < 0 || static_cast<size_t>(chap) >= chapters.size()) return 0;
  return static_cast<int>(chapters[static_cast<size_t>(chap)].LevelPath.size());
}

int ChapterCount() { return static_cast<int>(DataMgr::GetAbCapter().size()); }

// The match is case-sensitive and covers the whole path, so a folder name containing the word also
// makes a story level.
bool IsStoryPath(const std::string& path) { return path.find("story") != std::string::npos; }

// The display number of a level, or -1 when the walk never reaches it.
int DisplayNumber(int chapIndex, int levelIndex) {
  // With chapters {normal, story, normal} and {normal}, the numbers are 1, 1, 2 and 3. A story
  // level shares the number of the ordinary level before it, and one that comes before any
  // ordinary level gets 0.
  int count = 0;
  for (int c = 0; c < ChapterCount(); ++c)
    for (int l = 0; l < LevelCount(c); ++l) {
      if (!IsStoryPath(*PathOf(c, l))) ++count;
      if (c == chapIndex && l == levelIndex) return count;
    }
  return -1;
}

// Reads 0 when there is no current engine, so the ad timing can still be computed without one.
float GameTimeNow() { return Engine::Current() ? Time::time() : 0.0f; }

// A stored date-time text; MinValue (with a warning) when it cannot be read.
std::optional<DateTime> ReadTime(const std::string& key) {
  // Missing and unreadable text both give an empty result, and only the unreadable one is logged.
  // A caller that must tell them apart has to look at the stored text first, as
  // UpdateLimitTimeShopItemLock does.
  std::string text = Prefs::GetString(key, "");
  if (text.empty()) return std::nullopt;
  std::optional<DateTime> t = DateTime::Parse(text);
  if (!t) Log::Warning("DataMgr: preference \"", key, "\" holds no date-time: \"", text, "\"");
  return t;
}

// The balances are read during this call, so coin and idea changes are stored first and sent
// afterwards; the record then shows the new balance.
void SendItem(ItemNode::ITEM_TYPE type, ItemNode::CHANGE_TYPE change, ItemNode::GAIN_TYPE gain,
              ItemNode::CONSUME_TYPE consume, int cate, int index) {
  ItemNode node;
  node.ItemType = static_cast<int32_t>(type);
  node.ChangeType = static_cast<int32_t>(change);
  node.GainType = static_cast<int32_t>(gain);
  node.ConsumeType = static_cast<int32_t>(consume);
  node.CoinCount = DataMgr::GetCoin();
  node.IdeaCount = DataMgr::GetIdea();
  node.Categories = cate;
  node.Index = index;
  ItemLog::Send(node);
}

// Reading can also write: a balance that was never stored is created as 0.
int BalanceOf(const char* key) {
  if (!Prefs::HasKey(key)) Prefs::SetInt(key, 0);
  return Prefs::GetInt(key, 0);
}

// False means that nothing was stored, and callers then send no record. An amount of 0 succeeds.
bool AddTo(const char* key, int amount, const char* what) {
  if (amount < 0) {
    Log::Error("DataMgr: adding ", amount, " ", what, " refused; amounts are never negative");
    return false;
  }
  // Added in 64 bits because the int sum could overflow: 2147483640 + 100 is stored as 2147483647.
  int64_t sum = static_cast<int64_t>(BalanceOf(key)) + amount;
  Prefs::SetInt(key, static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
  return true;
}

// Takes the whole amount or nothing: from a balance of 50, spending 50 leaves 0, while spending 51
// returns false and leaves 50. Negative amounts are refused because subtracting them would raise
// the balance.
bool TakeFrom(const char* key, int amount, const char* what) {
  if (amount < 0) {
    Log::Error("DataMgr: spending ", amount, " ", what, " refused; amounts are never negative");
    return false;
  }
  int balance = BalanceOf(key);
  if (balance < amount) return false;
  Prefs::SetInt(key, balance - amount);
  return true;
}

// Reads an int member that must be there.
bool RequireInt(const Json& obj, const char* key, int32_t& out, const std::string& where) {
  auto it = obj.find(key);
  // The type is tested before the value is read, and a missing key fails as well. A float such as
  // 5.0 is refused here, although the int32_t reader in ConfigFields.h accepts whole floats. On
  // failure `out` keeps its value.
  if (it == obj.end() || !it->is_number_integer() || it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
      it->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
    Log::Error(where, ": \"", key, "\" should be an integer");
    return false;
  }
  out = it->get<int32_t>();
  return true;
}

// All or nothing: one bad entry discards the whole list. An empty array is a valid, empty list and
// differs from the nullopt of a failure. Messages name the entry, as in "saved item list[2]".
std::optional<std::vector<ShopItemJsonObject>> ParseShopItems(const std::string& text, const std::string& where) {
  std::optional<Json> j = JsonParse(text, where);
  if (!j) return std::nullopt;
  if (!j->is_array()) {
    Log::Error(where, ": the item list should be a JSON array but is ", j->type_name());
    return std::nullopt;
  }
  std::vector<ShopItemJsonObject> items;
  for (size_t i = 0; i < j->size(); ++i) {
    const Json& e = (*j)[i];
    std::string at = where + "[" + std::to_string(i) + "]";
    ShopItemJsonObject item;
    if (!e.is_object()) {
      Log::Error(at, ": an item should be an object but is ", e.type_name());
      return std::nullopt;
    }
    if (!RequireInt(e, "indexX", item.indexX, at) || !RequireInt(e, "indexY", item.indexY, at)) return std::nullopt;
    items.push_back(item);
  }
  return items;
}

}  // namespace

// ---- Run state -------------------------------------------------------------------

void DataMgr::ResetRunState() {
  // Restores the in-memory state only; stored preferences are untouched. Dropping the two caches
  // makes the next use copy the configuration again, and it invalidates references and pointers
  // handed out earlier by GetAbCapter and GetRandomChipByCateType.
  _deviceAbType = -1;
  _capters.reset();
  _cateChipListWithCateType.reset();
  PassLevelCount = 0;
  manyDayLaterHitAndPassLevelCount = 0;
  ShowAdInterval = 60;
  LastShowAd = -1;
}

// ---- A/B group and chapters ------------------------------------------------------

int DataMgr::GetTestAbType() { return Prefs::GetInt(PrefKeys::testABKey, -1); }

// A stored group from 0 to 3 wins. Otherwise the group is worked out from the device identifier on
// each call and not stored, so the same identifier gives the same group again.
int DataMgr::GetDeviceAbType() {
  int g = GetTestAbType();
  _deviceAbType = g;
  if (g < 0 || g > 3) {
    // The last two UTF-16 code units of the identifier, one bit each.
    std::u16string units;
    const std::string id = AppInfo::DeviceId();
    for (size_t i = 0; i < id.size();) {
      unsigned char b = static_cast<unsigned char>(id[i]);
      // The lead byte gives the length of the UTF-8 sequence: 0x41 is 1 byte, 0xC3 is 2, 0xE4 is 3
      // and 0xF0 is 4. Any other byte counts as 1, so the loop always moves forward.
      size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
      // The shift leaves just the payload bits of the lead byte: the mask is 0x1F for 2 bytes,
      // 0x0F for 3 and 0x07 for 4.
      uint32_t cp = len == 1 ? b : b & (0x7F >> len);
      for (size_t k = 1; k < len && i + k < id.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(id[i + k]) & 0x3F);
      // Code points above 0xFFFF take two UTF-16 units, so one character can supply both of the
      // units used below. For example, U+1F600 becomes 0xD83D and 0xDE00.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        units.push_back(static_cast<char16_t>(cp));
      }
      i += len;
    }
    // Missing units count as 0, so an empty identifier lands in group 0.
    int c1 = units.size() >= 2 ? units[units.size() - 2] : 0;
    int c2 = units.empty() ? 0 : units.back();
    // The lowest bit of each unit gives a group from 0 to 3. An identifier ending in "a4" has 0x61
    // (odd) and 0x34 (even), which makes 2 * 1 + 0 = 2.
    _deviceAbType = 2 * (c1 & 1) + (c2 & 1);
  }
  return _deviceAbType;
}

// Every A/B group gets the same list, since the group is not consulted here. Later changes to the
// configuration show only after ResetRunState.
const std::vector<Capter>& DataMgr::GetAbCapter() {
  if (!_capters) _capters = Config().capters;
  return *_capters;
}

// ---- Progress ----------------------------------------------------------------------

int DataMgr::GetLevelStar(int chapIndex, int levelIndex) { return Prefs::GetInt(StarKey(chapIndex, levelIndex), 0); }

// Replaces the stored value even when the new one is lower.
void DataMgr::SetLevelStar(int chapIndex, int levelIndex, int star) {
  Prefs::SetInt(StarKey(chapIndex, levelIndex), star);
}

// Locked here means that the level has no star yet, not that the player may not enter it;
// GetLevelIsUnlocked answers that.
bool DataMgr::IsLevelLock(int iChap, int iLevel) { return GetLevelStar(iChap, iLevel) == 0; }

bool DataMgr::IsStoryLevel(int chapIndex, int levelIndex) {
  const std::string* path = PathOf(chapIndex, levelIndex);
  return path && IsStoryPath(*path);
}

std::string DataMgr::GetLevelName(int chapIndex, int levelIndex) {
  int n = DisplayNumber(chapIndex, levelIndex);
  return n < 0 ? "-" : std::to_string(n);
}

int DataMgr::GetChapterLevelNum(int chapterIndex) {
  int count = 0;
  for (int l = 0; l < LevelCount(chapterIndex); ++l)
    if (!IsStoryLevel(chapterIndex, l)) ++count;
  return count;
}

int DataMgr::GetMaxLevel() { return Prefs::GetInt(maxLevelKey, 0); }

// Stores the display number, not an index, and only ever raises it.
void DataMgr::SetMaxLevel(int chapIndex, int levelIndex) {
  int n = DisplayNumber(chapIndex, levelIndex);
  if (n < 0) {
    Log::Error("DataMgr.SetMaxLevel: chapter ", chapIndex, " has no level ", levelIndex);
    return;
  }
  if (n > GetMaxLevel()) Prefs::SetInt(maxLevelKey, n);
}

// Fills in the maximum from the stored stars when it was never saved. The last starred ordinary
// level in chapter order counts, even with gaps before it: stars on levels 0 and 4 alone select
// level 4. Without any star the key stays missing, and the next call scans again.
void DataMgr::TryInitMaxLevel() {
  if (Prefs::HasKey(maxLevelKey)) return;
  int lastChap = -1, lastLevel = -1;
  for (int c = 0; c < ChapterCount(); ++c)
    for (int l = 0; l < LevelCount(c); ++l)
      if (GetLevelStar(c, l) >= 1 && !IsStoryLevel(c, l)) lastChap = c, lastLevel = l;
  if (lastChap >= 0) SetMaxLevel(lastChap, lastLevel);
}

// Gives the chapter of the first level without a star, ignoring story levels unless
// checkStoryLevel is set. When nothing is left it gives the last chapter, or 0 when there are no
// chapters.
int DataMgr::GetCurrentChap(bool checkStoryLevel) {
  for (int c = 0; c < ChapterCount(); ++c)
    for (int l = 0; l < LevelCount(c); ++l)
      if (IsLevelLock(c, l) && (checkStoryLevel || !IsStoryLevel(c, l))) return c;
  return std::max(0, ChapterCount() - 1);
}

// Works like GetCurrentChap within one chapter. When nothing is left the result is the last index,
// whatever kind of level that is.
int DataMgr::GetCurrentLevel(int chapIndex, bool checkStoryLevel) {
  if (chapIndex < 0 || chapIndex >= ChapterCount()) {
    Log::Error("DataMgr.GetCurrentLevel: there is no chapter ", chapIndex);
    return 0;
  }
  int count = LevelCount(chapIndex);
  for (int l = 0; l < count; ++l)
    if (IsLevelLock(chapIndex, l) && (checkStoryLevel || !IsStoryLevel(chapIndex, l))) return l;
  return std::max(0, count - 1);
}

// The flag differs from the one in GetCurrentChap: with findAllLevel false, only story levels are
// looked at. Chapters 0 to chapIndex are searched in full, and chapIndex itself is the answer when
// none has a match.
int DataMgr::GetCurrentChapByChap(int chapIndex, bool findAllLevel) {
  for (int c = 0; c < ChapterCount() && c <= chapIndex; ++c)
    for (int l = 0; l < LevelCount(c); ++l)
      if (IsLevelLock(c, l) && (findAllLevel || IsStoryLevel(c, l))) return c;
  return chapIndex;
}

// Looks for an earlier level still to be played, up to and including `level`. Asked for level 5
// while story level 3 has no star, it gives 3 if no story level before that is open.
int DataMgr::GetCurrentLevelByLevel(int chapIndex, int level, bool findAllLevel) {
  for (int l = 0; l < LevelCount(chapIndex) && l <= level; ++l)
    if (IsLevelLock(chapIndex, l) && (findAllLevel || IsStoryLevel(chapIndex, l))) return l;
  return level;
}

// Finds the rule that opens the given level, or null when there is none. If several rules match,
// the first in the configuration wins.
const UnLockLevelInfo* DataMgr::GetUnLockLevelInfo(int chapIndex, int levelIndex) {
  for (const UnLockLevelInfo& info : Config().unLockLevelInfos)
    if (info.UnLockChapterIndex == chapIndex && info.UnLockLevelIndex == levelIndex) return &info;
  return nullptr;
}

// The same rules searched from the other end: the arguments name the level that was passed, and
// the result tells which level this opens.
const UnLockLevelInfo* DataMgr::GetUnLockLevelInfoByPass(int chapIndex, int levelIndex) {
  for (const UnLockLevelInfo& info : Config().unLockLevelInfos)
    if (info.PassChapterIndex == chapIndex && info.PassLevelIndex == levelIndex) return &info;
  return nullptr;
}

// A configured rule replaces the normal order and asks only for a star on the level it names.
// Without a rule, everything up to the first ordinary level without a star is open: with 0 and 1
// passed and 2 not, levels 0 to 2 are open and 3 is not.
bool DataMgr::GetLevelIsUnlocked(int chapIndex, int levelIndex) {
  if (const UnLockLevelInfo* info = GetUnLockLevelInfo(chapIndex, levelIndex))
    return GetLevelStar(info->PassChapterIndex, info->PassLevelIndex) >= 1;
  return levelIndex <= GetCurrentLevel(chapIndex, false);
}

namespace {
// Sums in 64 bits; the texts show them clamped to int (a stored star count
// is whatever the file says).
void AddChapterStars(int chap, int64_t& stars, int64_t& most) {
  // Adds to the totals instead of setting them, so GetTotalStar can run it over one chapter after
  // another. Four ordinary levels add 12 to `most`.
  for (int l = 0; l < LevelCount(chap); ++l) {
    if (DataMgr::IsStoryLevel(chap, l)) continue;
    stars += DataMgr::GetLevelStar(chap, l);
    most += 3;
  }
}

std::string StarText(int64_t stars, int64_t most) {
  auto clamp = [](int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  };
  return std::to_string(clamp(stars)) + "/" + std::to_string(clamp(most));
}
}  // namespace

std::string DataMgr::GetChapStar(int chapIndex) {
  int64_t stars = 0, most = 0;
  AddChapterStars(chapIndex, stars, most);
  return StarText(stars, most);
}

std::string DataMgr::GetTotalStar() {
  int64_t stars = 0, most = 0;
  for (int c = 0; c < ChapterCount(); ++c) AddChapterStars(c, stars, most);
  return StarText(stars, most);
}

// Only the last ordinary level decides; earlier ones may lack stars. A chapter that is unknown or
// has only story levels never counts as passed.
bool DataMgr::CheckChapPass(int chapIndex) {
  for (int l = LevelCount(chapIndex) - 1; l >= 0; --l)
    if (!IsStoryLevel(chapIndex, l)) return GetLevelStar(chapIndex, l) >= 1;
  return false;
}

// Tests just the last level of the last chapter, so gaps before it do not matter.
bool DataMgr::CheckPassAllLevel() {
  const auto& chapters = Config().capters;
  if (chapters.empty() || chapters.back().levels.empty()) return false;
  int last = static_cast<int>(chapters.size()) - 1;
  return GetLevelStar(last, static_cast<int>(chapters.back().levels.size()) - 1) >= 1;
}

// ---- Ads and reminders ---------------------------------------------------------------

float DataMgr::GetABAdInv() {
  // A negative configured interval falls back to the ShowAdInterval member, while 0 is a real
  // setting that lets an ad through at every check.
  float configured = Config().ShowAdInterval;
  return configured >= 0 ? configured : ShowAdInterval;
}

// A negative LastShowAd means that no ad was shown since the reset, so one is allowed at once.
// With an interval of 60 and an ad at 100, the check fails at 159 and passes at 160.
bool DataMgr::CheckShowAdByInv() { return LastShowAd < 0 || GameTimeNow() - LastShowAd >= GetABAdInv(); }

void DataMgr::SetLastShowAd() { LastShowAd = GameTimeNow(); }

const std::vector<Notification>& DataMgr::GetABNotification() { return Config().Notification; }

// ---- Reward boxes --------------------------------------------------------------------

void DataMgr::SetRwardBoxValue(int chapIndex) { Prefs::SetInt(_rwardBoxKey + N(chapIndex), 1); }

bool DataMgr::CheckRwardBoxByChapIndex(int chapIndex) { return Prefs::GetInt(_rwardBoxKey + N(chapIndex), 0) == 1; }

// With reset set, addStart is ignored and the count goes back to 0.
void DataMgr::OnAddRwardBoxStar(int addStart, bool reset) {
  if (reset) {
    Prefs::SetInt(rwardBoxStarKey, 0);
    return;
  }
  int64_t sum = static_cast<int64_t>(OnGetRwardBoxStar()) + addStart;
  // A negative configured maximum becomes 0, because clamp needs its lower bound not above its
  // upper one. With a maximum of 15, 13 + 5 is stored as 15, and 13 - 20 as 0.
  int64_t most = std::max(0, Config().StarBoxMaxStar);
  Prefs::SetInt(rwardBoxStarKey, static_cast<int32_t>(std::clamp<int64_t>(sum, 0, most)));
}

int DataMgr::OnGetRwardBoxStar() { return Prefs::GetInt(rwardBoxStarKey, 0); }

// ---- Level thumbnails ------------------------------------------------------------------

std::string DataMgr::GetLevelBgName(int chapIndex, int levelIndex) {
  const std::string* path = PathOf(chapIndex, levelIndex);
  return path ? Utility::GetAssetName(*path) : "";
}

LevelBgSource DataMgr::GetLevelBgSource(int chapIndex, int levelIndex) {
  std::string name = GetLevelBgName(chapIndex, levelIndex);
  std::string file = AppInfo::DataPath() + "/" + name + ".png";
  std::error_code ec;
  // A picture in the data folder takes precedence over the bundled resource. An unknown level has
  // an empty name and skips the file test, and the error_code overload turns file system errors
  // into "no file" instead of an exception.
  if (!name.empty() && std::filesystem::is_regular_file(file, ec)) return {file, ""};
  return {"", "levelbg/" + name};
}

std::shared_ptr<Sprite> DataMgr::GetLevelBg(int chapIndex, int levelIndex) {
  LevelBgSource source = GetLevelBgSource(chapIndex, levelIndex);
  if (source.file.empty()) return Resources::Load<Sprite>(source.resource);
  std::optional<std::string> bytes = Utility::ReadAllBytes(source.file);
  std::shared_ptr<Texture2D> texture = bytes ? Texture2D::FromPng(*bytes, source.file) : nullptr;
  if (!texture) return Resources::Load<Sprite>(source.resource);
  // The thumbnails are written 320 x 320; a smaller picture is shown whole.
  float w = static_cast<float>(std::min(320, texture->width())),
        h = static_cast<float>(std::min(320, texture->height()));
  // The cut starts at 0, 0 and each side is limited on its own, so a 512 x 256 texture gives 320 x
  // 256. The pivot is the centre.
  return Sprite::Create(texture, Rect{0, 0, w, h}, Vector2{0.5f, 0.5f});
}

// ---- Items -----------------------------------------------------------------------------

void DataMgr::SetCurUseItem(int category, int index) { Prefs::SetInt(InUseKey(category), index); }

// Item 0 is the default of its category and is stored on first read. It suits as a fallback
// because CheckShopItemUnlock treats it as owned without any flag.
int DataMgr::GetCurUseItemIndex(int cate) {
  std::string key = InUseKey(cate);
  if (!Prefs::HasKey(key)) Prefs::SetInt(key, 0);
  return Prefs::GetInt(key, 0);
}

// A running try-out also counts as unlocked, since it sets the same flag as a permanent grant.
bool DataMgr::CheckShopItemUnlock(int cate, int index) {
  return index == 0 || Prefs::GetInt(OwnedKey(cate, index), 0) == 1;
}

// With `lt` set, the grant is a try-out: it uses up one of the day's count and stores its start
// time. Otherwise it is permanent and is reported with an item record.
void DataMgr::SetShopItemUnlock(int cate, int index, bool lt) {
  if (lt) {
    SetTodayLimitCount();
    Prefs::SetString(TryOutKey(cate, index), GameClock::Now().ToString());
  } else {
    // The start time has to go when a try-out becomes permanent; otherwise
    // UpdateLimitTimeShopItemLock would lock the item once the time ran out.
    if (index != 0 && !Prefs::GetString(TryOutKey(cate, index), "").empty()) Prefs::DeleteKey(TryOutKey(cate, index));
    SendItem(ItemNode::ITEM_TYPE::EXTERIOR, ItemNode::CHANGE_TYPE::GAIN, ItemNode::GAIN_TYPE::SHOP,
             ItemNode::CONSUME_TYPE::NONE, cate, index);
  }
  Prefs::SetInt(OwnedKey(cate, index), 1);
}

// Missing and unreadable times both come back as MinValue.
DateTime DataMgr::GetLimitTimeShopItemUnlock(int cate, int index) {
  return ReadTime(TryOutKey(cate, index)).value_or(DateTime::MinValue());
}

// The emptied time makes later sweeps skip the item. If it was in use, its key is deleted so that
// GetCurUseItemIndex falls back to item 0.
void DataMgr::LockLimitTimeShopItem(int cate, int index) {
  Prefs::SetInt(OwnedKey(cate, index), 0);
  Prefs::SetString(TryOutKey(cate, index), "");
  if (index != 0 && GetCurUseItemIndex(cate) == index) Prefs::DeleteKey(InUseKey(cate));
}

void DataMgr::UpdateLimitTimeShopItemLock() {
  // Read once, so that the whole sweep judges every item against the same moment.
  const DateTime now = GameClock::Now();
  const Categories& categories = Config().categories;
  for (int cate = 0; cate < 4; ++cate)
    for (int index = 0; index < categories.GetItemCount(cate); ++index) {
      std::string key = TryOutKey(cate, index);
      // Items without a try-out must be skipped here, because ReadTime gives the same empty result
      // for them as for a broken time, and the branch below would lock them.
      if (Prefs::GetString(key, "").empty()) continue;
      std::optional<DateTime> received = ReadTime(key);
      if (!received) {
        // No way to tell how long it has left: the try-out ends rather than
        // turning into a free permanent item.
        Log::Warning("DataMgr: the try-out of item ", cate, "/", index, " has an unreadable time; it ends now");
        LockLimitTimeShopItem(cate, index);
        continue;
      }
      // Hours and seconds add up: a start at 10:00:00 with 1 hour and 30 seconds ends at 11:00:30,
      // and the item is locked only after that moment. The durations come from the present
      // configuration, so changing them also affects try-outs already running.
      DateTime end = received->AddHours(GetTryOutHours(cate, index)).AddSeconds(GetTryOutSecond(cate, index));
      if (end < now) LockLimitTimeShopItem(cate, index);
    }
}

// An entry for the item replaces the general default even when its value is 0. An entry with 0
// hours and 30 seconds therefore lasts 30 seconds, as GetTryOutSecond follows the same rule.
int DataMgr::GetTryOutHours(int cateType, int cateIndex) {
  for (const TryOutItem& t : Config().TryOutTimeItems)
    if (t.CateType == cateType && t.CateIndex == cateIndex) return t.TryOutHour;
  return Config().adRelate.商品试用时限小时;
}

int DataMgr::GetTryOutSecond(int cateType, int cateIndex) {
  for (const TryOutItem& t : Config().TryOutTimeItems)
    if (t.CateType == cateType && t.CateIndex == cateIndex) return t.TryOutSecond;
  return Config().adRelate.商品试用时限秒;
}

// Stamps today's date without restarting the count, so CanGetCateAsLimit must come first on a new
// day. Otherwise yesterday's 3 would become 4 under today's date.
void DataMgr::SetTodayLimitCount() {
  Prefs::SetString(PrefKeys::LastGetLimitTime, GameClock::Now().ToString());
  // Stays at the top of its range: a wrapped count would reopen the day's limit.
  int count = Prefs::GetInt(PrefKeys::TodayGetLimitCount, 0);
  Prefs::SetInt(PrefKeys::TodayGetLimitCount, count == std::numeric_limits<int32_t>::max() ? count : count + 1);
}

bool DataMgr::CanGetCateAsLimit() {
  // The count starts again on any other calendar day. Comparing only the
  // day of the month would keep a count from the 31st until the next 31st:
  // a player who used up the limit then would get no try-out for weeks.
  if (Prefs::HasKey(PrefKeys::LastGetLimitTime)) {
    std::optional<DateTime> last = ReadTime(PrefKeys::LastGetLimitTime);
    // An unreadable date also restarts the count, as it cannot be shown to be from today.
    if (!last || last->Date() != GameClock::Now().Date()) Prefs::SetInt(PrefKeys::TodayGetLimitCount, 0);
  }
  // The comparison is strict, so a limit of 3 allows a try-out at counts 0, 1 and 2.
  return Prefs::GetInt(PrefKeys::TodayGetLimitCount, 0) < Config().adRelate.一天里试用皮肤上限;
}

// Lists the items that can still be won, as category and index pairs. It starts at index 1 because
// item 0 is always owned; items on a running try-out are left out too.
std::vector<Vector2Int> DataMgr::GetCouldCategory() {
  std::vector<Vector2Int> out;
  const Categories& categories = Config().categories;
  for (int cate = 0; cate < 4; ++cate)
    for (int index = 1; index < categories.GetItemCount(cate); ++index)
      if (!CheckShopItemUnlock(cate, index) && !CheckRandomExclude(cate, index)) out.push_back({cate, index});
  return out;
}

// An index outside the category counts as excluded, so callers need no range check of their own.
bool DataMgr::CheckRandomExclude(int cateType, int cateIndex) {
  std::vector<const Categories::Item*> items = Config().categories.GetItems(cateType);
  if (cateIndex < 0 || static_cast<size_t>(cateIndex) >= items.size()) return true;
  return items[static_cast<size_t>(cateIndex)]->exclude;
}

// Groups the chips by category on the first call and draws from that copy. The result is null when
// the category has no chips; otherwise it points into the cache and must not be kept across
// ResetRunState.
const Categories::ChipItem* DataMgr::GetRandomChipByCateType(int cateType) {
  if (!_cateChipListWithCateType) {
    _cateChipListWithCateType.emplace();
    for (const Categories::ChipItem& chip : Config().categories.chips)
      (*_cateChipListWithCateType)[chip.CateType].push_back(chip);
  }
  auto it = _cateChipListWithCateType->find(cateType);
  if (it == _cateChipListWithCateType->end() || it->second.empty()) return nullptr;
  // The size is passed as the upper bound, so the range has to exclude it; drawing the size itself
  // would index past the end.
  int at = Utility::RandomRange(0, static_cast<int32_t>(it->second.size()));
  return &it->second[static_cast<size_t>(at)];
}

// Item 0 is always owned and has no chips, so its count reads as 0 and SetShopItemChipCount
// ignores writes to it.
int DataMgr::GetShopItemChipCount(int cate, int index) {
  if (index == 0) return 0;
  return Prefs::GetInt(ChipKey(cate, index), 0);
}

void DataMgr::SetShopItemChipCount(int cate, int index, int count) {
  if (index == 0) return;
  Prefs::SetInt(ChipKey(cate, index), count);
}

void DataMgr::AddShopItemChipCount(int cate, int index, int count) {
  const Categories::Item* item = Config().categories.GetItem(cate, index);
  if (!item) {
    Log::Error("DataMgr.AddShopItemChipCount: there is no item ", cate, "/", index);
    return;
  }
  int64_t sum = static_cast<int64_t>(GetShopItemChipCount(cate, index)) + count;
  // Chips beyond the need are dropped: with 10 needed and 8 held, adding 5 stores 10. A negative
  // need becomes 0 to keep the clamp bounds in order.
  int64_t need = std::max(0, item->GetNeedChipCount());
  SetShopItemChipCount(cate, index, static_cast<int>(std::clamp<int64_t>(sum, 0, need)));
}

// An unlocked item counts as full whatever its chip count. An unknown item that is not unlocked
// does not.
bool DataMgr::CheckShopItemChipFull(int cate, int index) {
  if (CheckShopItemUnlock(cate, index)) return true;
  const Categories::Item* item = Config().categories.GetItem(cate, index);
  return item && GetShopItemChipCount(cate, index) >= item->GetNeedChipCount();
}

std::vector<ShopItemJsonObject> DataMgr::GetNonLimitTimeUnLockShopItem() {
  // What a saved profile restores as permanent grants: the items owned for
  // good. Try-outs stay out of it, or restoring a profile would make them permanent.
  std::vector<ShopItemJsonObject> out;
  // The stored flag is read directly instead of through CheckShopItemUnlock, so item 0 is listed
  // only when a flag was written for it.
  const Categories& categories = Config().categories;
  for (int cate = 0; cate < 4; ++cate)
    for (int index = 0; index < categories.GetItemCount(cate); ++index)
      if (Prefs::GetInt(OwnedKey(cate, index), 0) == 1 && Prefs::GetString(TryOutKey(cate, index), "").empty())
        out.push_back({cate, index});
  return out;
}

// Writes the form that SetShopItems reads back, such as [{"indexX":0,"indexY":3}] for item 3 of
// category 0. With nothing owned the text is "[]".
std::string DataMgr::GetShopItemsJson() {
  Json list = Json::array();
  for (const ShopItemJsonObject& item : GetNonLimitTimeUnLockShopItem())
    list.push_back({{"indexX", item.indexX}, {"indexY", item.indexY}});
  return list.dump();
}

// The whole text is parsed before the first grant, so a bad list grants nothing. Items are only
// added; those already owned but not listed stay owned.
bool DataMgr::SetShopItems(const std::string& shopItemsJosn) {
  std::optional<std::vector<ShopItemJsonObject>> items = ParseShopItems(shopItemsJosn, "saved item list");
  if (!items) return false;
  for (const ShopItemJsonObject& item : *items) SetShopItemUnlock(item.indexX, item.indexY, false);
  return true;
}

// Replaces both balances with the saved ones and grants the saved items. Any failed check returns
// before the first write.
void DataMgr::LoadPhpSaveDataCallBack(const std::string& jsonStr) {
  const std::string where = "saved profile";
  std::optional<Json> j = JsonParse(jsonStr, where);
  if (!j) return;
  SaveData data;
  if (!j->is_object()) {
    Log::Error(where, ": should be a JSON object but is ", j->type_name());
    return;
  }
  if (!RequireInt(*j, "ideaCount", data.ideaCount, where) || !RequireInt(*j, "coinCount", data.coinCount, where))
    return;
  // The item list is optional: when it is missing, null or empty, the owned items stay as they
  // are. It is JSON text held in a string, which is why it is parsed separately below.
  if (auto it = j->find("chargeData"); it != j->end() && !it->is_null()) {
    if (!it->is_string()) {
      Log::Error(where, ": \"chargeData\" should be a string");
      return;
    }
    data.chargeData = it->get<std::string>();
  }
  if (data.ideaCount < 0 || data.coinCount < 0) {
    Log::Error(where, ": negative balances (coins ", data.coinCount, ", ideas ", data.ideaCount, ")");
    return;
  }
  // The item list is checked before anything is written: a broken profile changes nothing.
  if (!data.chargeData.empty() && !ParseShopItems(data.chargeData, where + " chargeData")) return;
  Prefs::SetInt(idea, data.ideaCount);
  Prefs::SetInt(coin, data.coinCount);
  // Comes after the balances so that the item records sent by these grants carry the restored coin
  // and idea counts.
  if (!data.chargeData.empty()) SetShopItems(data.chargeData);
}

// ---- Coins and ideas ---------------------------------------------------------------------

int DataMgr::GetCoin() { return BalanceOf(coin); }

int DataMgr::GetIdea() { return BalanceOf(idea); }

// A refused amount sends no record. The gain type goes only into the record and does not affect
// the balance.
void DataMgr::AddCoin(int money, ItemNode::GAIN_TYPE gainType) {
  if (!AddTo(coin, money, "coins")) return;
  SendItem(ItemNode::ITEM_TYPE::COIN, ItemNode::CHANGE_TYPE::GAIN, gainType, ItemNode::CONSUME_TYPE::NONE, 0, 0);
}

// False means that nothing was taken, so the caller must check it before handing over what was
// paid for.
bool DataMgr::MinusCoin(int money, ItemNode::CONSUME_TYPE gainType) {
  if (!TakeFrom(coin, money, "coins")) return false;
  SendItem(ItemNode::ITEM_TYPE::COIN, ItemNode::CHANGE_TYPE::CONSUME, ItemNode::GAIN_TYPE::NONE, gainType, 0, 0);
  return true;
}

void DataMgr::AddIdea(int num, ItemNode::GAIN_TYPE gainType) {
  if (!AddTo(idea, num, "ideas")) return;
  SendItem(ItemNode::ITEM_TYPE::IDEA, ItemNode::CHANGE_TYPE::GAIN, gainType, ItemNode::CONSUME_TYPE::NONE, 0, 0);
}

bool DataMgr::MinusIdea(int num, ItemNode::CONSUME_TYPE gainType) {
  if (!TakeFrom(idea, num, "ideas")) return false;
  SendItem(ItemNode::ITEM_TYPE::IDEA, ItemNode::CHANGE_TYPE::CONSUME, ItemNode::GAIN_TYPE::NONE, gainType, 0, 0);
  return true;
}

// ---- Other ---------------------------------------------------------------------------------

void DataMgr::SetEvaluationInfo() { Prefs::SetInt(evaluationKeyStr, 1); }

bool DataMgr::CheckEvaluationInfo() { return Prefs::GetInt(evaluationKeyStr, 0) == 1; }

// Returns the stored id and saves the next one: the first call gives 0 and stores 1.
int DataMgr::GetSendLogId() {
  // After the largest int the ids start again at 0: still a fresh number for
  // every request in any stretch the server sees.
  int id = Prefs::GetInt(sendLogKey, 0);
  Prefs::SetInt(sendLogKey, id == std::numeric_limits<int32_t>::max() ? 0 : id + 1);
  return id;
}

// Overwrites the previous score even when that was higher.
void DataMgr::SetBallScore(int score) { Prefs::SetInt(BallScoreKey, score); }
int DataMgr::GetBallScore() { return Prefs::GetInt(BallScoreKey, 0); }
void DataMgr::SetBallTime(float time) { Prefs::SetFloat(BallTimeKey, time); }
float DataMgr::GetBallTime() { return Prefs::GetFloat(BallTimeKey, 0.0f); }

}  // namespace ib
