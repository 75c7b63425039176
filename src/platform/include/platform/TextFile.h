#pragma once
// Whole small files read with a size limit: scripts, settings.
#include <cstddef>
#include <string>

namespace ib {

/// The bytes of a file, or why there are none. `error` starts with the path
/// ("PATH is a directory", "PATH is larger than N bytes", "PATH cannot be read: ...").
struct TextFile {
  enum Status { Ok, Missing, Directory, TooLarge, Unreadable };
  Status status = Missing;
  std::string text;
  std::string error;

  /// Reads at most `maxBytes` bytes; a longer file, or an endless one such
  /// as /dev/zero, is TooLarge after reading one byte more than the limit.
  static TextFile Read(const std::string& path, size_t maxBytes);
};

}  // namespace ib
