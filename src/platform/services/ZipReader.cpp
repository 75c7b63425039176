/*
 * Reads whole entries out of a ZIP archive by name through libzip. Open is the way to get an
 * instance, which keeps the archive handle until its destructor. Lookups go from name to index,
 * and Read then streams that entry into a string.
 */
#include "ZipReader.h"

#include <zip.h>

namespace ib {

std::unique_ptr<ZipReader> ZipReader::Open(const std::string& path, std::string* error) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    // A failed open leaves only a code. The message belongs to this temporary error object, so it
    // is copied before zip_error_fini.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    *error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  return std::unique_ptr<ZipReader>(new ZipReader(z, path));
}

// Discarding frees the handle without writing anything back.
ZipReader::~ZipReader() { zip_discard(zip_); }

bool ZipReader::Has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

std::optional<std::string> ZipReader::Read(const std::string& name, std::string* error) const {
  // Cleared first, so that nullopt with an empty error can mean "absent".
  error->clear();
  zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, index, 0, &st) != 0) {
    *error = zip_strerror(zip_);
    return std::nullopt;
  }
  zip_file_t* f = zip_fopen_index(zip_, index, 0);
  if (!f) {
    *error = zip_strerror(zip_);
    return std::nullopt;
  }
  std::string bytes;
  // The size only saves reallocations; the loop below decides the real length.
  if (st.valid & ZIP_STAT_SIZE) bytes.reserve(static_cast<size_t>(st.size));
  char chunk[4096];
  zip_int64_t n;
  // libzip checks the entry's CRC when the end is reached, so a damaged
  // entry fails here rather than handing out wrong bytes.
  while ((n = zip_fread(f, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
  if (n < 0) {
    *error = zip_file_strerror(f);
    // Closing frees `f`, so its error text has to be copied before this.
    zip_fclose(f);
    return std::nullopt;
  }
  zip_fclose(f);
  return bytes;
}

std::vector<std::string> ZipReader::Names() const {
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* n = zip_get_name(zip_, i, 0)) names.emplace_back(n);
  return names;
}

}  // namespace ib
