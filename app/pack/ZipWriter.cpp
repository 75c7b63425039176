#include "ZipWriter.h"

#include <zip.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace ib::pack {

namespace {

// Deflate is kept only where it saves at least a fifth of an entry: sounds and most
// pictures are compressed already, and inflating them again on every load
// buys a few percent of their size.
constexpr double kWorthDeflating = 0.8;

// Reopens the finished archive and stores plainly every entry that deflate
// hardly shrank. False with `error` set when the archive cannot be rewritten.
bool StoreWhatDeflateDidNotShrink(const std::string& path, std::string* error) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), 0, &code);
  if (!z) {
    *error = "cannot reopen " + path;
    return false;
  }
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    if (st.size > 0 && static_cast<double>(st.comp_size) > kWorthDeflating * static_cast<double>(st.size))
      zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  if (zip_close(z) != 0) {
    *error = "cannot rewrite " + path + ": " + zip_strerror(z);
    zip_discard(z);
    return false;
  }
  return true;
}

}  // namespace

bool WriteZip(const std::string& path, const std::map<std::string, std::string>& entries, std::string* error) {
  std::string tmp = path + ".tmp";
  int code = 0;
  zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    *error = "cannot create " + tmp + ": " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  // 2000-01-01 00:00 local: any fixed time keeps the archives reproducible.
  std::tm t{};
  t.tm_year = 100;
  t.tm_mday = 1;
  t.tm_isdst = -1;
  std::time_t fixed = std::mktime(&t);
  for (const auto& [name, bytes] : entries) {
    // The bytes stay alive in `entries` until zip_close has written them.
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      *error = "cannot add " + name + " to " + tmp + ": " + zip_strerror(z);
      if (src) zip_source_free(src);
      zip_discard(z);
      std::remove(tmp.c_str());
      return false;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), fixed, 0);
  }
  if (zip_close(z) != 0) {
    *error = "cannot write " + tmp + ": " + zip_strerror(z);
    zip_discard(z);
    std::remove(tmp.c_str());
    return false;
  }
  if (!StoreWhatDeflateDidNotShrink(tmp, error)) {
    std::remove(tmp.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    *error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace ib::pack
