#pragma once
// Authored JSON files (prefabs, controllers, timelines, clips, materials,
// meshes, physics materials): one way to open them, one way to name the place of an error
// ("file: place: what", the place being the object path and the field), and
// one way to register their loaders.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {

class FileReader {
 public:
  explicit FileReader(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }
  /// The first failure; empty while none.
  const std::string& error() const { return error_; }

  /// Records "file: where: what" ("file: what" for the file as a whole) and gives false.
  bool Fail(const std::string& where, const std::string& what);
  /// `inner` inside `outer`: "layer 'Base' state 'run'".
  static std::string Within(const std::string& outer, const std::string& inner);
  /// The file name without folder and extension: the name a resource goes by.
  static std::string Stem(const std::string& path);

  // One field of the object `o` at `where`. An absent key leaves `out` as it
  // was (a required one fails with "missing 'key'"); a value of the wrong kind
  // fails naming the field.
  bool Bool(const Json& o, const char* key, bool& out, const std::string& where);
  bool String(const Json& o, const char* key, std::string& out, const std::string& where, bool required = false);
  /// A finite number.
  bool Number(const Json& o, const char* key, float& out, const std::string& where);
  /// A finite number >= 0 (times, lengths, durations).
  bool NonNegative(const Json& o, const char* key, double& out, const std::string& where, bool required = false);
  bool NonNegative(const Json& o, const char* key, float& out, const std::string& where, bool required = false);
  /// The string at `key` as one of `names` ({"step", Step}, ...); another
  /// value fails naming the field, the choices and what was found.
  template <class E, size_t N>
  bool Name(const Json& o, const char* key, E& out, const std::pair<const char*, E> (&names)[N],
            const std::string& where, bool required = false) {
    auto it = o.find(key);
    if (it == o.end()) return !required || Fail(where, std::string("missing '") + key + "'");
    std::vector<const char*> choices;
    for (auto& [name, value] : names) {
      if (it->is_string() && it->template get_ref<const std::string&>() == name) return out = value, true;
      choices.push_back(name);
    }
    return FailName(where, key, choices, *it);
  }

 private:
  bool FailName(const std::string& where, const char* key, const std::vector<const char*>& choices, const Json& got);
  std::string file_;
  std::string error_;
};

/// Parses `text` as a JSON object and hands it to `read(FileReader&, const Json&)`,
/// which gives the object or null after a Fail. Text that is no JSON, a top
/// level that is no object (`kind` names what it should be: "a timeline"), and
/// a value of the wrong kind met deep inside give null with `error` set.
template <class T, class Read>
std::shared_ptr<T> ReadJsonFile(const std::string& text, const std::string& path, const char* kind, std::string& error,
                                Read&& read) {
  FileReader r(path);
  std::shared_ptr<T> out;
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    r.Fail("", "not valid JSON");
  } else if (!j.is_object()) {
    r.Fail("", std::string(kind) + " must be a JSON object");
  } else {
    try {
      out = read(r, static_cast<const Json&>(j));
    } catch (const Json::exception& e) {
      out = nullptr;
      r.Fail("", e.what());
    }
  }
  if (!out) error = r.error().empty() ? path + ": unreadable" : r.error();
  return out;
}

/// Makes `parse(text, path, error)` (T::Parse unless given) the loader of
/// `extensions`; a broken file is logged as "<what> not loaded: <error>".
template <class T, class Parse>
void RegisterFileLoader(std::vector<std::string> extensions, const char* what, Parse parse) {
  Resources::RegisterLoader<T>(std::move(extensions), [what, parse](const std::string& path, const std::string& bytes) {
    std::string err;
    std::shared_ptr<T> obj = parse(bytes, path, err);
    if (!obj) Log::Error(what, " not loaded: ", err);
    return obj;
  });
}
template <class T>
void RegisterFileLoader(std::vector<std::string> extensions, const char* what) {
  RegisterFileLoader<T>(std::move(extensions), what, &T::Parse);
}

}  // namespace ib
