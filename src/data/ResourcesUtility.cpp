/*
 * Turns resource paths into typed, loaded objects. A path's extension picks a ResourceType, which
 * picks a ResourceKind, and Build uses that kind to find a registered builder, falling back to a
 * Prefab or a TextAsset. Load wraps the caller's callback and runs LoadAsset as a coroutine on a
 * host component; LoadAsset fetches the bytes from plain files or bundles and hands them to Build.
 * Builders and host are shared by all loads, so a builder must be registered before the first load
 * that needs it. Text resources take a separate, synchronous route from the package.
 */
#include "data/ResourcesUtility.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "data/Utility.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Package.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/TextDecode.h"

namespace ib {
namespace {

const std::map<std::string, ResourceType, std::less<>>& ExtensionTable() {
  using T = ResourceType;
  static const std::map<std::string, ResourceType, std::less<>> kTable = [] {
    std::map<std::string, ResourceType, std::less<>> m;
    auto add = [&m](std::initializer_list<const char*> exts, T type) {
      // emplace keeps the first entry, so an extension listed twice would stay with its earlier
      // type. Keys need the dot and lower case, because GetResourceTypeByPath looks them up in
      // that form.
      for (const char* e : exts) m.emplace(e, type);
    };
    add({".scene"}, T::scene);
    add({".prefab"}, T::prefab);
    add({".mat"}, T::material);
    add({".shader", ".cginc"}, T::shader);
    add({".shadervariants"}, T::shadervariants);
    add({".spm"}, T::speedTree);
    add({".terrainlayer"}, T::terrainLayer);
    add({".fbx", ".obj"}, T::fbx);
    add({".otf", ".ttf", ".fontsettings"}, T::font);
    add({".jpg", ".jpeg", ".tga", ".bmp", ".png", ".psd", ".tiff", ".iff", ".gif", ".pict", ".exr", ".cubemap", ".tif",
         ".guiskin", ".tsv"},
        T::texture);
    add({".controller"}, T::controller);
    add({".aif", ".wav", ".mp3", ".and", ".ogg"}, T::audio);
    add({".cpp", ".h", ".hpp", ".so"}, T::script);
    add({".mp4"}, T::mp4);
    add({".bytes"}, T::bytes);
    add({".asset"}, T::asset);
    add({".physicmaterial"}, T::physicMaterial);
    add({".anim"}, T::anim);
    add({".mask"}, T::mask);
    add({".flare"}, T::flare);
    add({".sbsar"}, T::sbsar);
    add({".playable"}, T::playable);
    add({".tab"}, T::table);
    return m;
  }();
  return kTable;
}

struct Builder {
  // std::type_index has no default constructor; this initialiser is what lets Builders()[kind]
  // create a new entry.
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<void>(const std::string&, const std::string&)> fn;
};

std::map<ResourceKind, Builder>& Builders() {
  static std::map<ResourceKind, Builder> builders;
  return builders;
}

// Runs the load sequences when the game has not named a host.
class LoadRunner : public Component {};

Ref<Component>& HostSlot() {
  static Ref<Component> host;
  return host;
}

// Picks the component that runs load coroutines: the named host while its object is active, else a
// fallback created on first need. An inactive host is passed over but not forgotten, so later
// loads return to it once it is active again. Null means that no engine is running to create the
// fallback in.
Component* Host() {
  if (Component* h = HostSlot().get(); h && h->gameObject()->activeInHierarchy()) return h;
  static Ref<Component> fallback;
  if (Component* f = fallback.get()) return f;
  if (!Engine::Current()) return nullptr;
  fallback = GameObject::Create("ResourcesUtility")->AddComponent<LoadRunner>();
  return fallback.get();
}

}  // namespace

std::string ResourcesUtility::AssetsPath() { return Utility::FormatPath(AppInfo::PackagePath()); }

std::string ResourcesUtility::ResourcesPath() { return AssetsPath() + "/resourcex"; }

// Bundles lie under Utility::AssetsPath(), not this class's AssetsPath(), which is the package
// path; dropping the qualifier would change the folder.
std::string ResourcesUtility::AssetBundlePath() { return Utility::AssetsPath(); }

// Strips the last path segment: "/game/Assets" gives "/game". A path without a slash comes back
// whole.
std::string ResourcesUtility::ProjectPath() {
  std::string assets = AssetsPath();
  size_t slash = assets.rfind('/');
  return slash == std::string::npos ? assets : assets.substr(0, slash);
}

ResourceType ResourcesUtility::GetResourceTypeByPath(std::string_view path) {
  // The last dot of the whole path counts: "ui/Main.PNG" gives ".png" and texture, while
  // "v1.2/readme" gives ".2/readme", which is not in the table and so unknow.
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return ResourceType::unknow;
  std::string ext(path.substr(dot));
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // non-ASCII path bytes can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = ExtensionTable().find(ext);
  return it == ExtensionTable().end() ? ResourceType::unknow : it->second;
}

ResourceKind ResourcesUtility::TypeOfResource(ResourceType type) {
  switch (type) {
    case ResourceType::prefab:
    case ResourceType::fbx:
      return ResourceKind::GameObject;
    case ResourceType::controller:
      return ResourceKind::AnimatorController;
    case ResourceType::audio:
      return ResourceKind::AudioClip;
    case ResourceType::material:
      return ResourceKind::Material;
    case ResourceType::physicMaterial:
      return ResourceKind::PhysicsMaterial2D;
    case ResourceType::shader:
      return ResourceKind::Shader;
    case ResourceType::font:
      return ResourceKind::Font;
    case ResourceType::shadervariants:
      return ResourceKind::ShaderVariantCollection;
    // Types without a case, such as texture, mp4 and bytes, share Object, so one builder
    // registered for Object receives them all.
    default:
      return ResourceKind::Object;
  }
}

std::string ResourcesUtility::GetUniquePath(std::string_view path) { return PackageUniquePath(path); }

std::string ResourcesUtility::ProjectPathToFullPath(std::string_view path) {
  return ProjectPath() + "/" + Utility::FormatPath(path);
}

std::string ResourcesUtility::ProjectPathToResourcesPath(std::string_view path) {
  std::string p = Utility::FormatPath(path);
  constexpr std::string_view kPrefix = "Assets/resourcex";
  // The prefix has 16 characters, so substr(17) also skips the slash: "Assets/resourcex/ui/a.mat"
  // becomes "ui/a.mat". The bare folder gives an empty string.
  if (p.compare(0, kPrefix.size(), kPrefix) == 0) return p.size() > kPrefix.size() ? p.substr(kPrefix.size() + 1) : "";
  return p;
}

// ---- Text resources from the package -------------------------------------

std::optional<std::string> ResourcesUtility::GetResourceData(const std::string& resource) {
  AppPackage::Entry e = AppPackage::ReadResource(resource);
  switch (e.status) {
    case AppPackage::Status::Ok:
      return std::move(e.bytes);
    // A missing resource is returned silently; only a failed read is logged, though both give
    // nullopt.
    case AppPackage::Status::Missing:
      return std::nullopt;
    case AppPackage::Status::Failed:
      break;
  }
  Log::Error("error!!!!!!!!!GetResourceData the resource is ", GetUniquePath(resource), e.error.empty() ? "" : " (",
             e.error, e.error.empty() ? "" : ")");
  return std::nullopt;
}

std::string ResourcesUtility::GetResourceText(const std::string& resource) {
  std::optional<std::string> bytes = GetResourceData(resource);
  // Missing, unreadable and empty resources all give "" here; GetResourceData tells an empty one
  // apart.
  if (!bytes) return "";
  std::string text = DecodeText(*bytes);
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first word of the text.
  // rfind with position 0 tests only the start.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

// ---- Asynchronous loads ------------------------------------------------------

void ResourcesUtility::RegisterBuilderAny(ResourceKind kind, std::type_index type, AnyBuilder fn) {
  // A second registration for the same kind replaces the first. Build calls fn without testing it,
  // so it must not be empty.
  Builders()[kind] = Builder{type, std::move(fn)};
}

std::shared_ptr<const LoadedAsset> ResourcesUtility::Build(const std::string& path,
                                                           const std::optional<std::string>& bytes) {
  if (!bytes) return nullptr;
  auto asset = std::make_shared<LoadedAsset>();
  asset->path = path;
  asset->type = GetResourceTypeByPath(path);
  ResourceKind kind = TypeOfResource(asset->type);
  // Registered builders come first, so one for GameObject takes the place of Prefab::Parse.
  // objectType records what the untyped object pointer really holds and must be set together with
  // it.
  if (auto it = Builders().find(kind); it != Builders().end()) {
    asset->object = it->second.fn(path, *bytes);
    asset->objectType = it->second.type;
  } else if (kind == ResourceKind::GameObject) {
    std::string error;
    asset->object = Prefab::Parse(*bytes, path, error);
    asset->objectType = typeid(Prefab);
    if (!asset->object) Log::Error(error);
  } else {
    asset->object = std::make_shared<TextAsset>(TextAsset{path, *bytes});
    asset->objectType = typeid(TextAsset);
  }
  // A returned asset always has an object; a builder or parser that yields null makes the whole
  // result null.
  if (!asset->object) return nullptr;
  return asset;
}

// Applies from the next Load; coroutines already started stay on the component that began them.
void ResourcesUtility::SetCoroutineHost(Component* host) { HostSlot() = host; }

// On failure the caller's notify is not called, only an error is logged, so nothing that must
// happen either way may depend on it.
void ResourcesUtility::Load(const std::string& resource, LoadNotify notify) {
  LoadNotify wrapper = [resource, notify = std::move(notify)](std::shared_ptr<const LoadedAsset> obj) {
    if (!obj) {
      Log::Error("加载的资源失败 resource:", resource);
      return;
    }
    if (notify) notify(std::move(obj));
  };
  Component* host = Host();
  if (!host) {
    Log::Error("ResourcesUtility.Load: no running engine to load ", resource, " on");
    return;
  }
  host->StartCoroutine(LoadAsset(resource, std::move(wrapper)));
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first co_await.
Coroutine ResourcesUtility::LoadAsset(std::string assetName, LoadNotify notify) {
  const std::string path = Utility::FormatPath(assetName);
  const std::string bundle = Utility::GetAssetBuildName(path);
  // Used only in log messages; lookups go by path.
  const std::string name = Utility::GetAssetName(path);
  AssetBundleManager& bundles = AssetBundleManager::Main();

  if (!bundles.HasManifest()) {
    // Nothing was packed (a run from the source tree): the files are read as
    // they are, still on a later frame as a bundle load would finish.
    co_await NextFrame();
    std::shared_ptr<const LoadedAsset> asset = Build(path, Resources::ReadBytes(path));
    if (!asset) Log::Error("LoadAsset request.asset Object == null, assetBundleName:", bundle, " assetName:", name);
    if (notify) notify(std::move(asset));
    co_return;
  }
  // Shaders load without a co_await, so notify runs in the coroutine's first step rather than on a
  // later frame.
  if (bundle == Utility::ShaderBundleName) {
    std::shared_ptr<const LoadedAsset> asset = Build(path, bundles.LoadAsset(bundle, path));
    if (notify) notify(std::move(asset));
    co_return;
  }
  // Asked for by its whole path: asset names repeat across chapters
  // (every chapter has a "level0"), paths do not.
  std::shared_ptr<AssetRequest> request = bundles.LoadAssetAsync(bundle, path);
  if (!request) {
    Log::Error("LoadAsset request is null, assetBundleName:", bundle, " assetName:", name);
    co_return;
  }
  // A frame loop rather than WaitUntil with a capturing lambda: GCC 12
  // destroys such a temporary of a co_await expression twice, which would
  // release `request` under our feet.
  while (!request->IsDone()) co_await NextFrame();
  // Bytes are read only once IsDone is true. A request that is already done skips the loop, and
  // notify then runs without waiting a frame.
  std::shared_ptr<const LoadedAsset> asset = Build(path, request->Bytes());
  if (!asset) Log::Error("LoadAsset request.asset Object == null, assetBundleName:", bundle, " assetName:", name);
  if (notify) notify(std::move(asset));
}

}  // namespace ib
