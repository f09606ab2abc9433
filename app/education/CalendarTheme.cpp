// SPDX-License-Identifier: Apache-2.0
#include "app/education/CalendarTheme.h"

#include "app/education/EducationTheme.h"
#include "platform/foundation/DateFormatter.h"

namespace brenvold {

using platform::Color;

// Gathers the picker's colours, time texts and button looks in one object, read through shared().
// The tint is taken from the education theme first, because the selecting row colour and both
// button styles reuse it; tintColor_ must stay declared ahead of cellSelecting_.
CalendarTheme::CalendarTheme()
    : tintColor_(educationThemeColor()),
      cellDefault_{Color::black()},
      cellSelectingInPendingLesson_{Color::whiteColor()},
      cellSelecting_{tintColor_},
      cellDisabled_{Color::white(201.0 / 255.0)} {}

// The local static is built once, even if threads race for the first call, so a later change of
// the configured colour does not reach it.
const CalendarTheme& CalendarTheme::shared() {
  static const CalendarTheme theme;
  return theme;
}

std::string CalendarTheme::timeText(platform::Clock::Wall date) const {
  // Made per use: the device's zone of the moment, as the timetable's own calendar.
  return platform::DateFormatter("H:mm").stringFromDate(date);
}

std::string CalendarTheme::intervalText(platform::Clock::Wall start, platform::Clock::Wall end) const {
  // The hour has no leading zero: 8:05 and 9:30 give "8:05 - 9:30".
  return timeText(start) + " - " + timeText(end);
}

// Leaves background and title colour as the button had them; the filled style sets both.
void CalendarTheme::styleOutlineButton(platform::ui::Button& button) const {
  button.layer().cornerRadius = 4;
  button.layer().borderWidth = 1;
  button.layer().borderColor = tintColor_;
  button.setContentEdgeInsets({0, 10, 0, 10});
}

void CalendarTheme::styleFilledButton(platform::ui::Button& button) const {
  button.layer().cornerRadius = 4;
  button.setBackgroundColor(tintColor_);
  button.setTitleColor(Color::whiteColor(), platform::ui::ControlState::normal);
  button.setContentEdgeInsets({8, 16, 8, 16});
}

}  // namespace brenvold
