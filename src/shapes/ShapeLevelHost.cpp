/*
 * Keeps at most one host in a function-local static, created on first use; a pointer from Current
 * must not outlive Clear.
 */
#include "shapes/ShapeLevelHost.h"

namespace ib {
namespace {
std::optional<ShapeLevelHost>& Slot() {
  static std::optional<ShapeLevelHost> host;
  return host;
}
}  // namespace

void ShapeLevelHost::Install(ShapeLevelHost host) { Slot() = std::move(host); }
void ShapeLevelHost::Clear() { Slot().reset(); }
const ShapeLevelHost* ShapeLevelHost::Current() { return Slot() ? &*Slot() : nullptr; }

}  // namespace ib
