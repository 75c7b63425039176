// The byte provider behind resource loading by path.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Log.h"
#include "platform/Package.h"

namespace fs = std::filesystem;

namespace ib {
namespace {

// Works on the text alone and never touches the disk. A whole component has to equal "..", so
// "a/../b" is refused while "a..b" passes.
bool SafeRelative(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  for (const auto& part : fs::path(path))
    if (part == "..") return false;
  return true;
}

// Development runs: the file in the source folder, or the one file there
// whose name is `path` plus an extension.
std::optional<std::string> ReadFromSource(const std::string& root, const std::string& path) {
  if (!SafeRelative(path)) return std::nullopt;
  fs::path file = fs::path(root) / path;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    fs::path dir = file.parent_path();
    // The trailing dot keeps longer names out: for `path` "ui/icon" the stem is "icon.", which
    // "icon.png" matches and "icons.png" does not. The search for a second dot then drops
    // "icon.png.bak".
    std::string stem = file.filename().string() + ".";
    fs::path found;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      // Directory order is unspecified, so the smallest path wins and the choice is the same on
      // every run: "icon.jpg" beats "icon.png".
      if (name.rfind(stem, 0) == 0 && name.find('.', stem.size()) == std::string::npos && it->is_regular_file(ec) &&
          (found.empty() || it->path() < found))
        found = it->path();
    }
    if (found.empty()) return std::nullopt;
    file = found;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file sets the fail bit on `bytes`, not on `in`, so it comes back as an empty string.
  // What this catches is a file that could not be opened.
  if (!in) {
    Log::Error("cannot read ", file.string());
    return std::nullopt;
  }
  return bytes.str();
}

std::optional<std::string> Find(const std::string& path, bool logMissing) {
  AssetBundleManager& m = AssetBundleManager::Main();
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string source = AppInfo::SourceAssetsPath();
  // Without a manifest nothing was packed: a run from the source tree.
  if (m.HasManifest()) {
    // The bundle that owns a path has the last word: a failed read there does not fall through to
    // the application package.
    if (!m.BundleOf(p).empty()) return m.ReadResource(p, logMissing);
    AppPackage::Entry e = AppPackage::ReadResource(p);
    if (e.status == AppPackage::Status::Ok) return std::move(e.bytes);
    if (logMissing && e.status == AppPackage::Status::Missing)
      Log::Error("resource ", p, " is in no asset bundle of ", m.Folder(), " nor in the application package");
    return std::nullopt;
  }
  if (!source.empty()) {
    if (auto bytes = ReadFromSource(source, p)) return bytes;
  }
  if (logMissing) Log::Error("resource ", p, " not found", source.empty() ? "" : " in ", source);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadAsset(const std::string& path) { return Find(path, true); }

std::optional<std::string> FindAsset(const std::string& path) { return Find(path, false); }

}  // namespace ib
