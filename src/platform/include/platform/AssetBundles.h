#pragma once
// Asset bundles: the ZIP files in the streaming-assets folder that hold the
// game's levels and other authored resources, and the byte provider that
// resource loading by path plugs into.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PackageNames.h"

namespace ib {

class ZipReader;

/// Every bundle, the resource paths it holds and the bundles it depends on,
/// as the packer wrote them into the manifest bundle.
struct BundleManifest {
  struct Bundle {
    std::vector<std::string> dependencies;
    std::vector<std::string> assets;  ///< resource paths, relative to the assets folder
  };
  std::map<std::string, Bundle> bundles;

  /// Reads the manifest's JSON; nullopt (logged with `where`) when malformed.
  static std::optional<BundleManifest> Parse(std::string_view json, const std::string& where);
  const Bundle* Find(const std::string& name) const;
  /// `name` after everything it depends on, each bundle once, dependencies
  /// of dependencies first. A dependency cycle is cut where it closes.
  std::vector<std::string> LoadOrder(const std::string& name) const;
};

/// One asynchronous asset load. It finishes on a later frame, never inside
/// the call that started it; shared by the caller and the manager.
class AssetRequest {
 public:
  bool IsDone() const { return done_; }
  /// 0 at the start, 1 when done.
  float Progress() const { return progress_; }
  /// The asset's bytes once done; nullopt when it could not be loaded.
  const std::optional<std::string>& Bytes() const { return bytes_; }
  const std::string& BundleName() const { return bundle_; }
  /// The name asked for: a resource path, a path without extension or an
  /// asset name (file name up to its first "."). A name that several assets
  /// of the bundle share means the template (".prefab") among them.
  const std::string& AssetName() const { return asset_; }
  /// Runs `fn` on the frame loop when the request finishes (at once when it
  /// already has). Several may be added.
  void OnComplete(std::function<void(const AssetRequest&)> fn);

 private:
  friend class AssetBundleManager;
  std::string bundle_, asset_;
  std::vector<std::string> plan_;  // bundles to load, dependencies first
  size_t step_ = 0;
  bool done_ = false;
  float progress_ = 0;
  std::optional<std::string> bytes_;
  std::vector<std::function<void(const AssetRequest&)>> callbacks_;
};

/// Loads bundles from one streaming-assets folder with their dependencies,
/// counting references, and reads assets from them now or over frames.
/// Every failure (missing or damaged bundle, missing asset) is a logged
/// error and gives "nothing". Main thread only.
class AssetBundleManager {
 public:
  explicit AssetBundleManager(std::string folder);
  ~AssetBundleManager();
  AssetBundleManager(const AssetBundleManager&) = delete;
  AssetBundleManager& operator=(const AssetBundleManager&) = delete;

  /// The game's manager over AppInfo::StreamingAssetsPath(), made on first use.
  static AssetBundleManager& Main();
  /// Drops the main manager and the package reader so that the next use
  /// starts over (tests; after the folders were set anew).
  static void ResetMain();

  /// Start-up: reads the manifest, then loads the shader and resource
  /// bundles (one reference each). Does nothing once done. False when the
  /// manifest cannot be read.
  bool Initialize();
  /// True when the manifest was read (Initialize or any load reads it).
  bool HasManifest();
  const BundleManifest& Manifest();
  const std::string& Folder() const { return folder_; }

  /// Loads `bundle` and what it depends on now; one more reference on each.
  bool LoadBundle(const std::string& bundle);
  /// Gives back one reference on `bundle` and its dependencies; a bundle
  /// whose count reaches 0 is closed.
  void UnloadBundle(const std::string& bundle);
  /// Closes every bundle (references are dropped too).
  void UnloadAll();
  int ReferenceCount(const std::string& bundle) const;
  /// Open bundles, in the order they were opened.
  std::vector<std::string> LoadedBundles() const;

  /// An asset's bytes now. A bundle that is not loaded yet is loaded and
  /// keeps that reference.
  std::optional<std::string> LoadAsset(const std::string& bundle, const std::string& asset);
  /// Starts loading an asset over the next frames: one bundle of its load
  /// order a frame, then the asset; the bundles keep one reference each.
  /// nullptr (logged) when the manifest has no such bundle.
  std::shared_ptr<AssetRequest> LoadAssetAsync(const std::string& bundle, const std::string& asset);

  /// The bundle whose assets include `path` (or `path` plus an extension);
  /// "" when none.
  std::string BundleOf(const std::string& path);
  /// The bytes of the resource at `path` from whichever bundle holds it;
  /// nullopt when none does. `logMissing` false makes a miss silent.
  std::optional<std::string> ReadResource(const std::string& path, bool logMissing = true);

 private:
  struct Open {
    std::unique_ptr<ZipReader> zip;
    int refs = 0;
  };
  bool EnsureManifestLocked();   // quiet when there is no manifest at all
  bool RequireManifestLocked();  // logs that absence too
  bool AcquireLocked(const std::string& bundle);
  bool LoadBundleLocked(const std::string& bundle);
  std::optional<std::string> ReadLocked(const std::string& bundle, const std::string& asset);
  std::string ResolveLocked(const std::string& bundle, const std::string& asset);
  void Poll();

  std::string folder_;
  mutable std::mutex mutex_;
  bool manifestTried_ = false;
  bool manifestMissing_ = false;
  bool initialized_ = false;
  std::optional<BundleManifest> manifest_;
  std::map<std::string, Open> open_;
  std::vector<std::string> openOrder_;
  std::vector<std::shared_ptr<AssetRequest>> pending_;
  int poller_ = 0;
};

/// The byte provider for loading resources by path ("Prompt/level3",
/// "levels/chapter1/level3.prefab", "tables/mission/ballmission.tab"): the
/// built bundles, then the application package; when no bundles were built,
/// the source assets folder (AppInfo::SourceAssetsPath()). A path without
/// extension finds the file with that name and any extension. Nullopt and a
/// logged error when nothing holds it.
std::optional<std::string> ReadAsset(const std::string& path);
/// ReadAsset without the error for a miss, for sources that are probed
/// (Resources tries several extensions): Resources::SetByteSource(FindAsset).
std::optional<std::string> FindAsset(const std::string& path);

/// The file name of `path` up to its first "." ("a/level 2.prefab" gives "level 2").
std::string AssetNameOf(std::string_view path);

}  // namespace ib
