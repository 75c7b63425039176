// Come-back reminders: the hour by time of day, when a start schedules them
// again, refused reminders, and the desktop's schedule file with the banner
// shown at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/GameWorld.h"
#include "data/Utility.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "services/NotificationManager.h"

namespace ib::test {
namespace {

// One call to the notifier as plain data. An "unregister" carries only the id, with the other
// fields at their defaults, so whole lists of calls can be compared with ==.
struct Call {
  std::string what;  // "register" or "unregister"
  int id;
  std::string title, content;
  DateTime trigger;
  bool operator==(const Call&) const = default;
};

// Found by GoogleTest through the argument's namespace and used for failure messages; without it a
// Call would be shown as raw bytes.
void PrintTo(const Call& c, std::ostream* os) {
  *os << c.what << " " << c.id << " " << c.title << " '" << c.content << "' " << c.trigger.ToString();
}

// Writes into a list owned by the fixture, because the manager takes ownership of the notifier and
// the test still has to read the calls.
struct RecordingNotifier : INotification {
  std::vector<Call>* calls;
  explicit RecordingNotifier(std::vector<Call>* c) : calls(c) {}
  void Register(int id, const std::string& name, const std::string& title, const std::string& content, DateTime t,
                bool) override {
    // The name is checked here and not recorded, since it must equal the content.
    EXPECT_EQ(name, content);
    calls->push_back({"register", id, title, content, t});
  }
  void Unregister(int id) override { calls->push_back({"unregister", id, "", "", DateTime()}); }
  void ClearAll() override {}
};

DateTime At(int y, int mo, int d, int h, int mi) { return *DateTime::FromParts(y, mo, d, h, mi); }

class NotificationTest : public GameWorld {
 protected:
  NotificationTest() : GameWorld(Assets::Game) {}
  void SetUp() override {
    GameWorld::SetUp();
    // With no offset, the stored number and the local times in the tables refer to the same hour
    // on any machine.
    GameClock::SetUtcOffsetSeconds(0);
    auto config = std::make_shared<GameConfig>();
    // The number after the type is the days ahead: a start on the 10th gives the 11th and the
    // 13th.
    config->Notification = {{NotificationType::noLogin, 1, "Inkbridge", "Come back"},
                            {NotificationType::noLoginA, 3, "Inkbridge", "New puzzles"}};
    GameConfigs::SetAbConfigs({config, config, config, config});
    NotificationManager::SetNotifier(std::make_unique<RecordingNotifier>(&calls));
  }
  void TearDown() override {
    // Drops the notifier first, while the list it points to still exists.
    NotificationManager::SetNotifier(nullptr);
    LocalNotifications::SetClock(nullptr);
    GameClock::SetNow(nullptr);
    GameClock::SetUtcOffsetSeconds(std::nullopt);
    GameWorld::TearDown();
  }
  /// Starts the game at `now` and returns what was handed to the notifier.
  std::vector<Call> StartAt(DateTime now) {
    // The closure keeps its own copy of the time, so the clock stands still at it until the next
    // StartAt.
    GameClock::SetNow([now] { return now; });
    // Only the recorded calls are cleared. Stored preferences stay, so several StartAt calls in a
    // row act as successive starts of one installation.
    calls.clear();
    NotificationManager::Instance().UpdateNotification();
    return calls;
  }
  // Each id is unregistered just before it is registered, so a reminder left from an earlier start
  // is replaced and not doubled.
  static std::vector<Call> Scheduled(DateTime first, DateTime second) {
    return {{"unregister", 1, "", "", DateTime()},
            {"register", 1, "Inkbridge", "Come back", first},
            {"unregister", 2, "", "", DateTime()},
            {"register", 2, "Inkbridge", "New puzzles", second}};
  }
  std::vector<Call> calls;
};

TEST_F(NotificationTest, AFirstStartSchedulesEveryReminderForTheHourOfItsTimeOfDay) {
  struct Row {
    int hour, minute, firesAt;
  };
  // Both sides of each boundary are covered: starts from 7:00 to 11:59 give 12:00, from 12:00 to
  // 17:59 give 18:00, and evening, night and early morning give 21:00.
  const std::vector<Row> rows = {{0, 0, 21},   {3, 0, 21},  {6, 59, 21},  {7, 0, 12},  {9, 30, 12},
                                 {11, 59, 12}, {12, 0, 18}, {17, 59, 18}, {18, 0, 21}, {23, 10, 21}};
  for (const Row& r : rows) {
    // Each row must be a first start. The time stored by the row before would otherwise keep this
    // one from scheduling.
    PlayerPrefs::DeleteAll();
    const DateTime now = At(2027, 3, 10, r.hour, r.minute);
    EXPECT_EQ(StartAt(now), Scheduled(At(2027, 3, 11, r.firesAt, 0), At(2027, 3, 13, r.firesAt, 0)))
        << r.hour << ":" << r.minute;
    // What is stored is the time the first reminder fires, as text, under a key ending in the
    // type's name.
    EXPECT_EQ(PlayerPrefs::GetString("notification_loginnoLogin"),
              std::to_string(Utility::ConvertDateTimeInt(At(2027, 3, 11, r.firesAt, 0))));
  }
}

TEST_F(NotificationTest, LaterStartsRescheduleOnlyOnceTheStoredTimeIsDueOrPassed) {
  ASSERT_EQ(StartAt(At(2027, 3, 10, 9, 30)).size(), 4u);  // 11th and 13th at 12:00
  struct Row {
    const char* why;
    DateTime now;
    std::vector<Call> expected;
  };
  // The rows build on each other through the stored time. The 11th at 12:00 is stored at first;
  // row two moves it to the 12th at 12:00 and row three to the 13th at 18:00. Row four lies before
  // that day and changes nothing. Row five falls on that day and schedules again although 18:00
  // has not come, so reordering rows breaks the expectations.
  const std::vector<Row> rows = {
      {"the same evening", At(2027, 3, 10, 20, 0), {}},
      {"the reminder's day, before it fired", At(2027, 3, 11, 9, 0),
       Scheduled(At(2027, 3, 12, 12, 0), At(2027, 3, 14, 12, 0))},
      {"after it fired", At(2027, 3, 12, 13, 0), Scheduled(At(2027, 3, 13, 18, 0), At(2027, 3, 15, 18, 0))},
      {"the clock set back by days", At(2027, 3, 5, 10, 0), {}},
      {"back on the reminder's day in the morning", At(2027, 3, 13, 8, 0),
       Scheduled(At(2027, 3, 14, 12, 0), At(2027, 3, 16, 12, 0))},
  };
  for (const Row& r : rows) EXPECT_EQ(StartAt(r.now), r.expected) << r.why;
}

TEST_F(NotificationTest, BadRemindersAndStoredTimesAreLoggedAndNothingEscapes) {
  // The accessor gives a const reference, but the object was made non-const in SetUp, so it may be
  // edited in place between starts.
  auto& config = const_cast<GameConfig&>(GameConfigs::gameConfig());
  LogCapture log;
  config.Notification[0].Title = "";
  // The old reminder is taken off before the new one is checked. The refusal then ends the pass,
  // so id 2 gets neither call.
  EXPECT_EQ(StartAt(At(2027, 3, 10, 9, 30)), (std::vector<Call>{{"unregister", 1, "", "", DateTime()}}))
      << "a refused reminder stops the pass";
  EXPECT_TRUE(log.Has(LogLevel::Error, "title")) << log.Text();
  // Called directly, Register lets the exception out; UpdateNotification above turns the same kind
  // of refusal into a log entry.
  EXPECT_THROW(NotificationManager::Instance().Register(5, "t", "", DateTime(), false), std::invalid_argument);

  config.Notification[0].Title = "Inkbridge";
  PlayerPrefs::SetString("notification_loginnoLogin", "soon");
  // Four calls are the full schedule: unregister and register for each of the two reminders.
  EXPECT_EQ(StartAt(At(2027, 3, 10, 9, 30)).size(), 4u) << "an unreadable stored time schedules again";
  EXPECT_TRUE(log.Has(LogLevel::Error, "soon"));

  config.Notification.clear();
  EXPECT_TRUE(StartAt(At(2027, 3, 10, 9, 30)).empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, "没有配置通用的通知."));
}

// Lives outside the test so that a clock lambda without captures can read it while the test moves
// time forward.
int64_t gNowMs = 0;

TEST_F(NotificationTest, TheDesktopKeepsTheScheduleAndShowsWhatCameDueAtTheNextStart) {
  // Delays are cut to whole seconds: 1.9 s gives 1000 ms and 0.4 s gives 0. Thirty days are
  // 2,592,000,000 ms, more than a 32-bit int holds, and a time already past stays negative.
  for (auto [seconds, ms] :
       std::vector<std::pair<double, int64_t>>{{1.9, 1000}, {0.4, 0}, {86400.0 * 30, 2592000000LL}, {-5, -5000}})
    EXPECT_EQ(PlatformNotification::DelayMs(At(2027, 3, 10, 9, 30), At(2027, 3, 10, 9, 30).AddSeconds(seconds)), ms)
        << seconds << " s ahead";

  gNowMs = 1'800'000'000'000LL;
  LocalNotifications::SetClock([] { return gNowMs; });
  // Two clocks are involved: this one decides the day and hour of a reminder, the millisecond
  // clock above gives the moment it is filed under. Only the latter is moved later.
  GameClock::SetNow([] { return At(2027, 3, 10, 9, 30); });
  NotificationManager::SetNotifier(std::make_unique<PlatformNotification>());
  NotificationManager::Instance().UpdateNotification();
  auto pending = LocalNotifications::Pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].id, 1);
  // From 9:30 to noon the next day is 26 h 30 min, or 95,400,000 ms.
  EXPECT_EQ(pending[0].fireAt, gNowMs + (26 * 3600 + 30 * 60) * 1000LL) << "tomorrow at 12:00";
  EXPECT_TRUE(std::filesystem::exists(Path("data/notifications.json")));

  // The game closes; a day and a half later it starts again.
  NotificationManager::SetNotifier(nullptr);
  // 36 hours pass the first reminder at 26.5 hours but not the second at 74.5, so one is shown and
  // one stays pending.
  gNowMs += 36 * 3600 * 1000LL;
  // Creating the notifier stands for the next start; after a frame the banner for the due reminder
  // must exist.
  PlatformNotification next;
  Frames(1);
  NotificationBanner* banner = FindObjectOfType<NotificationBanner>();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->message->text, "Come back");
  ASSERT_EQ(LocalNotifications::Pending().size(), 1u) << "the shown one is off the schedule";
  // The extra 0.2 s lets the fade finish and the object be removed whatever the frame steps add up
  // to.
  Seconds(banner->showTime + banner->fadeTime + 0.2f);
  EXPECT_EQ(FindObjectOfType<NotificationBanner>(), nullptr) << "the banner goes by itself";

  // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk before
  // TakeDue reads it.
  std::ofstream(Path("data/notifications.json")) << "{\"pending\": 3";
  LogCapture log;
  EXPECT_TRUE(LocalNotifications::TakeDue().empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, "notifications.json")) << log.Text();
  // The schedule starts anew with this entry alone; the reminder that was pending in the
  // overwritten file is not recovered.
  LocalNotifications::SendNotification(7, 1000, "t", "m");
  EXPECT_EQ(LocalNotifications::Pending().size(), 1u) << "a broken file gives way to the new schedule";
}

}  // namespace
}  // namespace ib::test
