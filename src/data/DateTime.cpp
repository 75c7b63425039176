/*
 * Turns calendar dates, times and text into one count of microseconds since 0001-01-01 and back,
 * and reads the device clock in that form. The day arithmetic counts from 1970, so kDaysTo1970
 * links the two counts in both directions. Parse takes its fields from text and leaves the range
 * checks to FromParts, while Format and the getters split the count again. GameClock keeps a
 * replaceable "now" and zone offset behind one mutex; with neither set, it uses the system clock
 * and zone.
 */
#include "data/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/AppInfo.h"

namespace ib {
namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so a leap day is the last day of its year: 2024-02-29 becomes
  // year 2023, day of year 365, and the result is 19782.
  y -= m <= 2;
  // Subtracting 399 first rounds negative years down instead of toward zero, so year -1 falls in
  // era -1 and yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year, month, day;
};

constexpr Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399, where a plain division would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr int64_t kDaysTo1970 = -DaysFromCivil(1, 1, 1);  // 719162
constexpr int64_t kMaxMicros = (DaysFromCivil(10000, 1, 1) + kDaysTo1970) * DateTime::kMicrosPerDay - 1;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs a month from 1 to 12, as it indexes the table; FromParts tests the month earlier in the
// same condition that calls this.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

Civil CivilOf(int64_t micros) { return CivilFromDays(micros / DateTime::kMicrosPerDay - kDaysTo1970); }

int64_t SecondOfDay(int64_t micros) { return (micros % DateTime::kMicrosPerDay) / DateTime::kMicrosPerSecond; }

struct ClockState {
  std::mutex mutex;
  std::function<DateTime()> now;
  std::optional<long> offset;
};

ClockState& Clock() {
  static ClockState s;
  return s;
}

long SystemOffsetAt(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

}  // namespace

DateTime DateTime::MaxValue() { return DateTime(kMaxMicros); }

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int microsecond) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || microsecond < 0 ||
      microsecond >= kMicrosPerSecond)
    return std::nullopt;
  int64_t days = DaysFromCivil(year, month, day) + kDaysTo1970;
  int64_t secs = hour * 3600 + minute * 60 + second;
  return DateTime(days * kMicrosPerDay + secs * kMicrosPerSecond + microsecond);
}

DateTime DateTime::FromMicros(int64_t micros) {
  if (micros < 0) micros = 0;
  if (micros > kMaxMicros) micros = kMaxMicros;
  return DateTime(micros);
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  std::string s(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, used = 0;
  int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used);
  if (n != 3) return std::nullopt;
  std::string_view rest = std::string_view(s).substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    std::string r(rest);
    int used2 = 0;
    n = std::sscanf(r.c_str(), " %2d:%2d%n", &h, &mi, &used2);
    if (n != 2) return std::nullopt;
    std::string_view tail = std::string_view(r).substr(static_cast<size_t>(used2));
    if (!tail.empty()) {
      std::string t(tail);
      int used3 = 0;
      // Text left after the seconds is refused: in "10:20:30.5" the tail ":30.5" has 5 characters
      // but only 3 are read.
      if (std::sscanf(t.c_str(), ":%2d%n", &se, &used3) != 1 || static_cast<size_t>(used3) != t.size())
        return std::nullopt;
    }
  }
  return FromParts(y, mo, d, h, mi, se);
}

int DateTime::Year() const { return CivilOf(micros_).year; }
int DateTime::Month() const { return CivilOf(micros_).month; }
int DateTime::Day() const { return CivilOf(micros_).day; }
int DateTime::Hour() const { return static_cast<int>(SecondOfDay(micros_) / 3600); }
int DateTime::Minute() const { return static_cast<int>(SecondOfDay(micros_) / 60 % 60); }
int DateTime::Second() const { return static_cast<int>(SecondOfDay(micros_) % 60); }

DateTime DateTime::AddSeconds(double seconds) const {
  double target = static_cast<double>(micros_) + std::round(seconds * static_cast<double>(kMicrosPerSecond));
  // The limits are tested while the value is still a double, since casting one outside the range
  // of int64_t is undefined; the negated test also sends NaN to MinValue.
  if (!(target > 0)) return DateTime(0);
  if (target >= static_cast<double>(kMaxMicros)) return DateTime(kMaxMicros);
  return DateTime(static_cast<int64_t>(target));
}

std::string DateTime::Format(std::string_view pattern) const {
  const Civil c = CivilOf(micros_);
  const int parts[] = {Hour(), Minute(), Second()};
  std::string out;
  size_t i = 0;
  auto run = [&](char ch) {
    size_t n = 0;
    while (i + n < pattern.size() && pattern[i + n] == ch) ++n;
    return n;
  };
  char buf[16];
  while (i < pattern.size()) {
    char ch = pattern[i];
    // Stays -1 for a character that is copied as it stands. The six field letters cannot be
    // escaped, so literal text in a pattern must avoid them.
    int value = -1;
    switch (ch) {
      case 'y':
        value = c.year;
        break;
      case 'M':
        value = c.month;
        break;
      case 'd':
        value = c.day;
        break;
      case 'H':
        value = parts[0];
        break;
      case 'm':
        value = parts[1];
        break;
      case 's':
        value = parts[2];
        break;
      default:
        break;
    }
    if (value < 0) {
      out += ch;
      ++i;
      continue;
    }
    size_t n = run(ch);
    // March as "M" gives 3 and as "MM" gives 03; a run of y of any length gives four digits.
    std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(ch == 'y' ? 4 : (n >= 2 ? 2 : 1)), value);
    out += buf;
    i += n;
  }
  return out;
}

// ---- GameClock ---------------------------------------------------------------

DateTime GameClock::Now() {
  std::function<DateTime()> now;
  {
    std::lock_guard<std::mutex> lock(Clock().mutex);
    // Copied under the lock but called after its release, so the replacement may itself call
    // GameClock without locking the mutex twice.
    now = Clock().now;
  }
  if (now) return now();
  using namespace std::chrono;
  int64_t unixMicros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Takes the offset for the same instant as the clock reading, so the two agree around a daylight
  // saving change.
  long offset = UtcOffsetSecondsAt(unixMicros / DateTime::kMicrosPerSecond);
  return DateTime::FromMicros(unixMicros + (kDaysTo1970 * 86400 + offset) * DateTime::kMicrosPerSecond);
}

DateTime GameClock::UtcNow() { return Now().AddSeconds(-static_cast<double>(UtcOffsetSeconds())); }

long GameClock::UtcOffsetSeconds() {
  {
    std::lock_guard<std::mutex> lock(Clock().mutex);
    if (Clock().offset) return *Clock().offset;
  }
  return AppInfo::UtcOffsetSeconds();
}

long GameClock::UtcOffsetSecondsAt(int64_t unixSeconds) {
  {
    std::lock_guard<std::mutex> lock(Clock().mutex);
    // A fixed offset holds for every instant, so the time asked about matters only with the
    // device's zone.
    if (Clock().offset) return *Clock().offset;
  }
  return SystemOffsetAt(static_cast<std::time_t>(unixSeconds));
}

void GameClock::SetNow(std::function<DateTime()> localNow) {
  std::lock_guard<std::mutex> lock(Clock().mutex);
  Clock().now = std::move(localNow);
}

void GameClock::SetUtcOffsetSeconds(std::optional<long> offset) {
  std::lock_guard<std::mutex> lock(Clock().mutex);
  Clock().offset = offset;
}

}  // namespace ib
