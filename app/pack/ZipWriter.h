#pragma once
// Writes one ZIP file from named byte strings.
#include <map>
#include <string>

namespace ib::pack {

/// Writes `entries` (name -> bytes) to `path` through a temporary file that
/// replaces it only when complete. Entry times are fixed, so the same input
/// gives the same bytes. False with `error` set on failure.
bool WriteZip(const std::string& path, const std::map<std::string, std::string>& entries, std::string* error);

}  // namespace ib::pack
