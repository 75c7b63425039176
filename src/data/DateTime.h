#pragma once
// Calendar date-times as the game stores them (try-outs, the gift, reminders,
// log times) and the device clock they are read from.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ib {

/// A calendar date and time of day without a zone (the game keeps local
/// times), to the microsecond, from 0001-01-01 00:00:00 (`MinValue`) to
/// 9999-12-31 23:59:59.
class DateTime {
 public:
  static constexpr int64_t kMicrosPerSecond = 1000000;
  static constexpr int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

  /// 0001-01-01 00:00:00, what an absent stored time reads as.
  constexpr DateTime() = default;
  static constexpr DateTime MinValue() { return DateTime(); }
  static DateTime MaxValue();
  /// Nullopt when a part is out of range (month 13, 31 April, hour 24...).
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                           int microsecond = 0);
  /// Microseconds since 0001-01-01 00:00:00; clamped into the valid range.
  static DateTime FromMicros(int64_t micros);
  /// Reads "yyyy-M-d", "yyyy-M-d H:m" or "yyyy-M-d H:m:s" (leading zeros
  /// optional, so "yyyy-MM-dd HH:mm:ss" too); nullopt for anything else.
  static std::optional<DateTime> Parse(std::string_view text);

  int64_t micros() const { return micros_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  /// The same day at 00:00:00.
  DateTime Date() const { return DateTime(micros_ - micros_ % kMicrosPerDay); }

  /// Later by `seconds` (negative: earlier); clamped at the ends of the range.
  DateTime AddSeconds(double seconds) const;
  DateTime AddHours(double hours) const { return AddSeconds(hours * 3600.0); }
  DateTime AddDays(double days) const { return AddSeconds(days * 86400.0); }
  /// Seconds from `other` to this (negative when this is earlier).
  double SecondsSince(DateTime other) const {
    return static_cast<double>(micros_ - other.micros_) / static_cast<double>(kMicrosPerSecond);
  }

  /// Formats with the patterns yyyy, M, MM, d, dd, H, HH, m, mm, s, ss; other
  /// characters stand as they are.
  std::string Format(std::string_view pattern) const;
  /// "yyyy-MM-dd HH:mm:ss", the form the game stores.
  std::string ToString() const { return Format("yyyy-MM-dd HH:mm:ss"); }

  auto operator<=>(const DateTime&) const = default;

 private:
  explicit constexpr DateTime(int64_t micros) : micros_(micros) {}
  int64_t micros_ = 0;
};

/// The device's local date-time and time zone. Tests install a settable "now"
/// and a fixed offset instead of waiting for the calendar.
class GameClock {
 public:
  /// Local date-time now.
  static DateTime Now();
  /// UTC date-time now (local now minus the offset).
  static DateTime UtcNow();
  /// Local time minus UTC now, in seconds (UTC+5:45 gives 20700).
  static long UtcOffsetSeconds();
  /// The offset that was in force at `unixSeconds` (seconds since 1970 UTC).
  static long UtcOffsetSecondsAt(int64_t unixSeconds);

  /// Replaces the device clock's local "now"; an empty function restores it.
  static void SetNow(std::function<DateTime()> localNow);
  /// Fixes the zone offset (seconds, local minus UTC); nullopt restores the device's zone.
  static void SetUtcOffsetSeconds(std::optional<long> offset);
};

}  // namespace ib
