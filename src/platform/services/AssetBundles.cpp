/*
 * Opens asset bundles, which are zip archives in one folder, and reads entries out of them. A
 * manifest, read at most once per manager, gives each bundle's dependencies and contents. Loading
 * a bundle takes a reference on it and on everything it depends on; unloading gives one back on
 * each, and an archive closes at zero. Direct loads do all of this in one call, while an
 * asynchronous request is carried forward by a main-thread poller, one archive per poll. One mutex
 * guards the shared state, and methods ending in Locked expect the caller to hold it.
 */
#include "platform/AssetBundles.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "ZipReader.h"
#include "platform/AppInfo.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Package.h"

namespace ib {
namespace {

// Only the last extension goes, and a dot in a folder name is left alone: "ui/a.b.json" becomes
// "ui/a.b", while "v1.2/level" stays as it is.
std::string StripExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Finds what `asset` names among `paths`: the exact path, else a path with
// an extension added, else an asset name. Sorted input makes the pick stable.
std::string Resolve(const std::vector<std::string>& paths, const std::string& asset, const std::string& where) {
  if (std::find(paths.begin(), paths.end(), asset) != paths.end()) return asset;
  // The first pass compares whole paths without extension, the second bare names, and the second
  // runs only if the first found nothing. "ui/menu.prefab" is found by "ui/menu" in the first and
  // by "menu" in the second.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<const std::string*> hits;
    for (const std::string& p : paths)
      if ((pass == 0 ? StripExtension(p) : AssetNameOf(p)) == asset) hits.push_back(&p);
    if (hits.empty()) continue;
    // A level and its hint record share a name; a load by name means the level.
    if (hits.size() > 1) {
      // Narrowing happens only if some hit is a .prefab. Several of them still lead to the warning
      // below and to the first one in order.
      std::vector<const std::string*> templates;
      for (const std::string* h : hits)
        if (h->ends_with(".prefab")) templates.push_back(h);
      if (!templates.empty()) hits = templates;
    }
    if (hits.size() > 1)
      Log::Warning(where, ": \"", asset, "\" could be ", *hits[0], " or ", *hits[1], "; taking the first");
    return *hits[0];
  }
  return "";
}

}  // namespace

// The name is cut at the first dot, unlike in StripExtension: "ui/level.hint.json" gives "level",
// not "ui/level.hint". Both kinds of slash end a folder.
std::string AssetNameOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(file.substr(0, file.find('.')));
}

// ---- Manifest ---------------------------------------------------------------

std::optional<BundleManifest> BundleManifest::Parse(std::string_view json, const std::string& where) {
  std::optional<Json> j = JsonParse(json, where);
  if (!j) return std::nullopt;
  auto bundles = j->find("bundles");
  if (!j->is_object() || bundles == j->end() || !bundles->is_object()) {
    Log::Error(where, ": the manifest has no \"bundles\" object");
    return std::nullopt;
  }
  BundleManifest m;
  for (auto it = bundles->begin(); it != bundles->end(); ++it) {
    Bundle b;
    std::string at = where + ":" + it.key();
    JsonRead(it.value(), "dependencies", b.dependencies, at);
    JsonRead(it.value(), "assets", b.assets, at);
    // The order has to be kept: BundleOf does a binary search in this list, and Resolve takes the
    // first hit.
    std::sort(b.assets.begin(), b.assets.end());
    m.bundles[it.key()] = std::move(b);
  }
  return m;
}

// The pointer leads into the map, so it is good only as long as the manifest lives and its entry
// stays.
const BundleManifest::Bundle* BundleManifest::Find(const std::string& name) const {
  auto it = bundles.find(name);
  return it == bundles.end() ? nullptr : &it->second;
}

// Dependencies come before whatever needs them, each name once, and the requested bundle is last.
// If A needs B and C, and B needs C, the order is C, B, A.
std::vector<std::string> BundleManifest::LoadOrder(const std::string& name) const {
  std::vector<std::string> order;
  std::set<std::string> seen;
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    // Marking the name before going down ends the recursion when bundles depend on each other in a
    // circle.
    if (!seen.insert(n).second) return;
    if (const Bundle* b = Find(n))
      for (const std::string& d : b->dependencies) visit(d);
    // A dependency the manifest does not list is still put in the order, so the attempt to open it
    // can report a failure.
    order.push_back(n);
  };
  visit(name);
  return order;
}

// ---- Requests ---------------------------------------------------------------

void AssetRequest::OnComplete(std::function<void(const AssetRequest&)> fn) {
  // On a finished request the callback runs right here, before OnComplete returns; otherwise Poll
  // calls it later on.
  if (done_)
    fn(*this);
  else
    callbacks_.push_back(std::move(fn));
}

// ---- Manager ----------------------------------------------------------------

AssetBundleManager::AssetBundleManager(std::string folder) : folder_(std::move(folder)) {}

AssetBundleManager::~AssetBundleManager() {
  // The poller captures this manager's raw pointer, so it must be gone before the object is.
  if (poller_) MainThread::RemovePoller(poller_);
  // Callers may hold these requests longer than the manager lives. They are marked done so that
  // nobody waits forever, but their callbacks are not run.
  for (auto& r : pending_) {
    r->done_ = true;
    r->progress_ = 1;
  }
}

namespace {
std::unique_ptr<AssetBundleManager>& MainSlot() {
  static std::unique_ptr<AssetBundleManager> m;
  return m;
}
}  // namespace

// The folder is fixed when the manager is first made; a later change of the streaming path takes
// effect only after ResetMain.
AssetBundleManager& AssetBundleManager::Main() {
  auto& m = MainSlot();
  if (!m) m = std::make_unique<AssetBundleManager>(AppInfo::StreamingAssetsPath());
  return *m;
}

// The manager is destroyed here, so references obtained from Main must not be used afterwards.
void AssetBundleManager::ResetMain() {
  MainSlot().reset();
  AppPackage::Close();
}

bool AssetBundleManager::EnsureManifestLocked() {
  if (manifestTried_) return manifest_.has_value();
  // Set before the attempt, so a failure is remembered too: a manifest that appears later is not
  // noticed by this manager.
  manifestTried_ = true;
  std::string path = folder_ + "/" + kManifestBundleName;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    manifestMissing_ = true;
    Log::Info("no asset bundles in ", folder_);
    return false;
  }
  std::string error;
  std::unique_ptr<ZipReader> zip = ZipReader::Open(path, &error);
  if (!zip) {
    Log::Error("cannot open the bundle manifest ", path, ": ", error);
    return false;
  }
  std::optional<std::string> text = zip->Read(kManifestEntryName, &error);
  if (!text) {
    Log::Error("bundle manifest ", path, " has no readable ", kManifestEntryName, error.empty() ? "" : ": ", error);
    return false;
  }
  manifest_ = BundleManifest::Parse(*text, path);
  return manifest_.has_value();
}

// Adds an error only when the file is absent, which EnsureManifestLocked logs as mere information.
// An unreadable manifest has already been logged as an error.
bool AssetBundleManager::RequireManifestLocked() {
  if (EnsureManifestLocked()) return true;
  if (manifestMissing_) Log::Error("no bundle manifest ", kManifestBundleName, " in ", folder_);
  return false;
}

bool AssetBundleManager::HasManifest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return EnsureManifestLocked();
}

const BundleManifest& AssetBundleManager::Manifest() {
  // Static, because the caller gets a reference that has to outlive this call.
  static const BundleManifest kEmpty;
  std::lock_guard<std::mutex> lock(mutex_);
  return EnsureManifestLocked() ? *manifest_ : kEmpty;
}

bool AssetBundleManager::Initialize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (initialized_) return true;
  // Without a manifest nothing is marked, and a later call comes through here again. After a
  // success, further calls take no more references.
  if (!RequireManifestLocked()) return false;
  initialized_ = true;
  LoadBundleLocked(kShaderBundleName);
  LoadBundleLocked(kResourcesBundleName);
  Log::Info("shader bundle load finished!", kShaderBundleName);
  return true;
}

// Handles this one archive and none of its dependencies. A failed open leaves no record, so the
// reference count stays 0.
bool AssetBundleManager::AcquireLocked(const std::string& bundle) {
  auto it = open_.find(bundle);
  if (it != open_.end()) {
    ++it->second.refs;
    return true;
  }
  std::string path = folder_ + "/" + bundle;
  std::string error;
  std::unique_ptr<ZipReader> zip = ZipReader::Open(path, &error);
  if (!zip) {
    Log::Error("cannot load asset bundle ", bundle, " from ", path, ": ", error);
    return false;
  }
  open_[bundle] = Open{std::move(zip), 1};
  openOrder_.push_back(bundle);
  return true;
}

bool AssetBundleManager::LoadBundleLocked(const std::string& bundle) {
  if (!RequireManifestLocked()) return false;
  if (!manifest_->Find(bundle)) {
    Log::Error("asset bundle ", bundle, " is not in the manifest of ", folder_);
    return false;
  }
  bool ok = true;
  // The call stands to the left of && so that the remaining bundles are still tried after one has
  // failed.
  for (const std::string& b : manifest_->LoadOrder(bundle)) ok = AcquireLocked(b) && ok;
  return ok;
}

bool AssetBundleManager::LoadBundle(const std::string& bundle) {
  std::lock_guard<std::mutex> lock(mutex_);
  return LoadBundleLocked(bundle);
}

void AssetBundleManager::UnloadBundle(const std::string& bundle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_.count(bundle)) {
    Log::Warning("asset bundle ", bundle, " is not loaded; nothing to unload");
    return;
  }
  // The same list that loading used, so each reference taken there is given back here.
  std::vector<std::string> order = manifest_ ? manifest_->LoadOrder(bundle) : std::vector<std::string>{bundle};
  for (const std::string& b : order) {
    auto it = open_.find(b);
    // The count drops inside the condition, and the archive closes only at zero. If two loaded
    // bundles share a dependency, its count is 2; unloading one leaves it open at 1.
    if (it == open_.end() || --it->second.refs > 0) continue;
    open_.erase(it);
    openOrder_.erase(std::remove(openOrder_.begin(), openOrder_.end(), b), openOrder_.end());
  }
}

// Reference counts are ignored here. The manifest is kept, and clearing the flag lets Initialize
// load its two bundles again.
void AssetBundleManager::UnloadAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.clear();
  openOrder_.clear();
  initialized_ = false;
}

int AssetBundleManager::ReferenceCount(const std::string& bundle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = open_.find(bundle);
  return it == open_.end() ? 0 : it->second.refs;
}

// Names come in the order the archives were opened, so a dependency opened by a load stands before
// the bundle that needed it.
std::vector<std::string> AssetBundleManager::LoadedBundles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openOrder_;
}

std::string AssetBundleManager::ResolveLocked(const std::string& bundle, const std::string& asset) {
  const BundleManifest::Bundle* b = manifest_ ? manifest_->Find(bundle) : nullptr;
  // The manifest's list is already sorted, so the archive does not have to be asked for its names.
  if (b && !b->assets.empty()) return Resolve(b->assets, asset, bundle);
  // A bundle the manifest lists without contents: ask the archive itself.
  auto it = open_.find(bundle);
  if (it == open_.end()) return "";
  std::vector<std::string> names = it->second.zip->Names();
  std::sort(names.begin(), names.end());
  return Resolve(names, asset, bundle);
}

std::optional<std::string> AssetBundleManager::ReadLocked(const std::string& bundle, const std::string& asset) {
  auto it = open_.find(bundle);
  if (it == open_.end()) return std::nullopt;  // its load failed and said so
  std::string path = ResolveLocked(bundle, asset);
  if (path.empty()) {
    Log::Error("asset ", asset, " is not in bundle ", bundle);
    return std::nullopt;
  }
  std::string error;
  std::optional<std::string> bytes = it->second.zip->Read(path, &error);
  if (!bytes)
    Log::Error("cannot read ", path, " from bundle ", bundle, ": ", error.empty() ? "the entry is missing" : error);
  return bytes;
}

std::optional<std::string> AssetBundleManager::LoadAsset(const std::string& bundle, const std::string& asset) {
  std::lock_guard<std::mutex> lock(mutex_);
  // LoadBundleLocked also fails when just a dependency is missing, so the second look asks whether
  // the bundle itself opened. A bundle that is open already gets no further reference.
  if (!open_.count(bundle) && !LoadBundleLocked(bundle) && !open_.count(bundle)) return std::nullopt;
  return ReadLocked(bundle, asset);
}

// Null means that the request could not start. Later failures still complete the request, with no
// bytes in it.
std::shared_ptr<AssetRequest> AssetBundleManager::LoadAssetAsync(const std::string& bundle, const std::string& asset) {
  std::lock_guard<std::mutex> lock(mutex_);
  Log::Info("Loading ", asset, " from ", bundle, " bundle");
  if (!RequireManifestLocked()) return nullptr;
  if (!manifest_->Find(bundle)) {
    Log::Error("asset bundle ", bundle, " is not in the manifest of ", folder_);
    return nullptr;
  }
  auto r = std::make_shared<AssetRequest>();
  r->bundle_ = bundle;
  r->asset_ = asset;
  // The plan is fixed now; Poll opens one entry at a time and reads the asset after the last.
  r->plan_ = manifest_->LoadOrder(bundle);
  pending_.push_back(r);
  // Registered anew each time: an engine restart (MainThread::Reset) drops pollers.
  if (poller_) MainThread::RemovePoller(poller_);
  poller_ = MainThread::AddPoller([this] { Poll(); });
  return r;
}

void AssetBundleManager::Poll() {
  std::vector<std::shared_ptr<AssetRequest>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<AssetRequest>> still;
    for (auto& r : pending_) {
      if (r->step_ < r->plan_.size()) {
        // The step moves on even if the archive fails to open, so nothing is retried. With a plan
        // of 3, progress runs 0.25, 0.5, 0.75, and the fourth poll reads the asset and sets 1.
        AcquireLocked(r->plan_[r->step_++]);
        r->progress_ = static_cast<float>(r->step_) / static_cast<float>(r->plan_.size() + 1);
        still.push_back(r);
        continue;
      }
      r->bytes_ = ReadLocked(r->bundle_, r->asset_);
      r->done_ = true;
      r->progress_ = 1;
      finished.push_back(r);
    }
    pending_.swap(still);
    if (pending_.empty() && poller_) {
      MainThread::RemovePoller(poller_);
      poller_ = 0;
    }
  }
  // Outside the lock: a completion may well start the next load.
  for (auto& r : finished) {
    // The request is already marked done, so a callback that registers another one has it run at
    // once and the list being walked does not change.
    auto callbacks = std::move(r->callbacks_);
    for (auto& fn : callbacks) fn(*r);
  }
}

std::string AssetBundleManager::BundleOf(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!EnsureManifestLocked()) return "";
  for (const auto& [name, b] : manifest_->bundles)
    if (std::binary_search(b.assets.begin(), b.assets.end(), path)) return name;
  // A second round over all bundles, so that an exact path in any of them wins over a match
  // without extension in an earlier one.
  for (const auto& [name, b] : manifest_->bundles)
    for (const std::string& p : b.assets)
      if (StripExtension(p) == path) return name;
  return "";
}

std::optional<std::string> AssetBundleManager::ReadResource(const std::string& path, bool logMissing) {
  // BundleOf takes and releases the mutex by itself, as LoadAsset does below, so this method must
  // not hold it.
  std::string bundle = BundleOf(path);
  if (bundle.empty()) {
    if (logMissing) Log::Error("resource ", path, " is in no asset bundle of ", folder_);
    return std::nullopt;
  }
  return LoadAsset(bundle, path);
}

}  // namespace ib
