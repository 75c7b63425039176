#pragma once
// Come-back reminders: at every start the stored schedule is checked and,
// once it has passed (or the player is back on its day before it fired),
// every configured reminder is scheduled again for an hour that depends on
// the time of day.
#include <memory>
#include <string>
#include <vector>

#include "data/DateTime.h"
#include "data/GameConfig.h"
#include "platform/Engine.h"
#include "platform/UICanvas.h"
#include "platform/UIGraphic.h"

namespace ib {

/// The phone's side of the reminders.
class INotification {
 public:
  virtual ~INotification() = default;
  virtual void Register(int id, const std::string& name, const std::string& title, const std::string& content,
                        DateTime triggerTime, bool repeat) = 0;
  virtual void Unregister(int id) = 0;
  virtual void ClearAll() = 0;
};

/// The notification service of this platform: on the desktop the schedule
/// file of LocalNotifications; reminders that came due while the game was
/// closed are shown as a banner when it is made.
class PlatformNotification : public INotification {
 public:
  PlatformNotification();
  void Register(int id, const std::string& name, const std::string& title, const std::string& content,
                DateTime triggerTime, bool repeat) override;
  void Unregister(int id) override;
  void ClearAll() override;
  /// Milliseconds the service is told to wait for `triggerTime` from `now`
  /// (whole seconds, truncated).
  static int64_t DelayMs(DateTime now, DateTime triggerTime);
};

class NotificationManager {
 public:
  /// Does nothing; for platforms without local notifications.
  class DefaultNotification : public INotification {
   public:
    void Register(int, const std::string&, const std::string&, const std::string&, DateTime, bool) override {}
    void Unregister(int) override {}
    void ClearAll() override {}
  };

  /// Made with the platform notifier on first use.
  static NotificationManager& Instance();
  /// Replaces the manager's notifier (tests, other platforms); null drops the manager.
  static void SetNotifier(std::unique_ptr<INotification> notifier);

  /// Throws std::invalid_argument naming "content" or "title" when that is empty.
  void Register(int id, const std::string& title, const std::string& content, DateTime triggerTime, bool repeat);
  void Register(NotificationType type, const std::string& title, const std::string& content, DateTime triggerTime,
                bool repeat);
  void Unregister(int id);
  void Unregister(NotificationType type);
  void ClearAll();
  /// Checks the stored schedule and schedules every reminder again when needed.
  void UpdateNotification();
  void UpdateWhenLoginComplete() {}
  /// A developer's check: a test reminder five seconds from now.
  void TestNotification();
  void Dispose();

  /// The hour of the day a reminder fires for a start at local `hour`.
  static int GetNotification(int hour);
  /// The preference holding a reminder's trigger time.
  static std::string Key(NotificationType type);

  INotification* notifier() const { return m_notification.get(); }

 private:
  explicit NotificationManager(std::unique_ptr<INotification> n) : m_notification(std::move(n)) {}
  bool OnCheckNeedReset(const std::vector<Notification>& list) const;
  void OnSetNotification(const std::vector<Notification>& list);

  std::unique_ptr<INotification> m_notification;
};

/// A reminder that came due while the game was closed, shown over the
/// screens for a few seconds.
class NotificationBanner : public Component {
 public:
  static constexpr const char* kPrefab = "services/notification_banner.prefab";
  Ref<Text> title, message;
  Ref<CanvasGroup> group;
  float showTime = 4;  ///< seconds shown before it fades
  float fadeTime = 0.5f;

  /// Puts a banner with these texts over the screens; null (logged) when its template is missing.
  static NotificationBanner* Show(const std::string& title, const std::string& message);
  void Update() override;

 private:
  float shown_ = 0;
};

}  // namespace ib
