/*
 * Turns a path and a type into a shared object: LoadAny looks in the cache, then finds the loader
 * registered for the type and feeds it the first candidate file that ReadBytes can deliver.
 * Source, root, loaders and cache live in one State with no lock, so calls from several threads
 * must not overlap. A type's loader has to be registered before its first request.
 */
#include "platform/Resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/Log.h"

namespace ib {
namespace {

struct LoaderEntry {
  std::vector<std::string> extensions;
  Resources::AnyLoader fn;
};

struct State {
  Resources::ByteSource source;
  std::string root = "assets";
  std::map<std::type_index, LoaderEntry> loaders;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
};

// Built on first use, so registrations made during static initialization, like kTextLoader below,
// work in whatever order source files initialize.
State& S() {
  static State s;
  return s;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool HasExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

void Resources::SetByteSource(ByteSource source) { S().source = std::move(source); }
const Resources::ByteSource& Resources::byteSource() { return S().source; }
void Resources::SetRoot(const std::string& folder) { S().root = folder; }
const std::string& Resources::root() { return S().root; }

std::optional<std::string> Resources::ReadBytes(const std::string& path) {
  if (path.find("..") != std::string::npos) return std::nullopt;  // stays inside the assets
  // An installed source replaces the disk entirely and gets the path without the root.
  if (S().source) return S().source(path);
  return ReadFile(S().root + "/" + path);
}

void Resources::RegisterAny(std::type_index type, std::vector<std::string> extensions, AnyLoader fn) {
  S().loaders[type] = LoaderEntry{std::move(extensions), std::move(fn)};
}

void Resources::AddAny(std::type_index type, const std::string& path, std::shared_ptr<void> obj) {
  S().cache[{type, path}] = std::move(obj);
}

void Resources::ClearCache() { S().cache.clear(); }

std::shared_ptr<void> Resources::LoadAny(std::type_index type, const std::string& path) {
  State& s = S();
  // Keyed by the path as requested, so 'a' and 'a.txt' are separate entries even when both read
  // a.txt.
  auto key = std::make_pair(type, path);
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  auto li = s.loaders.find(type);
  if (li == s.loaders.end()) {
    Log::Error("Resources: no loader for the type of '", path, "'");
    return nullptr;
  }
  std::vector<std::string> tries;
  // With .txt registered, 'notes' tries notes.txt; 'notes.v2' tries itself, then notes.v2.txt.
  if (HasExtension(path)) tries.push_back(path);
  for (auto& ext : li->second.extensions) tries.push_back(path + ext);
  for (auto& p : tries) {
    auto bytes = ReadBytes(p);
    if (!bytes) continue;
    std::shared_ptr<void> obj = li->second.fn(p, *bytes);
    // Ends the search without trying further extensions; nothing is cached, so the next request
    // loads again.
    if (!obj) return nullptr;  // the loader logged why
    s.cache[key] = obj;
    return obj;
  }
  Log::Error("Resources: '", path, "' not found");
  return nullptr;
}

static const bool kTextLoader = [] {
  Resources::RegisterLoader<TextAsset>({".txt", ".json", ".tab", ".bytes"},
                                       [](const std::string& p, const std::string& b) {
                                         return std::make_shared<TextAsset>(TextAsset{p, b});
                                       });
  return true;
}();

}  // namespace ib
