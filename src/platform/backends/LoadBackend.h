#pragma once
// Opens one of the backend libraries the game loads on first use: beside the
// executable (a copied or installed game), else where the build made it, else
// on the loader's own search path. The executable's own copy comes first so
// that an installed game never picks up a stale build tree's library.
#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace ib::backends {

/// The library's handle, or null with `error` saying why the copy found
/// would not open (a missing file, or a library it needs that is missing).
inline void* Open(const char* built, const char* name, std::string& error) {
  auto tried = [&error](const char* path) {
    const char* why = dlerror();
    error = why ? why : path;
  };
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  bool besideFound = false;
  if (!ec) {
    std::filesystem::path beside = exe.parent_path() / name;
    if (std::filesystem::exists(beside, ec)) {
      besideFound = true;
      if (void* lib = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return lib;
      tried(beside.c_str());
    }
  }
  if (void* lib = dlopen(built, RTLD_NOW | RTLD_LOCAL)) return lib;
  if (!besideFound) tried(built);
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace ib::backends
