// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Calendar.h"

#include <mutex>

#include "platform/foundation/IcuSupport.h"

namespace platform {

// Does date arithmetic in one time zone by driving an ICU Gregorian calendar. That object is
// mutable, so each operation on it takes the mutex, loads a time or a set of fields, lets ICU
// compute and reads the result back. Copies build an ICU object of their own from the zone.
// dateBySettingHour and the component form of minutesBetween take no lock themselves, because the
// calls they combine lock the non-recursive mutex in turn. Failures reported by ICU give an empty
// result, except in startOfDay, which returns its input.
struct Calendar::Impl {
  explicit Impl(const TimeZone& zone) : calendar(icu_support::gregorian(zone, icu::Locale::getRoot())) {}

  std::mutex mutex;
  std::unique_ptr<icu::GregorianCalendar> calendar;
};

namespace {

constexpr UCalendarDateFields icuField(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::year:
      return UCAL_YEAR;
    case CalendarUnit::month:
      return UCAL_MONTH;
    case CalendarUnit::day:
      return UCAL_DATE;
    case CalendarUnit::hour:
      return UCAL_HOUR_OF_DAY;
    case CalendarUnit::minute:
      return UCAL_MINUTE;
    case CalendarUnit::second:
      return UCAL_SECOND;
  }
  return UCAL_SECOND;
}

// Months count from 1 here and from 0 in ICU.
constexpr int monthOffset(CalendarUnit unit) { return unit == CalendarUnit::month ? 1 : 0; }

struct Field {
  CalendarUnit unit;
  std::optional<int> DateComponents::*member;
};

// The order, largest unit first, decides results in dateByAdding. One month and one day after 30
// January 2026 goes to 28 February, then 1 March; adding the day first would end on 28 February.
constexpr Field fields[] = {
    {CalendarUnit::year, &DateComponents::year},     {CalendarUnit::month, &DateComponents::month},
    {CalendarUnit::day, &DateComponents::day},       {CalendarUnit::hour, &DateComponents::hour},
    {CalendarUnit::minute, &DateComponents::minute}, {CalendarUnit::second, &DateComponents::second},
};

// ICU works out the time from set fields only when asked, so fields out of range first show up as
// a failure here.
std::optional<Clock::Wall> timeOf(icu::Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return icu_support::fromUDate(millis);
}

}  // namespace

Calendar::Calendar(TimeZone zone) : zone_(std::move(zone)), impl_(std::make_unique<Impl>(zone_)) {}

Calendar::Calendar(const Calendar& other) : Calendar(other.zone_) {}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) {
    zone_ = other.zone_;
    impl_ = std::make_unique<Impl>(zone_);
  }
  return *this;
}

// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
Calendar::~Calendar() = default;

Clock::Wall Calendar::startOfDay(Clock::Wall date) const {
  std::lock_guard lock(impl_->mutex);
  auto& calendar = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(icu_support::toUDate(date), status);
  const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
  const int32_t dayOfYear = calendar.get(UCAL_DAY_OF_YEAR, status);
  if (U_FAILURE(status)) return date;
  // Drops the time of day too, so that the two fields set next name midnight.
  calendar.clear();
  calendar.set(UCAL_EXTENDED_YEAR, year);
  calendar.set(UCAL_DAY_OF_YEAR, dayOfYear);
  // Where midnight falls into a daylight-saving gap, the day starts at the end of the gap.
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  return timeOf(calendar).value_or(date);
}

std::optional<Clock::Wall> Calendar::dateByAdding(const DateComponents& components, Clock::Wall date) const {
  std::lock_guard lock(impl_->mutex);
  auto& calendar = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(icu_support::toUDate(date), status);
  for (const Field& field : fields) {
    if (const auto& amount = components.*field.member) {
      calendar.add(icuField(field.unit), *amount, status);
    }
  }
  // One check after the loop is enough: ICU calls do nothing once status holds a failure.
  if (U_FAILURE(status)) return std::nullopt;
  return timeOf(calendar);
}

DateComponents Calendar::dateComponents(std::initializer_list<CalendarUnit> units, Clock::Wall date) const {
  std::lock_guard lock(impl_->mutex);
  auto& calendar = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(icu_support::toUDate(date), status);
  DateComponents result;
  for (CalendarUnit unit : units) {
    // The extended year carries its own sign, with 1 BC as 0, so no era field is needed.
    const UCalendarDateFields field = unit == CalendarUnit::year ? UCAL_EXTENDED_YEAR : icuField(unit);
    const int32_t value = calendar.get(field, status) + monthOffset(unit);
    if (U_FAILURE(status)) return {};
    for (const Field& f : fields) {
      if (f.unit == unit) result.*f.member = value;
    }
  }
  return result;
}

std::optional<Clock::Wall> Calendar::date(const DateComponents& components) const {
  std::lock_guard lock(impl_->mutex);
  auto& calendar = *impl_->calendar;
  calendar.clear();
  calendar.setLenient(true);
  // Set on each call because the ICU object is reused and startOfDay leaves a different option on
  // it.
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
  for (const Field& field : fields) {
    if (const auto& value = components.*field.member) {
      const UCalendarDateFields icu = field.unit == CalendarUnit::year ? UCAL_EXTENDED_YEAR : icuField(field.unit);
      calendar.set(icu, *value - monthOffset(field.unit));
    }
  }
  return timeOf(calendar);
}

std::optional<Clock::Wall> Calendar::dateBySettingHour(int hour, int minute, Clock::Wall date) const {
  DateComponents day = dateComponents({CalendarUnit::year, CalendarUnit::month, CalendarUnit::day}, date);
  // dateComponents returns all the asked-for fields or none, so the year stands for the three.
  if (!day.year) return std::nullopt;
  day.hour = hour;
  day.minute = minute;
  day.second = 0;
  return this->date(day);
}

std::int64_t Calendar::minutesBetween(Clock::Wall from, Clock::Wall to) {
  return std::chrono::duration_cast<std::chrono::minutes>(to - from).count();
}

std::optional<std::int64_t> Calendar::minutesBetween(const DateComponents& from, const DateComponents& to) const {
  // Both dates are resolved in this zone, so elapsed time is counted: from 00:00 to 12:00 across a
  // one-hour spring change is 660 minutes.
  const auto start = date(from);
  const auto end = date(to);
  if (!start || !end) return std::nullopt;
  return minutesBetween(*start, *end);
}

}  // namespace platform
