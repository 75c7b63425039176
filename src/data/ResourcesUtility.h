#pragma once
// Loading authored resources: level resources from the asset bundles over
// frames, text tables from the application package, and the path forms and
// resource types that decide where a resource lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/Coroutine.h"

namespace ib {

class Component;

/// Kinds of resource files, by extension.
enum class ResourceType : int32_t {
  unknow = 0,
  first = 1,
  script = 1,
  scene = 2,
  prefab = 3,
  controller = 4,
  fbx = 5,
  audio = 6,
  material = 7,
  physicMaterial = 8,
  anim = 9,
  mask = 10,
  shader = 11,
  font = 12,
  mp4 = 13,
  texture = 14,
  bytes = 15,
  asset = 16,
  shadervariants = 17,
  speedTree = 18,
  terrainLayer = 19,
  flare = 20,
  sbsar = 21,
  playable = 22,
  table = 23,
};

/// What kind of object a resource type loads as.
enum class ResourceKind {
  GameObject,  ///< a scene-object template (ib::Prefab)
  AnimatorController,
  AudioClip,
  Material,
  PhysicsMaterial2D,
  Shader,
  Font,
  ShaderVariantCollection,
  Object,  ///< anything else (by default an ib::TextAsset of the raw bytes)
};

/// An object made by an asynchronous load, with where it came from.
struct LoadedAsset {
  std::string path;  ///< the resource path asked for
  ResourceType type = ResourceType::unknow;
  std::shared_ptr<void> object;
  std::type_index objectType = typeid(void);
  /// The object as a T; null when it is of another type.
  template <class T>
  std::shared_ptr<T> As() const {
    return objectType == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(object) : nullptr;
  }
};

/// Completion of a load: the loaded object, or null when it failed.
using LoadNotify = std::function<void(std::shared_ptr<const LoadedAsset>)>;

class ResourcesUtility {
 public:
  ResourcesUtility() = delete;

  /// The application's data path with "/" separators: the package file.
  static std::string AssetsPath();
  /// AssetsPath() + "/resourcex".
  static std::string ResourcesPath();
  /// The streaming-assets folder with "/" separators, "StreamingAssets"
  /// written "streamingassets".
  static std::string AssetBundlePath();
  /// AssetsPath() without its last component.
  static std::string ProjectPath();
  static std::string NativePath() { return AssetBundlePath() + "/"; }

  /// Loads `resource` over the next frames and calls `notify` with it on the
  /// frame loop; returns at once. A failure is logged ("加载的资源失败
  /// resource:...") and `notify` is not called.
  static void Load(const std::string& resource, LoadNotify notify);
  /// The sequence behind Load: finds the bundle and asset name, loads, and
  /// calls `notify` (with null when the asset could not be made).
  static Coroutine LoadAsset(std::string assetName, LoadNotify notify);
  /// Where Load runs its sequences (the game controller): loads end with it.
  /// Without one, a hidden scene object of the current engine runs them.
  static void SetCoroutineHost(Component* host);

  /// Bytes of a text resource from the application package; nullopt when it
  /// has none (a failing read is logged).
  static std::optional<std::string> GetResourceData(const std::string& resource);
  /// GetResourceData decoded to UTF-8; "" without bytes.
  static std::string GetResourceText(const std::string& resource);

  /// By the path's extension (any case); unknow without a known one.
  static ResourceType GetResourceTypeByPath(std::string_view path);
  static ResourceKind TypeOfResource(ResourceType type);
  static ResourceKind TypeOfResource(std::string_view path) { return TypeOfResource(GetResourceTypeByPath(path)); }
  /// "\" and "/" become "_", blanks are removed: "tables/ball mission.tab"
  /// gives "tables_ballmission.tab".
  static std::string GetUniquePath(std::string_view path);
  static std::string ProjectPathToFullPath(std::string_view path);
  /// The formatted path without a leading "Assets/resourcex" and the
  /// character after it; other paths unchanged.
  static std::string ProjectPathToResourcesPath(std::string_view path);
  static std::string GetUniquePathByProjectPath(std::string_view path) {
    return GetUniquePath(ProjectPathToResourcesPath(path));
  }

  /// How loads of `kind` turn bytes into an object of type T (null: the
  /// bytes are broken, and the builder has logged why).
  template <class T>
  static void RegisterBuilder(ResourceKind kind,
                              std::function<std::shared_ptr<T>(const std::string& path, const std::string& bytes)> fn) {
    RegisterBuilderAny(kind, std::type_index(typeid(T)),
                       [fn](const std::string& p, const std::string& b) { return std::shared_ptr<void>(fn(p, b)); });
  }

 private:
  using AnyBuilder = std::function<std::shared_ptr<void>(const std::string&, const std::string&)>;
  static void RegisterBuilderAny(ResourceKind kind, std::type_index type, AnyBuilder fn);
  static std::shared_ptr<const LoadedAsset> Build(const std::string& path, const std::optional<std::string>& bytes);
};

}  // namespace ib
