/*
 * Rewrites resource paths and picks bundle names, draws weighted random keys, converts between
 * local time and Unix seconds, and clears or tints scene objects and reads files. Most path
 * functions go through FormatPath first, so their searches need to handle only "/". All draws
 * share one generator, which SetRandomSeed can restart; both time conversions share one epoch, so
 * they undo each other for whole seconds.
 */
#include "data/Utility.h"

#include <fstream>
#include <random>
#include <sstream>

#include "data/ResourcesUtility.h"
#include "platform/AppInfo.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/TextDecode.h"
#include "platform/UISelectable.h"

namespace ib {
namespace {

// Seeded from the system on first use, then kept for the whole run. Draws take no lock, so keep
// them on one thread.
std::mt19937& Rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Uses the zone offset in force at Unix time 0, not the current one.
DateTime LocalEpoch() {
  return DateTime::FromParts(1970, 1, 1)->AddSeconds(static_cast<double>(GameClock::UtcOffsetSecondsAt(0)));
}

}  // namespace

std::string Utility::FormatPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string Utility::GetAssetName(std::string_view path) {
  std::string p = FormatPath(path);
  size_t slash = p.rfind('/');
  std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
  // Without a dot, find returns npos and the whole name is kept.
  return file.substr(0, file.find('.'));
}

std::string Utility::GetAssetBuildName(std::string_view path) {
  std::string p = FormatPath(path);
  ResourceType type = ResourcesUtility::GetResourceTypeByPath(p);
  // The search is case-sensitive and covers the whole path. "levels/mission/m1.prefab" has the
  // folder path "levels/mission", which gives "mission.assetbundle".
  if (type == ResourceType::prefab && p.find("mission") != std::string::npos) {
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "" : p.substr(0, slash);
    size_t up = dir.rfind('/');
    return (up == std::string::npos ? dir : dir.substr(up + 1)) + ".assetbundle";
  }
  if (type == ResourceType::shader || type == ResourceType::shadervariants) return ShaderBundleName;
  return resourcesBundleName;
}

std::string Utility::AssetsPath() {
  return ReplaceAll(FormatPath(AppInfo::StreamingAssetsPath()), "StreamingAssets", "streamingassets");
}

std::string Utility::GetAbPath(std::string_view resource) { return AssetsPath() + "/" + std::string(resource); }

std::string Utility::ProjectPathToResourcesPath(std::string_view path) {
  std::string p = FormatPath(path);
  constexpr std::string_view kPrefix = "assetBuilder";
  // The size test covers a path that is exactly the prefix: substr would throw when started one
  // past its end.
  if (StartsWith(p, kPrefix)) return p.size() > kPrefix.size() ? p.substr(kPrefix.size() + 1) : "";
  return p;
}

std::string Utility::FullPathToProjectPath(std::string_view path) {
  std::string p = FormatPath(path);
  // The closing "/" keeps a sibling folder whose name merely begins like the project's from
  // matching.
  std::string project = ResourcesUtility::ProjectPath() + "/";
  if (StartsWith(p, project)) return p.substr(project.size());
  return p;
}

int32_t Utility::Random(const RandomTable& randomTable, int32_t excludeKey) {
  // Running sums as 64-bit: authored weights may add up past an int.
  std::vector<std::pair<int32_t, int64_t>> ends;
  ends.reserve(randomTable.size());
  int64_t sum = 0;
  // Each entry stores where its range ends. Weights 30, 0 and 70 give ends 30, 30 and 100: r from
  // 0 to 29 draws the first key, 30 to 99 the third, and the second has an empty range.
  for (const auto& [key, weight] : randomTable) {
    if (key == excludeKey) continue;
    if (weight > 0) sum += weight;  // a negative weight would turn the ranges around
    ends.emplace_back(key, sum);
  }
  // The distribution below needs an upper bound of at least 0.
  if (sum <= 0) return 0;
  int64_t r = std::uniform_int_distribution<int64_t>(0, sum - 1)(Rng());
  int64_t previous = 0;
  for (const auto& [key, end] : ends) {
    if (r >= previous && r < end) return key;
    previous = end;
  }
  return 0;
}

int32_t Utility::RandomRange(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both bounds, hence the minus one.
  return std::uniform_int_distribution<int32_t>(minInclusive, maxExclusive - 1)(Rng());
}

void Utility::SetRandomSeed(uint32_t seed) { Rng().seed(seed); }

int64_t Utility::ConvertDateTimeInt(DateTime time) {
  // Integer division drops the fraction: 1.5 seconds before the epoch gives -1.
  return (time.micros() - LocalEpoch().micros()) / DateTime::kMicrosPerSecond;
}

DateTime Utility::ConvertIntDateTime(double d) { return LocalEpoch().AddSeconds(d); }

int Utility::GetTimeZoneHour() { return static_cast<int>(GameClock::UtcOffsetSeconds() / 3600); }

// The remainder keeps the sign: -12600 seconds leaves -1800, which gives -30.
int Utility::GetTimeZoneMinute() { return static_cast<int>(GameClock::UtcOffsetSeconds() % 3600 / 60); }

void Utility::SetBtnInteractable(Button* selfBtn, bool enabled) {
  if (!selfBtn) return;
  selfBtn->SetInteractable(enabled);
  for (Image* image : selfBtn->gameObject()->GetComponentsInChildren<Image>(true))
    image->color = enabled ? enabledColor : forbiddenColor;
}

void Utility::RemoveAllChild(Transform* instance) {
  if (!instance) return;
  GameObject* go = instance->gameObject();
  if (!go->inScene()) {
    Log::Error("Utility.RemoveAllChild: '", go->Path(), "' is a template, not a scene object");
    return;
  }
  // Collected first, because detaching a child changes the list being walked.
  std::vector<GameObject*> children;
  for (const auto& child : go->children()) children.push_back(child.get());
  for (GameObject* child : children) {
    Destroy(child);
    // Detached now, so that a rebuild in the same frame finds the parent empty.
    child->SetParent(nullptr, true);
  }
}

std::optional<std::string> Utility::ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Warning("cannot open ", path);
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only the input stream is checked: an empty file sets the fail bit on `bytes`, yet correctly
  // returns an empty string.
  if (in.bad()) {
    Log::Warning("cannot read ", path);
    return std::nullopt;
  }
  return bytes.str();
}

std::string Utility::GetTextFromFile(const std::string& fileName) {
  std::optional<std::string> bytes = ReadAllBytes(fileName);
  if (!bytes) return "";
  std::string text = DecodeText(*bytes);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace ib
