#pragma once
// Small shared helpers: resource path forms and bundle names, the weighted
// random draw, Unix-time and time-zone conversions, scene clean-up and file
// reading.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/DateTime.h"
#include "platform/Math.h"
#include "platform/PackageNames.h"

namespace ib {

class Button;
class Transform;

/// Key -> weight, in insertion order (the order decides which key a random
/// number falls on).
using RandomTable = std::vector<std::pair<int32_t, int32_t>>;

class Utility {
 public:
  Utility() = delete;

  static constexpr const char* ShaderBundleName = kShaderBundleName;
  static constexpr const char* resourcesBundleName = kResourcesBundleName;

  // ---- Paths ----
  /// "\" -> "/".
  static std::string FormatPath(std::string_view path);
  static std::string GetResourcesPathToProjectPath(std::string_view path) { return FormatPath(path); }
  /// The last path component up to its first ".": "levels/chapter1/level3.prefab" gives "level3".
  static std::string GetAssetName(std::string_view path);
  /// The bundle holding a resource: "<folder>.assetbundle" for a challenge
  /// level prefab (path containing "mission"), the shader bundle for
  /// shaders, else the resources bundle.
  static std::string GetAssetBuildName(std::string_view path);
  /// The streaming-assets folder ("StreamingAssets" written "streamingassets").
  static std::string AssetsPath();
  /// The file a bundle named `resource` is loaded from.
  static std::string GetAbPath(std::string_view resource);
  /// The formatted path without a leading "assetBuilder" and the character after it.
  static std::string ProjectPathToResourcesPath(std::string_view path);
  /// A path inside the project folder made relative to it; others formatted only.
  static std::string FullPathToProjectPath(std::string_view path);

  // ---- Random ----
  /// A key drawn by weight, skipping `excludeKey` (-1: nothing excluded).
  /// Keys of weight 0 (or less) are never drawn; 0 when nothing can be.
  static int32_t Random(const RandomTable& randomTable, int32_t excludeKey);
  /// A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int32_t RandomRange(int32_t minInclusive, int32_t maxExclusive);
  /// Makes the draws repeatable (tests, replays).
  static void SetRandomSeed(uint32_t seed);

  // ---- Time ----
  /// Whole seconds from 1970-01-01 00:00 UTC (as local time) to `time`, truncated toward zero.
  static int64_t ConvertDateTimeInt(DateTime time);
  /// Local time of 1970-01-01 00:00 UTC plus `d` seconds.
  static DateTime ConvertIntDateTime(double d);
  /// Hours and minutes parts of the zone offset, both with its sign (UTC-3:30 gives -3 and -30).
  static int GetTimeZoneHour();
  static int GetTimeZoneMinute();

  // ---- Scene ----
  /// Tints of a button's images when it can and cannot be pressed.
  static constexpr Color enabledColor = Color::white();
  static constexpr Color forbiddenColor = Color::grey();
  /// Makes the button pressable or not and tints every image under it
  /// (inactive ones too) enabledColor or forbiddenColor; nothing for null.
  static void SetBtnInteractable(Button* selfBtn, bool enabled);
  /// Destroys every child of `instance` (at the end of the frame) and
  /// detaches them at once; nothing for null.
  static void RemoveAllChild(Transform* instance);

  // ---- Collections and files ----
  template <class Array, class T>
  static bool Contains(const Array& array, const T& value) {
    return std::find(std::begin(array), std::end(array), value) != std::end(array);
  }
  /// A whole file; nullopt (logged as a warning) when it cannot be read.
  static std::optional<std::string> ReadAllBytes(const std::string& path);
  /// A whole file decoded as text resources are; "" when it cannot be read.
  static std::string GetTextFromFile(const std::string& fileName);
};

}  // namespace ib
