// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Calendar.h"

#include <gtest/gtest.h>

#include "platform/foundation/Date.h"

namespace platform {
namespace {

Clock::Wall utc(std::int64_t secondsSince1970) { return Clock::Wall{std::chrono::seconds{secondsSince1970}}; }

// Berlin moves to summer time on 2026-03-29 (02:00 → 03:00) and back on 2026-10-25 (03:00 → 02:00).
class CalendarTest : public ::testing::Test {
 protected:
  Calendar berlin{*TimeZone::named("Europe/Berlin")};
  const Clock::Wall march28Noon = utc(1774695600);  // 2026-03-28 12:00 CET = 11:00Z
};

TEST_F(CalendarTest, StartOfDayOnAndAroundDaylightSavingChanges) {
  EXPECT_EQ(berlin.startOfDay(march28Noon), utc(1774652400));      // 03-28 00:00 CET
  EXPECT_EQ(berlin.startOfDay(utc(1774785600)), utc(1774738800));  // 03-29 (23 hours long)
  EXPECT_EQ(berlin.startOfDay(utc(1774738800)), utc(1774738800));  // midnight itself
  const auto nextDay = berlin.dateByAdding({.day = 1}, berlin.startOfDay(utc(1774785600)));
  EXPECT_EQ(Calendar::minutesBetween(berlin.startOfDay(utc(1774785600)), *nextDay), 23 * 60);
  const auto autumn = berlin.startOfDay(utc(1792929600));  // 2026-10-25 12:00
  EXPECT_EQ(Calendar::minutesBetween(autumn, *berlin.dateByAdding({.day = 1}, autumn)), 25 * 60);

  // São Paulo skipped midnight on 2018-11-04: that day began at 01:00 local (03:00Z).
  const Calendar saoPaulo(*TimeZone::named("America/Sao_Paulo"));
  EXPECT_EQ(saoPaulo.startOfDay(utc(1541343600)), utc(1541300400));
}

TEST_F(CalendarTest, AddingDaysKeepsWallTimeWhileHoursCountElapsedTime) {
  EXPECT_EQ(berlin.dateByAdding({.day = 1}, march28Noon), utc(1774778400));    // 03-29 12:00 CEST
  EXPECT_EQ(berlin.dateByAdding({.hour = 24}, march28Noon), utc(1774782000));  // 03-29 13:00 CEST
  EXPECT_EQ(berlin.dateByAdding({.hour = 1, .minute = 30}, utc(1774744200)),   // 01:30 CET + 1:30
            utc(1774749600));                                                  // = 04:00 CEST
  EXPECT_EQ(berlin.dateByAdding({.minute = -90}, utc(1774749600)), utc(1774744200));
  EXPECT_EQ(berlin.dateByAdding({}, march28Noon), march28Noon);
  const auto local = berlin.dateComponents({CalendarUnit::hour, CalendarUnit::minute},
                                           *berlin.dateByAdding({.hour = 2}, utc(1774742400)));  // 01:00 CET
  EXPECT_EQ(local, (DateComponents{.hour = 4, .minute = 0}));
}

TEST_F(CalendarTest, ComponentsAndDatesFromComponents) {
  const auto units = {CalendarUnit::year, CalendarUnit::month,  CalendarUnit::day,
                      CalendarUnit::hour, CalendarUnit::minute, CalendarUnit::second};
  EXPECT_EQ(berlin.dateComponents(units, utc(1774778400 + 59)),
            (DateComponents{.year = 2026, .month = 3, .day = 29, .hour = 12, .minute = 0, .second = 59}));
  EXPECT_EQ(Calendar(TimeZone::gmt()).dateComponents({CalendarUnit::hour}, march28Noon), (DateComponents{.hour = 11}));

  // Lenient: minute 60 is the next hour, day 32 the next month; a time in the gap moves forward.
  EXPECT_EQ(berlin.date({.year = 2026, .month = 3, .day = 28, .hour = 11, .minute = 60}), march28Noon);
  EXPECT_EQ(berlin.date({.year = 2026, .month = 2, .day = 32, .hour = 12}),
            berlin.date({.year = 2026, .month = 3, .day = 4, .hour = 12}));
  EXPECT_EQ(berlin.date({.year = 2026, .month = 3, .day = 29, .hour = 2, .minute = 30}),
            utc(1774747800));                   // 03:30 CEST
  EXPECT_EQ(berlin.date({.hour = 1}), utc(0));  // unset fields count from 1970-01-01
}

TEST_F(CalendarTest, SettingWallClockTimeKeepsThePrintedTimeOnChangeDays) {
  const Clock::Wall springNoon = utc(1774778400);  // 2026-03-29 12:00 CEST, a 23-hour day
  // 08:00 on the wall clock, where adding eight hours to the day's start lands on 09:00.
  EXPECT_EQ(berlin.dateBySettingHour(8, 0, springNoon), utc(1774764000));
  EXPECT_EQ(berlin.dateByAdding({.hour = 8}, berlin.startOfDay(springNoon)), utc(1774767600));
  EXPECT_EQ(berlin.dateBySettingHour(2, 30, springNoon), utc(1774747800));  // skipped: 03:30 CEST
  EXPECT_EQ(berlin.dateBySettingHour(24, 0, springNoon), utc(1774821600));  // the next midnight
  EXPECT_EQ(berlin.dateBySettingHour(0, 0, springNoon), berlin.startOfDay(springNoon));
  // 02:30 happens twice on 2026-10-25: the later one (CET) is taken.
  EXPECT_EQ(berlin.dateBySettingHour(2, 30, utc(1792929600)), utc(1792891800));
  // The day is the calendar's day of `date`, not UTC's: 00:30 CET on 03-28 is 23:30Z of 03-27.
  EXPECT_EQ(berlin.dateBySettingHour(12, 0, utc(1774654200)), march28Noon);
}

TEST_F(CalendarTest, MinutesBetweenDatesAndComponents) {
  EXPECT_EQ(Calendar::minutesBetween(utc(0), utc(90 * 60)), 90);
  EXPECT_EQ(Calendar::minutesBetween(utc(90 * 60), utc(0)), -90);
  EXPECT_EQ(Calendar::minutesBetween(utc(0), utc(119)), 1);   // truncated
  EXPECT_EQ(Calendar::minutesBetween(utc(119), utc(0)), -1);  // toward zero
  EXPECT_EQ(berlin.minutesBetween(DateComponents{.hour = 8, .minute = 15}, DateComponents{.hour = 9, .minute = 45}),
            90);
  // Across the spring change the wall clock shows 3 hours, 2 of which elapse.
  EXPECT_EQ(berlin.minutesBetween(DateComponents{.year = 2026, .month = 3, .day = 29, .hour = 1},
                                  DateComponents{.year = 2026, .month = 3, .day = 29, .hour = 4}),
            120);
}

}  // namespace
}  // namespace platform
