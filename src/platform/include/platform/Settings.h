#pragma once
// The player's or tester's settings: web API host, stand-in behaviour, ...
#include <string>
#include <utility>
#include <vector>

namespace ib {

/// Values from "settings.json" in the data folder, each optional, overridden
/// by `--set key=value` flags. Defaults keep the game offline and quiet. A
/// malformed file is logged and read as empty. Thread-safe.
class Settings {
 public:
  /// Reads the settings file; "" means AppInfo::DataPath() + "/settings.json".
  /// A missing file is not an error. Called on first use when not before.
  static void Load(const std::string& path = "");
  /// Applies `--set` pairs; they win over the file and survive a reload.
  static void ApplyOverrides(const std::vector<std::pair<std::string, std::string>>& pairs);
  /// Splits "key=value" and applies it; false (and a logged error) without "=".
  static bool ApplyOverride(const std::string& keyEqualsValue);

  static bool Has(const std::string& key);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static bool GetBool(const std::string& key, bool defaultValue = false);

  /// Base URL of the game's web API, e.g. "http://127.0.0.1:8080"; empty
  /// means the game runs offline.
  static std::string ApiHost() { return GetString("apiHost"); }

  /// Forgets the file and the overrides (tests).
  static void Reset();
};

}  // namespace ib
