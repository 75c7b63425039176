#pragma once
// Opens one of the backend libraries the game loads on first use: where the
// build made it, else beside the executable (a copied or installed game),
// else on the loader's own search path.
#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace ib::backends {

/// The library's handle, or null with `error` saying why the build's copy
/// would not open (a missing file, or a library it needs that is missing).
inline void* Open(const char* built, const char* name, std::string& error) {
  if (void* lib = dlopen(built, RTLD_NOW | RTLD_LOCAL)) return lib;
  const char* why = dlerror();
  error = why ? why : built;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    if (void* lib = dlopen((exe.parent_path() / name).c_str(), RTLD_NOW | RTLD_LOCAL)) return lib;
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace ib::backends
