/*
 * Reads named entries from a zip package, or from the source asset tree when no package exists.
 * The first read picks the source, and that choice, with any open error, stays in one
 * mutex-guarded state until Close.
 */
#include "platform/Package.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "ZipReader.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace ib {
namespace {

// After the first read, `zip` set means the package is used, a non-empty `openError` fails every
// read, and neither means the source tree.
struct State {
  std::mutex mutex;
  bool tried = false;
  std::string path;
  std::unique_ptr<ZipReader> zip;
  std::string openError;
  // Runs from the source tree: entry name -> source file.
  bool sourceIndexed = false;
  std::map<std::string, std::string> sourceFiles;
};

State& S() {
  static State s;
  return s;
}

// Marked as indexed before the walk, so a missing folder is not looked for at each read.
void IndexSource(State& s) {
  s.sourceIndexed = true;
  std::string root = AppInfo::SourceAssetsPath();
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return;
  // With `ec` a folder error ends the walk instead of throwing; files found until then stay
  // indexed.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    // If two files map to one entry name, emplace keeps the first one met.
    s.sourceFiles.emplace(PackageEntryName(rel), it->path().string());
  }
}

}  // namespace

AppPackage::Entry AppPackage::Read(const std::string& name) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  Entry e;
  if (!s.tried) {
    s.tried = true;
    s.path = AppInfo::PackagePath();
    std::error_code ec;
    if (fs::exists(s.path, ec)) {
      s.zip = ZipReader::Open(s.path, &s.openError);
      if (!s.zip) Log::Error("cannot open the application package ", s.path, ": ", s.openError);
    } else if (!AppInfo::SourceAssetsPath().empty()) {
      Log::Info("no application package at ", s.path, "; reading tables from ", AppInfo::SourceAssetsPath());
    } else {
      s.openError = "no such file";
      Log::Error("no application package at ", s.path);
    }
  }
  if (s.zip) {
    std::optional<std::string> bytes = s.zip->Read(name, &e.error);
    if (bytes) {
      e.status = Status::Ok;
      e.bytes = std::move(*bytes);
    } else if (!e.error.empty()) {
      e.status = Status::Failed;
      Log::Error("cannot read ", name, " from the application package ", s.path, ": ", e.error);
    }
    return e;
  }
  if (!s.openError.empty()) {
    e.status = Status::Failed;
    e.error = s.openError;
    return e;
  }
  if (!s.sourceIndexed) IndexSource(s);
  auto it = s.sourceFiles.find(name);
  if (it == s.sourceFiles.end()) return e;
  std::ifstream in(it->second, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // `in` is tested, not `bytes`: an empty file sets the fail bit on `bytes` alone and still counts
  // as Ok.
  if (!in) {
    e.status = Status::Failed;
    e.error = "cannot read " + it->second;
    Log::Error(e.error);
    return e;
  }
  e.status = Status::Ok;
  e.bytes = bytes.str();
  return e;
}

// Forgets the choice, so the next Read looks for the package again.
void AppPackage::Close() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.tried = false;
  s.zip.reset();
  s.openError.clear();
  s.sourceIndexed = false;
  s.sourceFiles.clear();
}

}  // namespace ib
