#pragma once
// Facts about the running application and the device it runs on.
#include <string>

namespace ib {

/// Where the game keeps its files and what it knows about the device. Folder
/// paths use "/" and have no trailing separator. Setters are for start-up
/// (command-line flags) and tests; call them before the first getter that
/// depends on them. All functions are safe to call from any thread.
class AppInfo {
 public:
  /// The persistent data folder: `--data-dir`, else $XDG_DATA_HOME/inkbridge,
  /// else ~/.local/share/inkbridge. Created on first use.
  static std::string DataPath();
  static void SetDataPath(const std::string& dir);

  /// Folder holding the asset bundles: the one set, else "streamingassets"
  /// next to the executable, else the build tree's output folder.
  static std::string StreamingAssetsPath();
  static void SetStreamingAssetsPath(const std::string& dir);

  /// The application package (a ZIP of text tables); by default
  /// "inkbridge.pkg" inside the streaming-assets folder.
  static std::string PackagePath();
  static void SetPackagePath(const std::string& file);

  /// Source assets folder read when no bundles were built (development runs
  /// from the tree); "" when there is none.
  static std::string SourceAssetsPath();
  static void SetSourceAssetsPath(const std::string& dir);

  /// Version text of this build, e.g. "0.1.0".
  static std::string Version();

  /// A random identifier made on the first run and kept in the data folder
  /// ("device_id"); 32 lower-case hex digits. Stable across runs.
  static std::string DeviceId();

  /// The machine's model name from the firmware tables, else the OS and
  /// architecture (e.g. "Linux x86_64").
  static std::string DeviceModel();

  /// English name of the language of the user's locale ("English",
  /// "Chinese", ...); "Unknown" when the locale names none.
  static std::string SystemLanguage();
  /// Language name for a locale text such as "zh_CN.UTF-8" or "de".
  static std::string LanguageNameForLocale(const std::string& locale);

  /// Local time minus UTC now, in seconds and in hours (UTC+5:45 gives 5.75).
  static long UtcOffsetSeconds();
  static double UtcOffsetHours();

  /// Forgets every setter and cached value (tests).
  static void Reset();
};

}  // namespace ib
