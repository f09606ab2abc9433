// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TimeZone.h"

namespace platform {

/// Calendar fields; an absent field is not set (or not asked for).
struct DateComponents {
  std::optional<int> year;
  std::optional<int> month;
  std::optional<int> day;
  std::optional<int> hour;
  std::optional<int> minute;
  std::optional<int> second;

  bool operator==(const DateComponents&) const = default;
};

enum class CalendarUnit { year, month, day, hour, minute, second };

/// The Gregorian calendar in a time zone (by default the device's). Adding days keeps the wall
/// time across a daylight-saving change; adding hours or minutes counts elapsed time. Thread-safe.
class Calendar {
 public:
  explicit Calendar(TimeZone zone = TimeZone::current());
  /// The Gregorian calendar in the device's current zone.
  static Calendar current() { return Calendar(); }

  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);
  ~Calendar();

  const TimeZone& timeZone() const { return zone_; }

  /// The first moment of the day that holds `date`.
  Clock::Wall startOfDay(Clock::Wall date) const;
  /// Adds the set components, largest first. No value when the result is out of range.
  std::optional<Clock::Wall> dateByAdding(const DateComponents& components, Clock::Wall date) const;
  /// The asked-for fields of `date` in this calendar's zone.
  DateComponents dateComponents(std::initializer_list<CalendarUnit> units, Clock::Wall date) const;
  /// The date the components name, normalised leniently (minute 60 is the next hour); unset
  /// fields count from 1970-01-01 00:00:00. No value when the fields are out of range.
  std::optional<Clock::Wall> date(const DateComponents& components) const;
  /// The day of `date` at the wall-clock time hour:minute:00 in this calendar's zone, so that a
  /// daylight-saving change earlier that day does not move it; hour 24 is the next day's midnight.
  /// A time the day skips counts with the offset before the change (2:30 becomes 3:30), a time it
  /// repeats is its later occurrence. No value when out of range.
  std::optional<Clock::Wall> dateBySettingHour(int hour, int minute, Clock::Wall date) const;
  /// Whole minutes from `from` to `to`, truncated toward zero.
  static std::int64_t minutesBetween(Clock::Wall from, Clock::Wall to);
  /// The same between two component sets; no value when either does not name a date.
  std::optional<std::int64_t> minutesBetween(const DateComponents& from, const DateComponents& to) const;

 private:
  TimeZone zone_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
