#pragma once
// Which bundle (or the package) each file of the assets folder goes into.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ib::pack {

/// One bundle rule: a file matches when its extension is listed (or none
/// are) and its path contains `pathContains` (or that is empty). `bundle`
/// may use "{folder}", the name of the folder holding the file.
struct BundleRule {
  std::vector<std::string> extensions;  // lower case, with the dot
  std::string pathContains;
  std::string bundle;
};

/// The rules file ("pack.json" in the assets folder). Paths are relative to
/// the assets folder with "/" separators; patterns use "*" within a folder
/// and "**" across folders.
struct PackRules {
  std::vector<std::string> skip;                              // files left out entirely
  std::vector<std::string> package;                           // files that ship in the application package
  std::vector<BundleRule> bundles;                            // first match wins
  std::map<std::string, std::set<std::string>> dependencies;  // declared by hand

  /// The rules the game's loader expects when there is no rules file.
  static PackRules Defaults();
  /// Reads a rules file; nullopt with `error` set when it is malformed.
  static std::optional<PackRules> Load(const std::string& path, std::string* error);

  bool Skips(const std::string& path) const;
  bool InPackage(const std::string& path) const;
  /// The bundle for `path`; "" when no rule matches.
  std::string BundleFor(const std::string& path) const;
};

/// "*", "**" and "?" glob over "/"-separated paths.
bool GlobMatch(const std::string& pattern, const std::string& path);
/// The extension from the last "." of the file name, lower-cased ("" when none).
std::string LowerExtension(const std::string& path);

}  // namespace ib::pack
