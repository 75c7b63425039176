/*
 * Reads the design data of the four A/B groups from JSON and answers lookups in it. Load fetches
 * the bytes and hands them to Parse, which fills a fresh record, runs CheckRules over it and only
 * then replaces the caller's. GameConfigs holds one shared pointer per group, and gameConfig()
 * asks DataMgr for the group on each call to choose among them. Lookups return pointers or
 * references into the record, so they last only as long as it does; replacing a group's slot can
 * end that.
 */
#include "data/GameConfig.h"

#include <algorithm>

#include "data/DataMgr.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {

// ---- Lookups -----------------------------------------------------------------

const std::string* SpecialLevelConfig::GetLevelPath(int levelType, int id) const {
  const std::vector<SpecialLevelInfo>* list = levelType == kBallLevel  ? &ballLevels
                                              : levelType == kIceLevel ? &iceLevels
                                                                       : nullptr;
  if (!list) return nullptr;
  for (const SpecialLevelInfo& info : *list)
    if (info.id == id) return &info.LevelPath;
  return nullptr;
}

namespace {
// Each category's vector has its own element type, so the common view is a list of base pointers.
// They point into the source vector and must not outlive it.
template <class T>
void Collect(const std::vector<T>& items, std::vector<const Categories::Item*>& out) {
  out.reserve(items.size());
  for (const T& item : items) out.push_back(&item);
}
}  // namespace

std::vector<const Categories::Item*> Categories::GetItems(int index) const {
  std::vector<const Item*> out;
  switch (index) {
    case 1:
      Collect(girl, out);
      break;
    case 2:
      Collect(pen, out);
      break;
    case 3:
      Collect(theme, out);
      break;
    case 4:
      Collect(chips, out);
      break;
    // Takes 0 and every index outside 1 to 4, negative ones included. GetItemCount must keep the
    // same mapping, or a loop bounded by it could run past this list.
    default:
      Collect(boy, out);
      break;
  }
  return out;
}

int Categories::GetItemCount(int index) const {
  switch (index) {
    case 1:
      return static_cast<int>(girl.size());
    case 2:
      return static_cast<int>(pen.size());
    case 3:
      return static_cast<int>(theme.size());
    case 4:
      return static_cast<int>(chips.size());
    default:
      return static_cast<int>(boy.size());
  }
}

const Categories::Item* Categories::GetItem(int cateType, int cateIndex) const {
  auto at = [cateIndex](const auto& items) -> const Item* {
    if (cateIndex < 0 || static_cast<size_t>(cateIndex) >= items.size()) return nullptr;
    return &items[static_cast<size_t>(cateIndex)];
  };
  switch (cateType) {
    case 0:
      return at(boy);
    case 1:
      return at(girl);
    case 2:
      return at(pen);
    case 3:
      return at(theme);
    case 4:
      return at(chips);
    // Unlike in GetItems, an unknown category finds nothing rather than a boy item; CheckRules
    // relies on null to detect a chip that names no item.
    default:
      return nullptr;
  }
}

std::string NotificationTypeName(NotificationType type) {
  // A value without an entry in the table gives an empty name, so a new enumerator needs its row
  // in Get() too.
  for (const auto& [name, value] : config::EnumNames<NotificationType>::Get())
    if (value == type) return name;
  return "";
}

const std::vector<std::pair<const char*, NotificationType>>& config::EnumNames<NotificationType>::Get() {
  static const std::vector<std::pair<const char*, NotificationType>> kNames = {{"noLogin", NotificationType::noLogin},
                                                                               {"noLoginA", NotificationType::noLoginA},
                                                                               {"test", NotificationType::test}};
  return kNames;
}

const LevelBgItem* LevelBgGroup::GetItem(int chapIndex, int levelIndex) const {
  // Every item's Special list is searched before any ChapIndexs. If item 0 lists chapter 2 and
  // item 1 names level (2, 5), that level gets item 1 and (2, 4) gets item 0.
  for (const LevelBgItem& item : LevelBgItems)
    for (const LevelBgByChapLevel& s : item.Special)
      if (s.chapIndex == chapIndex && s.levelIndex == levelIndex) return &item;
  for (const LevelBgItem& item : LevelBgItems)
    if (std::find(item.ChapIndexs.begin(), item.ChapIndexs.end(), chapIndex) != item.ChapIndexs.end()) return &item;
  return LevelBgItems.empty() ? nullptr : &LevelBgItems.back();
}

const LevelBgGroup* LevelBgConfig::GetGroup(int no) const {
  for (const LevelBgGroup& g : LevelBgGroups)
    if (g.No == no) return &g;
  return LevelBgGroups.empty() ? nullptr : &LevelBgGroups.front();
}

const HintChapter& GameConfig::GetHintChapter(int chapIndex, int levelIndex) const {
  if (chapIndex >= 0 && static_cast<size_t>(chapIndex) < capters.size()) {
    // hintLevels may be shorter than the chapter: with 3 entries, level index 3 drops through to
    // commonHint, so the caller gets a reference in either case.
    const auto& hints = capters[static_cast<size_t>(chapIndex)].hintLevels;
    if (levelIndex >= 0 && static_cast<size_t>(levelIndex) < hints.size())
      return hints[static_cast<size_t>(levelIndex)];
  }
  return commonHint;
}

const Push* GameConfig::GetPush(int chapIndex, int levelIndex) const {
  for (const Push& p : pushes)
    if (p.capterIndex == chapIndex && p.levelIndex == levelIndex) return &p;
  return nullptr;
}

// ---- Reading -------------------------------------------------------------------

namespace {

// Rules the readers index by without checking: broken, they would read past
// the ends of the tables.
bool CheckRules(const GameConfig& c, config::ReadContext& ctx) {
  // Checking stops at the first broken rule, whose message Parse logs. Here a reward's number must
  // be its position, so entry 2 carrying itemNo 3 rejects the whole configuration.
  for (size_t i = 0; i < c.AdRwardItems.size(); ++i)
    if (c.AdRwardItems[i].itemNo != static_cast<int32_t>(i))
      return ctx.Fail("AdRwardItems[" + std::to_string(i) + "].itemNo", "should equal the entry's index " +
                                                                            std::to_string(i) + " but is " +
                                                                            std::to_string(c.AdRwardItems[i].itemNo));
  const auto& chips = c.categories.chips;
  for (size_t i = 0; i < chips.size(); ++i) {
    std::string at = "categories.chips[" + std::to_string(i) + "]";
    if (chips[i].No != static_cast<int32_t>(i))
      return ctx.Fail(at + ".No",
                      "should equal the chip's index " + std::to_string(i) + " but is " + std::to_string(chips[i].No));
    // Only boys, girls and pens carry a chipCount; a theme or another chip would report 0 chips
    // needed.
    if (chips[i].CateType < 0 || chips[i].CateType > 2)
      return ctx.Fail(at + ".CateType",
                      "should be a boy, girl or pen category (0 to 2) but is " + std::to_string(chips[i].CateType));
    if (!c.categories.GetItem(chips[i].CateType, chips[i].CateIndex))
      return ctx.Fail(at + ".CateIndex", "names no item of category " + std::to_string(chips[i].CateType) + ": " +
                                             std::to_string(chips[i].CateIndex));
  }
  return true;
}

}  // namespace

bool GameConfig::Parse(std::string_view text, const std::string& file, GameConfig& out) {
  std::optional<Json> j = JsonParse(text, file);
  if (!j) return false;  // the parser said why
  config::ReadContext ctx{file, ""};
  GameConfig read;
  if (!j->is_object()) {
    Log::Error(file, ": a configuration should be a JSON object but is ", j->type_name());
    return false;
  }
  if (!config::ReadValue(*j, read, "", ctx) || !CheckRules(read, ctx)) {
    Log::Error(ctx.error);
    return false;
  }
  out = std::move(read);
  return true;
}

bool GameConfig::Load(const std::string& path, GameConfig& out) {
  std::optional<std::string> bytes = Resources::ReadBytes(path);
  if (!bytes) {
    Log::Error(path, ": no such configuration");
    return false;
  }
  return Parse(*bytes, path, out);
}

// ---- The four A/B configurations -------------------------------------------

namespace {
AbConfigs& Slots() {
  static AbConfigs configs;
  return configs;
}
}  // namespace

bool GameConfigs::LoadAbConfigs() {
  bool all = true;
  for (size_t g = 0; g < kAbConfigPaths.size(); ++g) {
    // Loaded into a new object, so code that still holds the group's earlier shared pointer keeps
    // unchanged data. A failure leaves the slot alone and the loop goes on with the next group.
    auto config = std::make_shared<GameConfig>();
    if (GameConfig::Load(kAbConfigPaths[g], *config)) {
      Slots()[g] = std::move(config);
    } else {
      all = false;
      Log::Error("A/B group ", g, " keeps its ", Slots()[g] ? "previous" : "default", " configuration");
    }
  }
  return all;
}

// An entry may be null; gameConfig() then gives that group the default record.
void GameConfigs::SetAbConfigs(AbConfigs configs) { Slots() = std::move(configs); }

const AbConfigs& GameConfigs::abConfigs() { return Slots(); }

const GameConfig& GameConfigs::gameConfig() {
  static const GameConfig kDefault;
  int group = DataMgr::GetDeviceAbType();
  // The range test comes first, since the group indexes the array. kDefault is static so that the
  // returned reference stays valid after the call.
  if (group < 0 || group > 3 || !Slots()[static_cast<size_t>(group)]) return kDefault;
  return *Slots()[static_cast<size_t>(group)];
}

void GameConfigs::Reset() { Slots() = AbConfigs{}; }

}  // namespace ib
