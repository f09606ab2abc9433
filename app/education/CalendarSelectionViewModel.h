// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/education/DateInterval.h"
#include "kit/accounts/LessonScheduleSettings.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"

namespace brenvold {

/// Told after every change of a time model's selection.
class DataChangeObserver {
 public:
  virtual ~DataChangeObserver() = default;
  virtual void dataDidChange() = 0;
};

/// Today's timetable as slots, one per lesson hour of the school's schedule (or twelve two-hour
/// slots without one), and the interval a teacher chooses for a lesson: it starts now or at the
/// next slot, and its end is dragged, stepped or typed. A position on the timetable is slot index
/// plus the fraction of that slot (3.5: the middle of the fourth slot).
///
/// Slots stand at today's wall-clock hour and minute in the device's calendar, so a timetable
/// shows the hours the school printed also on a daylight-saving change day. The schedule's own
/// time zone is not applied. Hours out of order are sorted by start; a slot without length counts
/// as ended once it has begun. No operation leaves the selection's end before its start.
///
/// The calendar and today are fixed at creation. Main thread only; the observer is called inside
/// the operation that changed the selection.
class CalendarSelectionViewModel {
 public:
  struct Item {
    /// The slot's row, from 0.
    std::int64_t index = 0;
    DateInterval interval;
    /// The schedule's hour; none for the default slots.
    std::optional<brenvoldkit::LessonScheduleHour> lesson;
  };
  /// A point in time on the timetable: its slot and the part of that slot, 0 to 1.
  struct Position {
    Item item;
    double fraction = 0;
  };

  static constexpr int kDivision = 3;
  static constexpr int kStepMinutes = 15;

  /// Slots from the schedule (absent: the default slots) on the day of `now`; the selection is
  /// the first slot that has not ended by `now`, else the first slot.
  CalendarSelectionViewModel(const std::optional<brenvoldkit::LessonScheduleSettings>& schedule,
                             platform::Clock::Wall now,
                             const platform::Calendar& calendar = platform::Calendar::current());

  const platform::Calendar& calendar() const { return calendar_; }
  platform::Clock::Wall today() const { return today_; }
  int division() const { return kDivision; }
  int stepMinutes() const { return kStepMinutes; }
  /// Never empty.
  const std::vector<Item>& intervals() const { return intervals_; }
  const Item& firstItem() const { return intervals_.front(); }
  const Item& lastItem() const { return intervals_.back(); }
  const DateInterval& selection() const { return selection_; }

  void setObserver(std::weak_ptr<DataChangeObserver> observer) { observer_ = std::move(observer); }

  /// The twelve two-hour slots of `today`, 0:00 to 24:00.
  std::vector<Item> defaultIntervals() const;

  /// The last slot that starts at or before `date` (the first slot for an earlier date) and how
  /// far `date` is into it, clamped to 0…1.
  Position position(platform::Clock::Wall date) const;
  /// The time at a position, its fraction snapped to 1/`division` of the slot; a whole position
  /// n ≥ 1 is the end of slot n − 1. Positions outside 0…(number of slots) are clamped into it.
  platform::Clock::Wall date(double atPosition, int division) const;

  /// The minute tick: a selection that has ended collapses to (now, now); otherwise it starts now.
  void updateCurrentTime(platform::Clock::Wall now);
  /// The end dragged to a position (snapped to thirds). Not after the start: the end of the slot
  /// that holds the start (and the start itself when that slot ended before it).
  void dragEnd(double toPosition);
  /// 15 minutes more, but not past the end of the last slot (nor before the start).
  void addStep();
  /// A typed end, taken unclamped when later than the start; otherwise nothing happens. Answers
  /// whether it was taken.
  bool setEnd(platform::Clock::Wall end);
  /// A time typed as "H:mm" or "HH:mm" on the model's day, at that wall-clock time; none for any
  /// other text.
  std::optional<platform::Clock::Wall> typedTime(std::string_view text) const;

 private:
  std::vector<Item> buildIntervals(const std::optional<brenvoldkit::LessonScheduleSettings>& schedule,
                                   platform::Clock::Wall now) const;
  /// Today at the wall-clock time; `fallback` when the calendar gives no date.
  platform::Clock::Wall wallClock(int hour, int minute, platform::Clock::Wall fallback) const;
  void setSelection(DateInterval selection);

  std::weak_ptr<DataChangeObserver> observer_;
  platform::Calendar calendar_;
  platform::Clock::Wall today_;
  std::vector<Item> intervals_;
  DateInterval selection_;
};

}  // namespace brenvold
