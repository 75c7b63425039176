/*
 * Answers settings lookups from one JSON file, with string overrides laid over it key by key. A
 * getter tries the overrides, then the file, then the caller's default; an override that does not
 * parse yields the default, not the file's value. All of this sits in one shared state guarded by
 * one mutex. The file is read on the first lookup unless Load ran earlier, and loading again
 * leaves the overrides in place.
 */
#include "platform/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/AppInfo.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/TextFile.h"

namespace ib {
namespace {

struct State {
  std::mutex mutex;
  // Means a load was attempted, not that it succeeded, so a missing or bad file is not read again
  // on each lookup.
  bool loaded = false;
  std::string path;
  Json file = Json::object();
  std::map<std::string, std::string> overrides;
};

// A settings file is a few lines; anything past this is not one.
constexpr size_t kMaxSettingsBytes = 1u << 20;

State& S() {
  static State s;
  return s;
}

// The caller must hold the mutex. Old contents are dropped before reading, so a failed reload
// leaves an empty object rather than the previous values.
void LoadLocked(State& s, const std::string& requested) {
  s.loaded = true;
  s.file = Json::object();
  s.path = requested.empty() ? AppInfo::DataPath() + "/settings.json" : requested;
  TextFile f = TextFile::Read(s.path, kMaxSettingsBytes);
  if (f.status == TextFile::Missing) return;
  if (f.status != TextFile::Ok) {
    Log::Error("settings file ", f.error, "; using defaults");
    return;
  }
  std::optional<Json> j = JsonParse(f.text, s.path);
  if (!j) {
    Log::Error("settings file ", s.path, " is ignored; using defaults");
    return;
  }
  if (!j->is_object()) {
    Log::Error("settings file ", s.path, " must hold an object; using defaults");
    return;
  }
  s.file = std::move(*j);
}

// Call with the mutex held. It is not recursive, so nothing reached from here may call back into
// the public Settings functions.
State& Loaded() {
  State& s = S();
  if (!s.loaded) LoadLocked(s, "");
  return s;
}

void WrongType(const std::string& key, const char* wanted, const std::string& found) {
  Log::Error("setting \"", key, "\" should be ", wanted, " but is ", found, "; using its default");
}

}  // namespace

void Settings::Load(const std::string& path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  LoadLocked(S(), path);
}

void Settings::ApplyOverrides(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::lock_guard<std::mutex> lock(S().mutex);
  for (const auto& [k, v] : pairs) S().overrides[k] = v;
}

bool Settings::ApplyOverride(const std::string& keyEqualsValue) {
  // Splits at the first '=': "a=b=c" sets a to "b=c", "a=" sets it to an empty string, and "=b" is
  // refused.
  size_t eq = keyEqualsValue.find('=');
  if (eq == std::string::npos || eq == 0) {
    Log::Error("setting override \"", keyEqualsValue, "\" is not of the form key=value");
    return false;
  }
  // ApplyOverrides takes the lock itself, so it must not be held here.
  ApplyOverrides({{keyEqualsValue.substr(0, eq), keyEqualsValue.substr(eq + 1)}});
  return true;
}

bool Settings::Has(const std::string& key) {
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = Loaded();
  // A JSON null counts as present here, although GetString answers its default for one.
  return s.overrides.count(key) || s.file.contains(key);
}

std::string Settings::GetString(const std::string& key, const std::string& defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = Loaded();
  if (auto o = s.overrides.find(key); o != s.overrides.end()) return o->second;
  auto it = s.file.find(key);
  if (it == s.file.end() || it->is_null()) return defaultValue;
  if (!it->is_string()) {
    WrongType(key, "a string", it->dump());
    return defaultValue;
  }
  return it->get<std::string>();
}

int Settings::GetInt(const std::string& key, int defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = Loaded();
  if (auto o = s.overrides.find(key); o != s.overrides.end()) {
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good value.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(o->second.c_str(), &end, 10);
    // "12x" stops at the x, so `*end` is not the terminator. An empty string would pass that test,
    // hence its own check. The int range is compared separately because long may be 64 bits wide.
    if (o->second.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
      WrongType(key, "an integer", "\"" + o->second + "\"");
      return defaultValue;
    }
    return static_cast<int>(v);
  }
  int v = defaultValue;
  JsonRead(s.file, key.c_str(), v, "settings " + s.path);
  return v;
}

float Settings::GetFloat(const std::string& key, float defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = Loaded();
  if (auto o = s.overrides.find(key); o != s.overrides.end()) {
    char* end = nullptr;
    float v = std::strtof(o->second.c_str(), &end);
    if (o->second.empty() || *end != '\0') {
      WrongType(key, "a number", "\"" + o->second + "\"");
      return defaultValue;
    }
    return v;
  }
  float v = defaultValue;
  JsonRead(s.file, key.c_str(), v, "settings " + s.path);
  return v;
}

bool Settings::GetBool(const std::string& key, bool defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = Loaded();
  if (auto o = s.overrides.find(key); o != s.overrides.end()) {
    const std::string& t = o->second;
    // The match is exact and case-sensitive: "True" is reported as a wrong type and gives the
    // default.
    if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
    if (t == "0" || t == "false" || t == "no" || t == "off") return false;
    WrongType(key, "true or false", "\"" + t + "\"");
    return defaultValue;
  }
  bool v = defaultValue;
  JsonRead(s.file, key.c_str(), v, "settings " + s.path);
  return v;
}

void Settings::Reset() {
  std::lock_guard<std::mutex> lock(S().mutex);
  // The next lookup loads again, from settings.json under the data path, as a path once given to
  // Load is forgotten too.
  S().loaded = false;
  S().file = Json::object();
  S().overrides.clear();
  S().path.clear();
}

}  // namespace ib
