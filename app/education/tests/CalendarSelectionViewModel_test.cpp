// SPDX-License-Identifier: Apache-2.0
#include "app/education/CalendarSelectionViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace brenvold {
namespace {

using brenvoldkit::LessonScheduleHour;
using brenvoldkit::LessonScheduleSettings;
using platform::Clock;

struct CountingObserver : DataChangeObserver {
  int changes = 0;
  void dataDidChange() override { ++changes; }
};

// Berlin changes to summer time on 2026-03-29 and back on 2026-10-25; 2026-03-27 is an ordinary day.
class CalendarSelectionViewModelTest : public ::testing::Test {
 protected:
  Clock::Wall at(int hour, int minute, int day = 27, int month = 3) const {
    return *berlin.date({.year = 2026, .month = month, .day = day, .hour = hour, .minute = minute, .second = 0});
  }
  /// "H:mm" on the wall clock, with the day when it is not the day of `day`.
  std::string text(Clock::Wall date, int day = 27) const {
    const auto c = berlin.dateComponents(
        {platform::CalendarUnit::day, platform::CalendarUnit::hour, platform::CalendarUnit::minute}, date);
    std::string out = std::to_string(*c.hour) + ":" + (*c.minute < 10 ? "0" : "") + std::to_string(*c.minute);
    return *c.day == day ? out : out + " (day " + std::to_string(*c.day) + ")";
  }
  std::string text(const DateInterval& interval, int day = 27) const {
    return text(interval.start, day) + "-" + text(interval.end, day);
  }
  std::vector<std::string> slots(const CalendarSelectionViewModel& model, int day = 27) const {
    std::vector<std::string> out;
    for (const auto& item : model.intervals()) {
      EXPECT_EQ(item.index, static_cast<std::int64_t>(out.size()));
      out.push_back(text(item.interval, day));
    }
    return out;
  }
  static LessonScheduleSettings schedule(
      const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>& hours) {
    LessonScheduleSettings settings;
    int n = 1;
    for (const auto& [start, end] : hours) {
      settings.lessonScheduleHours.push_back({std::to_string(n++), std::nullopt, start, end});
    }
    return settings;
  }
  CalendarSelectionViewModel model(Clock::Wall now) const { return CalendarSelectionViewModel(school, now, berlin); }

  platform::Calendar berlin{*platform::TimeZone::named("Europe/Berlin")};
  const LessonScheduleSettings school =
      schedule({{"08:00", "08:45"}, {"08:50", "09:35"}, {"09:55", "10:40"}, {"10:45", "11:30"}});
};

TEST_F(CalendarSelectionViewModelTest, SlotsComeFromTheScheduleElseTheDefaultSlots) {
  const std::vector<std::string> defaults = {"0:00-2:00",   "2:00-4:00",   "4:00-6:00",   "6:00-8:00",
                                             "8:00-10:00",  "10:00-12:00", "12:00-14:00", "14:00-16:00",
                                             "16:00-18:00", "18:00-20:00", "20:00-22:00", "22:00-0:00 (day 28)"};
  const struct {
    const char* name;
    std::optional<LessonScheduleSettings> schedule;
    std::vector<std::string> expected;
  } cases[] = {
      {"school", school, {"8:00-8:45", "8:50-9:35", "9:55-10:40", "10:45-11:30"}},
      {"unusable hours skipped",
       schedule({{"8:00", "8:45"}, {std::nullopt, "9:00"}, {"9:00", "9.45"}, {"25:00", "26:00"}, {"13:00", "13:45"}}),
       {"8:00-8:45", "13:00-13:45"}},
      {"no schedule", std::nullopt, defaults},
      {"no usable hour", schedule({{std::nullopt, std::nullopt}, {"x", "y"}}), defaults},
      {"empty schedule", LessonScheduleSettings{}, defaults},
  };
  for (const auto& c : cases) {
    const CalendarSelectionViewModel m(c.schedule, at(7, 0), berlin);
    EXPECT_EQ(slots(m), c.expected) << c.name;
    EXPECT_EQ(m.today(), at(0, 0)) << c.name;
  }
  const auto m = model(at(7, 0));
  EXPECT_EQ(m.intervals()[2].lesson->name, "3");
  EXPECT_FALSE(CalendarSelectionViewModel(std::nullopt, at(7, 0), berlin).intervals()[0].lesson);
  EXPECT_EQ(text(m.firstItem().interval), "8:00-8:45");
  EXPECT_EQ(text(m.lastItem().interval), "10:45-11:30");
}

TEST_F(CalendarSelectionViewModelTest, SelectionStartsAtTheNextSlotAndFollowsTheMinuteTick) {
  const struct {
    int hour, minute;
    const char* initial;
    const char* afterTick;
  } cases[] = {
      {7, 0, "8:00-8:45", "7:00-8:45"},
      {10, 20, "9:55-10:40", "10:20-10:40"},
      {10, 42, "10:45-11:30", "10:42-11:30"},  // in a break: the next slot
      {12, 0, "8:00-8:45", "12:00-12:00"},     // every slot ended: the first, collapsed by the tick
  };
  for (const auto& c : cases) {
    auto m = model(at(c.hour, c.minute));
    EXPECT_EQ(text(m.selection()), c.initial) << c.hour << ":" << c.minute;
    m.updateCurrentTime(at(c.hour, c.minute));
    EXPECT_EQ(text(m.selection()), c.afterTick) << c.hour << ":" << c.minute;
  }
  // A tick later than the end collapses the selection at that time.
  auto m = model(at(10, 20));
  m.updateCurrentTime(at(10, 41));
  EXPECT_EQ(text(m.selection()), "10:41-10:41");
}

TEST_F(CalendarSelectionViewModelTest, PositionsAndTimesConvertAtSlotEdgesInsideAndOutsideTheDay) {
  const auto m = model(at(7, 0));
  const struct {
    int hour, minute, second;
    std::int64_t slot;
    double fraction;
  } positions[] = {
      {6, 0, 0, 0, 0.0},  // before the first slot
      {8, 0, 0, 0, 0.0},  {8, 22, 30, 0, 0.5}, {8, 45, 0, 0, 1.0},
      {8, 47, 0, 0, 1.0},                                           // in the break: the earlier slot, ended
      {8, 50, 0, 1, 0.0}, {11, 30, 0, 3, 1.0}, {23, 0, 0, 3, 1.0},  // after the last slot
  };
  for (const auto& p : positions) {
    const auto found = m.position(at(p.hour, p.minute) + std::chrono::seconds(p.second));
    EXPECT_EQ(found.item.index, p.slot) << p.hour << ":" << p.minute;
    EXPECT_DOUBLE_EQ(found.fraction, p.fraction) << p.hour << ":" << p.minute;
  }

  const struct {
    double position;
    const char* time;
  } times[] = {
      {0.0, "8:00"},  {0.5, "8:30"},                    // halves round away from zero: 1.5 thirds is 2
      {1.0, "8:45"},  {1.1, "8:45"},   {1.2, "9:05"},   // a whole position is the end of the slot before
      {2.0, "9:35"},  {3.5, "11:15"},  {4.0, "11:30"},  // the number of slots: the end of the last
      {-1.0, "8:00"}, {99.0, "11:30"}, {NAN, "8:00"},   // outside: clamped
  };
  for (const auto& t : times) EXPECT_EQ(text(m.date(t.position, 3)), t.time) << t.position;
  EXPECT_EQ(text(m.date(1.5, 0)), "9:35");  // no division: whole slots
}

TEST_F(CalendarSelectionViewModelTest, DraggedSteppedAndTypedEnds) {
  auto observer = std::make_shared<CountingObserver>();
  auto m = model(at(10, 20));
  m.setObserver(observer);
  m.updateCurrentTime(at(10, 20));
  ASSERT_EQ(text(m.selection()), "10:20-10:40");

  m.dragEnd(3.33);  // a third into the last slot
  EXPECT_EQ(text(m.selection()), "10:20-11:00");
  m.dragEnd(1.5);  // above the start: the end of the slot holding the start
  EXPECT_EQ(text(m.selection()), "10:20-10:40");
  m.dragEnd(10.0);  // below the last row
  EXPECT_EQ(text(m.selection()), "10:20-11:30");

  ASSERT_TRUE(m.setEnd(at(11, 25)));
  m.addStep();
  EXPECT_EQ(text(m.selection()), "10:20-11:30");
  m.addStep();
  EXPECT_EQ(text(m.selection()), "10:20-11:30");

  // Typed: "H:mm" and "HH:mm" on the model's day; taken unclamped when later than the start.
  const struct {
    const char* typed;
    std::optional<std::string> time;
  } typed[] = {{"9:05", "9:05"},        {"09:05", "9:05"},        {"23:00", "23:00"},     {"0:00", "0:00"},
               {"24:00", std::nullopt}, {"9:5", std::nullopt},    {"9.05", std::nullopt}, {" 9:05", std::nullopt},
               {"", std::nullopt},      {"9:05 pm", std::nullopt}};
  for (const auto& t : typed) {
    const auto date = m.typedTime(t.typed);
    EXPECT_EQ(date ? std::optional<std::string>(text(*date)) : std::nullopt, t.time) << t.typed;
  }
  const int before = observer->changes;
  EXPECT_FALSE(m.setEnd(*m.typedTime("10:20")));  // not later than the start: ignored, nobody told
  EXPECT_FALSE(m.setEnd(*m.typedTime("9:05")));
  EXPECT_EQ(observer->changes, before);
  EXPECT_TRUE(m.setEnd(*m.typedTime("23:00")));
  EXPECT_EQ(text(m.selection()), "10:20-23:00");
  m.addStep();  // pulled back to the last slot's end
  EXPECT_EQ(text(m.selection()), "10:20-11:30");
  EXPECT_EQ(observer->changes, before + 2);
}

TEST_F(CalendarSelectionViewModelTest, SelectionEndNeverFallsBeforeItsStart) {
  // Started in a break, after the slot it lies in: a drag up gives the start, not that slot's end.
  auto inBreak = model(at(10, 42));
  inBreak.updateCurrentTime(at(10, 42));
  inBreak.dragEnd(2.5);
  EXPECT_EQ(text(inBreak.selection()), "10:42-10:42");
  // After school: a step cannot go back to the last slot's end.
  auto late = model(at(16, 0));
  late.updateCurrentTime(at(16, 0));
  late.addStep();
  EXPECT_EQ(text(late.selection()), "16:00-16:00");
}

TEST_F(CalendarSelectionViewModelTest, ZeroLengthAndUnorderedSlotsGiveDefinedPositions) {
  const CalendarSelectionViewModel m(
      schedule({{"10:45", "11:30"}, {"08:00", "08:45"}, {"09:40", "09:40"}, {"08:50", "09:35"}, {"23:00", "01:00"}}),
      at(7, 0), berlin);
  // Sorted by start; the rows count in that order.
  EXPECT_EQ(slots(m), (std::vector<std::string>{"8:00-8:45", "8:50-9:35", "9:40-9:40", "10:45-11:30", "23:00-1:00"}));
  EXPECT_EQ(m.intervals()[3].lesson->name, "1");
  const struct {
    int hour, minute;
    std::int64_t slot;
    double fraction;
  } cases[] = {
      {9, 0, 1, 2.0 / 9}, {9, 39, 1, 1.0},  {9, 40, 2, 1.0},   // a slot without length has ended once it began
      {10, 0, 2, 1.0},    {10, 45, 3, 0.0}, {23, 30, 4, 1.0},  // a slot ending before it starts
  };
  for (const auto& c : cases) {
    const auto p = m.position(at(c.hour, c.minute));
    EXPECT_EQ(p.item.index, c.slot) << c.hour << ":" << c.minute;
    EXPECT_TRUE(std::isfinite(p.fraction));
    EXPECT_NEAR(p.fraction, c.fraction, 1e-12) << c.hour << ":" << c.minute;
  }
  EXPECT_EQ(text(m.date(2.5, 3)), "9:40");
  EXPECT_EQ(text(m.date(3.0, 3)), "9:40");
}

TEST_F(CalendarSelectionViewModelTest, DaylightSavingChangeDaysKeepThePrintedTimes) {
  // 2026-03-29: the clock jumps from 2:00 to 3:00. The school's hours stay as printed and 45 minutes long.
  const CalendarSelectionViewModel spring(school, at(10, 20, 29), berlin);
  EXPECT_EQ(slots(spring, 29), (std::vector<std::string>{"8:00-8:45", "8:50-9:35", "9:55-10:40", "10:45-11:30"}));
  EXPECT_EQ(spring.intervals()[0].interval.end - spring.intervals()[0].interval.start, std::chrono::minutes(45));
  EXPECT_EQ(text(spring.selection(), 29), "9:55-10:40");
  EXPECT_DOUBLE_EQ(spring.position(at(8, 30, 29)).fraction, 30.0 / 45);
  // The default slots: 2:00 does not exist that day and stands at 3:00; the day still ends at midnight.
  const CalendarSelectionViewModel springDefault(std::nullopt, at(10, 20, 29), berlin);
  const auto springSlots = slots(springDefault, 29);
  EXPECT_EQ(springSlots[0], "0:00-3:00");
  EXPECT_EQ(springSlots[1], "3:00-4:00");
  EXPECT_EQ(springSlots[11], "22:00-0:00 (day 30)");

  // 2026-10-25: 2:00 to 3:00 happens twice; 2:00 is the later one, so the day's slots still end at midnight.
  const CalendarSelectionViewModel autumn(school, at(10, 20, 25, 10), berlin);
  EXPECT_EQ(slots(autumn, 25), (std::vector<std::string>{"8:00-8:45", "8:50-9:35", "9:55-10:40", "10:45-11:30"}));
  const CalendarSelectionViewModel autumnDefault(std::nullopt, at(10, 20, 25, 10), berlin);
  EXPECT_EQ(autumnDefault.intervals()[0].interval.end - autumnDefault.intervals()[0].interval.start,
            std::chrono::hours(3));
  EXPECT_EQ(slots(autumnDefault, 25)[11], "22:00-0:00 (day 26)");
  EXPECT_EQ(text(*autumn.typedTime("9:05"), 25), "9:05");
}

}  // namespace
}  // namespace brenvold
