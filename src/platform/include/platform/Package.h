#pragma once
// The application package: a ZIP of the game's text tables.
#include <string>
#include <string_view>

#include "platform/PackageNames.h"

namespace ib {

/// Reads entries of the package at AppInfo::PackagePath(). Each resource is
/// the entry PackageEntryName(resource). When the
/// package was never built (runs from the source tree) entries come from the
/// source assets folder instead. Thread-safe.
class AppPackage {
 public:
  enum class Status {
    Ok,       ///< `bytes` holds the entry
    Missing,  ///< no such entry; not an error
    Failed,   ///< the package or the entry cannot be read (logged)
  };
  struct Entry {
    Status status = Status::Missing;
    std::string bytes;
    std::string error;
  };

  /// The entry called `name`, e.g. "assets/tables_mission_ballmission.tab.assetbundle".
  static Entry Read(const std::string& name);
  /// The entry holding `resource`, e.g. "tables/mission/ballmission.tab".
  static Entry ReadResource(const std::string& resource) { return Read(PackageEntryName(resource)); }
  /// Forgets the open package (tests; after the package was rebuilt).
  static void Close();
};

}  // namespace ib
