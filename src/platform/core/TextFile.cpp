/*
 * Reads a whole file into memory under a size cap and reports the outcome as a status, with a
 * message on failure; the text stays empty unless the read succeeded.
 */
#include "platform/TextFile.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ib {

TextFile TextFile::Read(const std::string& path, size_t maxBytes) {
  TextFile f;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    f.status = errno == ENOENT ? Missing : Unreadable;
    f.error = path + (errno == ENOENT ? " does not exist" : " cannot be read: " + std::string(std::strerror(errno)));
    return f;
  }
  if (S_ISDIR(st.st_mode)) {
    f.status = Directory;
    f.error = path + " is a directory";
    return f;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    f.status = Unreadable;
    f.error = path + " cannot be read: " + std::strerror(errno);
    return f;
  }
  char buf[1 << 16];
  // The loop overshoots the cap by one chunk at most: with maxBytes 100000, two full 65536-byte
  // reads reach 131072 and stop it. A file of exactly maxBytes still passes.
  size_t n = 0;
  while (f.text.size() <= maxBytes && (n = std::fread(buf, 1, sizeof buf, in)) > 0) f.text.append(buf, n);
  // Must be asked before fclose ends the stream.
  bool failed = std::ferror(in);
  std::fclose(in);
  if (f.text.size() > maxBytes) {
    f.status = TooLarge;
    f.error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    f.text.clear();
  } else if (failed) {
    f.status = Unreadable;
    f.error = path + " cannot be read";
    f.text.clear();
  } else {
    f.status = Ok;
  }
  return f;
}

}  // namespace ib
