#pragma once
// The host that runs the game (on a phone, the app's activity) and the
// static calls the game makes into it.
#include <cstdint>
#include <memory>

namespace ib {

class HostActivity {
 public:
  virtual ~HostActivity() = default;
  /// "StartShock": vibrate the device. `time` is the game's duration value
  /// (10 by default, 50 for a perfect basket). The desktop host logs it and
  /// gives the window's picture a short shake.
  virtual void StartShock(int64_t time);

  /// The host in use: the desktop one unless another was set.
  static HostActivity& Current();
  /// Replaces the host (tests, other platforms); null restores the desktop host.
  static void Set(std::unique_ptr<HostActivity> host);
};

}  // namespace ib
