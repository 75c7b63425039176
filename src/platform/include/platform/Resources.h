#pragma once
// Loading of authored resources by path: bytes from the asset source (the
// bundles, or the source tree while developing), typed resources through
// loaders registered by the parts that define the types, cached per path.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace ib {

/// Plain text or bytes loaded as a resource (hint records, tables).
struct TextAsset {
  std::string path;
  std::string text;  // raw bytes as stored
};

class Resources {
 public:
  using ByteSource = std::function<std::optional<std::string>(const std::string& path)>;
  using AnyLoader = std::function<std::shared_ptr<void>(const std::string& path, const std::string& bytes)>;

  /// Where bytes come from. Default: files under the folder set by SetRoot.
  static void SetByteSource(ByteSource source);
  /// The source set by SetByteSource (empty for the default).
  static const ByteSource& byteSource();
  /// The source folder used by the default byte source (the game's assets/).
  static void SetRoot(const std::string& folder);
  static const std::string& root();
  /// Raw bytes of a path with its extension; nothing when missing.
  static std::optional<std::string> ReadBytes(const std::string& path);

  /// Loads a T by path, with or without extension (the loader's extensions
  /// are tried in order). Cached: the same path gives the same object. A
  /// missing or broken resource logs an error and gives null.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::static_pointer_cast<T>(LoadAny(std::type_index(typeid(T)), path));
  }
  /// Registers how to build a T from bytes; `extensions` like {".prefab"}.
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions,
                             std::function<std::shared_ptr<T>(const std::string& path, const std::string& bytes)> fn) {
    RegisterAny(std::type_index(typeid(T)), std::move(extensions),
                [fn](const std::string& p, const std::string& b) { return std::shared_ptr<void>(fn(p, b)); });
  }
  /// Puts an object in the cache under a path (resources made in code).
  template <class T>
  static void Add(const std::string& path, std::shared_ptr<T> obj) {
    AddAny(std::type_index(typeid(T)), path, std::move(obj));
  }
  static void ClearCache();

  static std::shared_ptr<void> LoadAny(std::type_index type, const std::string& path);
  static void RegisterAny(std::type_index type, std::vector<std::string> extensions, AnyLoader fn);
  static void AddAny(std::type_index type, const std::string& path, std::shared_ptr<void> obj);
};

}  // namespace ib
