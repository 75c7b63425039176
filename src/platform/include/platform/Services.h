#pragma once
// Start-up and shut-down of the data services, in the order they depend on
// each other, for the application's main().
#include <string>
#include <vector>

namespace ib {

struct ServicesOptions {
  std::string dataDir;                ///< `--data-dir`; "" keeps the default folder
  std::string streamingDir;           ///< bundles folder; "" keeps the default
  std::vector<std::string> settings;  ///< `--set key=value` texts, in order
};

/// Sets the folders, reads the settings and applies the overrides, opens the
/// preference store in the data folder and makes resource loading by path
/// read the bundles (or the source assets when none were built).
void StartServices(const ServicesOptions& options);
/// Joins the web worker and closes the store and the bundles; at exit.
void StopServices();

}  // namespace ib
