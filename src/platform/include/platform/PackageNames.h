#pragma once
// How shipped files are named: the packer writes by these rules and the game
// reads by them. Header-only, so that the packer needs no engine library.
#include <string>
#include <string_view>

namespace ib {

/// Bundle names the game relies on.
inline constexpr const char* kManifestBundleName = "streamingassets.assetbundle";
inline constexpr const char* kShaderBundleName = "shaders.assetbundle";
inline constexpr const char* kResourcesBundleName = "level_resources.assetbundle";
/// The manifest's entry inside the manifest bundle.
inline constexpr const char* kManifestEntryName = "manifest.json";

/// "\" and "/" become "_", blanks are dropped: "tables/ball mission.tab"
/// gives "tables_ballmission.tab".
inline std::string PackageUniquePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == ' ') continue;
    out += c == '/' || c == '\\' ? '_' : c;
  }
  return out;
}

/// The application package's entry holding the resource at `path`:
/// "tables/mission/ballmission.tab" is "assets/tables_mission_ballmission.tab.assetbundle".
inline std::string PackageEntryName(std::string_view path) {
  return "assets/" + PackageUniquePath(path) + ".assetbundle";
}

}  // namespace ib
