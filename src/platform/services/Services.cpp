#include "platform/Services.h"

#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Http.h"
#include "platform/Package.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Settings.h"

namespace ib {

void StartServices(const ServicesOptions& options) {
  if (!options.dataDir.empty()) AppInfo::SetDataPath(options.dataDir);
  if (!options.streamingDir.empty()) AppInfo::SetStreamingAssetsPath(options.streamingDir);
  Settings::Load();
  for (const std::string& s : options.settings) Settings::ApplyOverride(s);
  PlayerPrefs::Open(AppInfo::DataPath() + "/prefs.db");
  // The folders may have changed since anything was read through them.
  AssetBundleManager::ResetMain();
  // Resources tries several extensions per path: misses are its to report.
  Resources::SetByteSource(FindAsset);
}

void StopServices() {
  Http::Shutdown();
  PlayerPrefs::Close();
  AssetBundleManager::ResetMain();
}

}  // namespace ib
