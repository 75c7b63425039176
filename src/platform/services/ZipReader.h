#pragma once
// A read-only view of one ZIP file (bundles and the application package).
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace ib {

/// Owns an open archive. Not thread-safe: callers serialise access.
class ZipReader {
 public:
  /// Opens `path` after checking the archive's directory; nullptr with the
  /// reason in `error` when the file is missing or damaged.
  static std::unique_ptr<ZipReader> Open(const std::string& path, std::string* error);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool Has(const std::string& name) const;
  /// The whole entry; nullopt when absent (`error` left empty) or when it
  /// cannot be read whole and intact (`error` says why).
  std::optional<std::string> Read(const std::string& name, std::string* error) const;
  std::vector<std::string> Names() const;
  const std::string& Path() const { return path_; }

 private:
  ZipReader(zip* z, std::string path) : zip_(z), path_(std::move(path)) {}
  zip* zip_;
  std::string path_;
};

}  // namespace ib
