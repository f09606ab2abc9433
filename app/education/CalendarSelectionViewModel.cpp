// SPDX-License-Identifier: Apache-2.0
#include "app/education/CalendarSelectionViewModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace brenvold {

using platform::Clock;

namespace {

using Duration = std::chrono::duration<double>;

// The part of [start, end] that `date` has reached, 0…1. A slot without length (or running
// backwards) has been passed entirely once `date` reaches its end.
double fractionOf(const DateInterval& slot, Clock::Wall date) {
  const double length = Duration(slot.end - slot.start).count();
  if (!(length > 0)) return date >= slot.end ? 1.0 : 0.0;
  // In a slot from 8:00 to 10:00, 8:30 gives 0.25; a date before the slot gives 0 and one after it
  // gives 1.
  return std::clamp(Duration(date - slot.start).count() / length, 0.0, 1.0);
}

Clock::Wall pointIn(const DateInterval& slot, double fraction) {
  const auto length = slot.end - slot.start;
  // Multiplying by a double yields a floating-point duration, which has to be cast back to the
  // clock's own ticks before it can be added.
  return slot.start + std::chrono::duration_cast<Clock::Wall::duration>(length * std::clamp(fraction, 0.0, 1.0));
}

}  // namespace

CalendarSelectionViewModel::CalendarSelectionViewModel(
    const std::optional<brenvoldkit::LessonScheduleSettings>& schedule, Clock::Wall now,
    const platform::Calendar& calendar)
    : calendar_(calendar), today_(calendar_.startOfDay(now)), selection_{now, now} {
  // Building the slots reads calendar_ and today_, so both must be set before this call.
  intervals_ = buildIntervals(schedule, now);
  const auto open =
      std::find_if(intervals_.begin(), intervals_.end(), [&](const Item& i) { return i.interval.end > now; });
  // front() relies on buildIntervals never returning an empty list. With slots 8:00-8:45 and
  // 8:50-9:35, a start at 8:46 selects the second, although it has not begun.
  selection_ = (open != intervals_.end() ? *open : intervals_.front()).interval;
}

Clock::Wall CalendarSelectionViewModel::wallClock(int hour, int minute, Clock::Wall fallback) const {
  return calendar_.dateBySettingHour(hour, minute, today_).value_or(fallback);
}

std::vector<CalendarSelectionViewModel::Item> CalendarSelectionViewModel::defaultIntervals() const {
  std::vector<Item> slots;
  for (int hour = 0; hour < 24; hour += 2) {
    const auto start = wallClock(hour, 0, today_);
    // If the calendar gives no date for the end, the slot's own start stands in, leaving a slot
    // without length and not one that runs backwards.
    slots.push_back({static_cast<std::int64_t>(slots.size()), {start, wallClock(hour + 2, 0, start)}, std::nullopt});
  }
  return slots;
}

std::vector<CalendarSelectionViewModel::Item> CalendarSelectionViewModel::buildIntervals(
    const std::optional<brenvoldkit::LessonScheduleSettings>& schedule, Clock::Wall now) const {
  if (!schedule) return defaultIntervals();
  std::vector<Item> slots;
  for (const auto& hour : schedule->lessonScheduleHours) {
    const auto start = hour.startTime();
    const auto end = hour.endTime();
    // An hour with an unreadable start or end is left out. When none remains, the default slots
    // are used as if there were no schedule.
    if (!start || !end) continue;
    slots.push_back({0, {wallClock(start->hour, start->minute, now), wallClock(end->hour, end->minute, now)}, hour});
  }
  if (slots.empty()) return defaultIntervals();
  // The position lookup walks the slots by start; a schedule listed out of order is sorted.
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Item& a, const Item& b) { return a.interval.start < b.interval.start; });
  // Numbered after the sort, so that index equals the place in the vector, which is how date()
  // counts slots.
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i].index = static_cast<std::int64_t>(i);
  return slots;
}

// The walk stops at the first later start, so it depends on the sorted order. A date in a break
// belongs to the slot before it: between 8:00-8:45 and 8:50-9:35, 8:47 gives the first slot with
// fraction 1.
CalendarSelectionViewModel::Position CalendarSelectionViewModel::position(Clock::Wall date) const {
  const Item* slot = &intervals_.front();
  for (const auto& item : intervals_) {
    if (item.interval.start > date) break;
    slot = &item;
  }
  return {*slot, fractionOf(slot->interval, date)};
}

// With thirds, 2.5 becomes 2 + 2/3, while 2.1 rounds down to 2 and so means the end of slot 1. A
// position that is not finite counts as 0.
Clock::Wall CalendarSelectionViewModel::date(double atPosition, int division) const {
  const auto count = static_cast<double>(intervals_.size());
  const double p = std::isfinite(atPosition) ? std::clamp(atPosition, 0.0, count) : 0.0;
  const double d = division > 0 ? division : 1;
  auto n = static_cast<std::size_t>(std::trunc(p));
  double f = std::round((p - static_cast<double>(n)) * d) / d;
  // Besides choosing the earlier slot's end over the next one's start, this keeps the index in
  // range: a position equal to the slot count would otherwise read past the last slot.
  if (n >= 1 && f == 0) {
    n -= 1;
    f = 1;
  }
  return pointIn(intervals_[n].interval, f);
}

void CalendarSelectionViewModel::setSelection(DateInterval selection) {
  // Stored before the call, so an observer that reads selection() sees the new value. It is told
  // even when the value is unchanged.
  selection_ = selection;
  if (auto observer = observer_.lock()) observer->dataDidChange();
}

void CalendarSelectionViewModel::updateCurrentTime(Clock::Wall now) {
  setSelection(now > selection_.end ? DateInterval{now, now} : DateInterval{now, selection_.end});
}

// With a slot 8:00-8:45 and a start at 8:20, position 0.3 snaps to 8:15. That is not after the
// start, so the end becomes 8:45.
void CalendarSelectionViewModel::dragEnd(double toPosition) {
  const auto t = date(toPosition, kDivision);
  if (t > selection_.start) return setSelection({selection_.start, t});
  const auto slotEnd = position(selection_.start).item.interval.end;
  setSelection({selection_.start, std::max(slotEnd, selection_.start)});
}

void CalendarSelectionViewModel::addStep() {
  auto end = selection_.end + std::chrono::minutes(kStepMinutes);
  end = std::min(end, lastItem().interval.end);
  // When the start lies after the last slot, the cap above would put the end before it. With a
  // last end of 15:30 and a start of 16:00, the end stays at 16:00.
  setSelection({selection_.start, std::max(end, selection_.start)});
}

bool CalendarSelectionViewModel::setEnd(Clock::Wall end) {
  // An end equal to the start is refused too, and a refusal leaves the observer uncalled.
  if (!(selection_.start < end)) return false;
  setSelection({selection_.start, end});
  return true;
}

std::optional<Clock::Wall> CalendarSelectionViewModel::typedTime(std::string_view text) const {
  const auto time = brenvoldkit::LessonScheduleHour::parseTimeOfDay(std::string(text));
  if (!time) return std::nullopt;
  return calendar_.dateBySettingHour(time->hour, time->minute, today_);
}

}  // namespace brenvold
