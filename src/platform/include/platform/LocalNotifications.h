#pragma once
// The phone's local notifications as the game's notification plugin offers
// them: send after a delay, cancel by id, clear those on show. The desktop
// keeps the schedule in "notifications.json" in the data folder; nothing
// fires while the game is closed, so the next start takes what has come due
// and the game shows it itself.
#include <cstdint>
#include <string>
#include <vector>

namespace ib {

struct LocalNotification {
  int id = 0;
  int64_t fireAt = 0;  ///< milliseconds since 1970-01-01 00:00 UTC
  std::string title, message;
};

class LocalNotifications {
 public:
  /// Schedules `id` to show `delayMs` from now, replacing a pending one of the same id.
  static void SendNotification(int id, int64_t delayMs, const std::string& title, const std::string& message);
  /// Cancels the pending notification of `id`, if any.
  static void CancelNotification(int id);
  /// Removes the notifications on show (the desktop shows none outside the game).
  static void ClearShowedNotifications();
  /// Pending notifications, soonest first.
  static std::vector<LocalNotification> Pending();
  /// The pending ones whose time has come, taken off the schedule, soonest first.
  static std::vector<LocalNotification> TakeDue();

  /// Milliseconds since 1970 UTC now; tests may replace the clock (null restores it).
  static int64_t NowMs();
  static void SetClock(int64_t (*nowMs)());
};

}  // namespace ib
