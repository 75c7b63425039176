#pragma once
// The host that runs the game (on a phone, the app's activity) and the
// static calls the game makes into it.
#include <cstdint>
#include <memory>
#include <string>

namespace ib {

class HostActivity {
 public:
  virtual ~HostActivity() = default;
  /// "StartShock": vibrate the device. `time` is the game's duration value
  /// (10 by default, 50 for a perfect basket). The desktop host logs it and
  /// gives the window's picture a short shake.
  virtual void StartShock(int64_t time);
  /// "IndirectShowDialog": offer something (an update) in a dialog of the
  /// host's own; what its buttons do is the host's business. The desktop
  /// host logs it and draws the dialog in the game ("HostDialog", above
  /// everything); either button logs the press and closes it, and a newer
  /// dialog replaces an open one.
  virtual void IndirectShowDialog(const std::string& title, const std::string& message, const std::string& confirm,
                                  const std::string& cancel, const std::string& tag);
  /// "DoEvaluation": take the player to the store's rating page. The desktop
  /// host has no store and only logs the call.
  virtual void DoEvaluation();

  /// The host in use: the desktop one unless another was set.
  static HostActivity& Current();
  /// Replaces the host (tests, other platforms); null restores the desktop host.
  static void Set(std::unique_ptr<HostActivity> host);
};

}  // namespace ib
