/*
 * Keeps come-back reminders scheduled and shows one that came due while the game was closed.
 * UpdateNotification reads the configured list, compares the trigger times saved in preferences
 * with the clock and, if a single one is missing, unreadable, past or due later today, schedules
 * the list anew. Requests pass through the manager to whichever INotification it holds, by default
 * the platform's. Creating that notifier collects the due reminders, so the banner appears on the
 * first use of Instance.
 */
#include "services/NotificationManager.h"

#include <charconv>
#include <stdexcept>

#include "data/DataMgr.h"
#include "data/PrefKeys.h"
#include "data/Utility.h"
#include "platform/ComponentRegistry.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Prefs.h"

namespace ib {

namespace {

// A null slot means no manager exists yet or it was dropped; Instance then builds one with the
// platform notifier. Replacing the slot destroys the old manager, so a reference taken from
// Instance must not be kept across SetNotifier.
std::unique_ptr<NotificationManager>& Slot() {
  static std::unique_ptr<NotificationManager> m;
  return m;
}

const char* Bool(bool b) { return b ? "True" : "False"; }

RegisterComponent<NotificationBanner> reg("NotificationBanner", [](auto& f) {
  f.Field("title", &NotificationBanner::title);
  f.Field("message", &NotificationBanner::message);
  f.Field("group", &NotificationBanner::group);
  f.Field("showTime", &NotificationBanner::showTime);
  f.Field("fadeTime", &NotificationBanner::fadeTime);
});

}  // namespace

// ---- the platform's notifier ----------------------------------------------------

PlatformNotification::PlatformNotification() {
  // What the phone would have shown while the game was closed.
  std::vector<LocalNotification> due = LocalNotifications::TakeDue();
  // Every due reminder is logged, but only the last in the list gets a banner.
  for (const LocalNotification& n : due) Log::Info("notification ", n.id, " came due: ", n.title, ": ", n.message);
  if (!due.empty()) NotificationBanner::Show(due.back().title, due.back().message);
}

int64_t PlatformNotification::DelayMs(DateTime now, DateTime triggerTime) {
  // Whole seconds, counted in 64 bits: a reminder weeks ahead still lies ahead.
  auto seconds = static_cast<int64_t>(triggerTime.SecondsSince(now));
  // 25 days are 2,160,000 seconds, or 2,160,000,000 ms, which no longer fits in a signed 32-bit
  // number. A trigger time before now gives a negative delay.
  return seconds * 1000;
}

void PlatformNotification::Register(int id, const std::string&, const std::string& title, const std::string& content,
                                    DateTime triggerTime, bool repeat) {
  LocalNotifications::SendNotification(id, DelayMs(GameClock::Now(), triggerTime), title, content);
  if (repeat) Log::Warning("notification ", id, ": repeating reminders fire once on this platform");
}

void PlatformNotification::Unregister(int id) { LocalNotifications::CancelNotification(id); }

void PlatformNotification::ClearAll() { LocalNotifications::ClearShowedNotifications(); }

// ---- the manager -----------------------------------------------------------------

NotificationManager& NotificationManager::Instance() {
  if (!Slot()) Slot().reset(new NotificationManager(std::make_unique<PlatformNotification>()));
  return *Slot();
}

void NotificationManager::SetNotifier(std::unique_ptr<INotification> notifier) {
  Slot().reset(notifier ? new NotificationManager(std::move(notifier)) : nullptr);
}

void NotificationManager::Register(int id, const std::string& title, const std::string& content, DateTime triggerTime,
                                   bool repeat) {
  // Checked before the notifier is touched, so a refused reminder is never scheduled. With both
  // texts empty the exception names the content.
  if (content.empty()) throw std::invalid_argument("content");
  if (title.empty()) throw std::invalid_argument("title");
  m_notification->Register(id, content, title, content, triggerTime, repeat);
  Log::Info("local push, id: ", id, ", title: ", title, ",  content: ", content, ",  Time: ", triggerTime.ToString(),
            "  repeat: ", Bool(repeat));
}

void NotificationManager::Register(NotificationType type, const std::string& title, const std::string& content,
                                   DateTime triggerTime, bool repeat) {
  Register(static_cast<int>(type), title, content, triggerTime, repeat);
}

void NotificationManager::Unregister(int id) { m_notification->Unregister(id); }

void NotificationManager::Unregister(NotificationType type) { Unregister(static_cast<int>(type)); }

void NotificationManager::ClearAll() { m_notification->ClearAll(); }

// Swaps in the notifier that does nothing. The manager stays usable, and later calls end there
// until SetNotifier replaces it.
void NotificationManager::Dispose() { m_notification = std::make_unique<DefaultNotification>(); }

// Hours 0 to 6 give 21, 7 to 11 give 12, 12 to 17 give 18 and later ones 21. The result is
// combined with a day offset: a start at 9 with Day 2 sets the reminder for 12:00 two days later.
int NotificationManager::GetNotification(int hour) {
  if (hour <= 6) return 21;
  if (hour <= 11) return 12;
  if (hour <= 17) return 18;
  return 21;
}

std::string NotificationManager::Key(NotificationType type) {
  return std::string(PrefKeys::notificationLogin) + NotificationTypeName(type);
}

void NotificationManager::UpdateNotification() {
  const std::vector<Notification>& list = DataMgr::GetABNotification();
  if (list.empty()) {
    Log::Error("没有配置通用的通知.");
    return;
  }
  if (OnCheckNeedReset(list)) OnSetNotification(list);
}

bool NotificationManager::OnCheckNeedReset(const std::vector<Notification>& list) const {
  DateTime now = GameClock::Now();
  // The first entry that needs it decides for the whole list. With a reminder stored for the 3rd
  // at 12:00, a start on the 2nd leaves it alone, while one on the 3rd at 10:00 or on the 4th asks
  // for a new schedule.
  for (const Notification& n : list) {
    std::string stored = PlayerPrefs::GetString(Key(n.Type), "");
    if (stored.empty()) return true;
    int64_t seconds = 0;
    auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), seconds);
    // from_chars also succeeds on a leading number, as in "12ab", so the end position is checked
    // as well.
    if (ec != std::errc() || end != stored.data() + stored.size()) {
      Log::Error("notification: the stored time '", stored, "' under ", Key(n.Type),
                 " is not a number; scheduling again");
      return true;
    }
    DateTime t = Utility::ConvertIntDateTime(static_cast<double>(seconds));
    Log::Info("@@@@@@@@@@@ Get next notification:", t.Format("yyyy-M-d HH:mm:ss"));
    if (now.Date() == t.Date() && now < t) return true;  // back on the reminder's day before it fired
    if (now > t) return true;                            // the reminder time has passed
  }
  return false;
}

void NotificationManager::OnSetNotification(const std::vector<Notification>& list) {
  DateTime now = GameClock::Now();
  for (const Notification& n : list) {
    // The pending reminder of this type is cancelled first; its successor uses the same id.
    Unregister(n.Type);
    DateTime trigger = now.Date().AddDays(n.Day).AddHours(GetNotification(now.Hour()));
    PlayerPrefs::SetString(Key(n.Type), std::to_string(Utility::ConvertDateTimeInt(trigger)));
    Log::Info("@@@@@@@@@@@ next notification:", trigger.Format("yyyy-M-d HH:mm:ss"));
    try {
      Register(n.Type, n.Title, n.Content, trigger, false);
    } catch (const std::invalid_argument& e) {
      // The reminders after a refused one wait for the next start.
      Log::Error("notification ", static_cast<int>(n.Type), " refused: the ", e.what(), " is empty");
      return;
    }
  }
}

void NotificationManager::TestNotification() {
  Unregister(NotificationType::test);
  Register(NotificationType::test, "Inkbridge test", "test", GameClock::Now().AddSeconds(5), false);
}

// ---- the banner ------------------------------------------------------------------

NotificationBanner* NotificationBanner::Show(const std::string& title, const std::string& message) {
  auto prefab = Prefab::Load(kPrefab);
  GameObject* go = prefab ? prefab->Instantiate() : nullptr;
  auto* banner = go ? go->GetComponent<NotificationBanner>() : nullptr;
  if (!banner) {
    Log::Error("notification: no banner template at ", kPrefab, "; '", title, "' is not shown");
    if (go) Engine::Current()->Destroy(go);
    return nullptr;
  }
  if (banner->title) banner->title->text = title;
  if (banner->message) banner->message->text = message;
  return banner;
}

void NotificationBanner::Update() {
  shown_ += Time::unscaledDeltaTime();
  float fade = shown_ - showTime;
  // With the defaults, alpha is 1 up to 4 s and 0.5 at 4.25 s, and the object is destroyed at 4.5
  // s. The 0.01 floor prevents a division by zero when fadeTime is 0.
  if (group) group->alpha = fade <= 0 ? 1 : std::max(0.0f, 1 - fade / std::max(fadeTime, 0.01f));
  if (fade >= fadeTime) Engine::Current()->Destroy(gameObject());
}

}  // namespace ib
