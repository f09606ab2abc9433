// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Color.h"
#include "platform/ui/Button.h"

namespace brenvold {

/// The look of the lesson time picker: its colours, its time texts ("H:mm" in the device's zone)
/// and its two button styles. One shared theme, made on first use; its tint is the configuration's
/// at that moment.
class CalendarTheme {
 public:
  /// The colours of a timetable row.
  struct CellTheme {
    platform::Color textColor;
  };

  static const CalendarTheme& shared();

  const platform::Color& tintColor() const { return tintColor_; }
  const CellTheme& themesCellDefault() const { return cellDefault_; }
  /// Inside the selection of a running lesson (white on the tint).
  const CellTheme& themesCellSelectingInPendingLesson() const { return cellSelectingInPendingLesson_; }
  /// Inside the selection of a lesson in preparation (the tint on white).
  const CellTheme& themesCellSelecting() const { return cellSelecting_; }
  /// A slot that ended before the selection starts.
  const CellTheme& themesCellDisabled() const { return cellDisabled_; }

  /// The time as "H:mm".
  std::string timeText(platform::Clock::Wall date) const;
  /// "H:mm - H:mm".
  std::string intervalText(platform::Clock::Wall start, platform::Clock::Wall end) const;
  void styleOutlineButton(platform::ui::Button& button) const;
  void styleFilledButton(platform::ui::Button& button) const;

 private:
  CalendarTheme();

  platform::Color tintColor_;
  CellTheme cellDefault_;
  CellTheme cellSelectingInPendingLesson_;
  CellTheme cellSelecting_;
  CellTheme cellDisabled_;
};

}  // namespace brenvold
