// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One lesson hour of a school's schedule. The times of day travel as "HH:mm" texts under the keys
/// "startTime" and "endTime".
struct LessonScheduleHour {
  /// A time of day: only hour and minute.
  struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
  };

  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> startTimeString;
  std::optional<std::string> endTimeString;

  /// Hour and minute of `startTimeString`; no value when it is absent or not an "HH:mm" time.
  std::optional<TimeOfDay> startTime() const { return parseTimeOfDay(startTimeString); }
  std::optional<TimeOfDay> endTime() const { return parseTimeOfDay(endTimeString); }

  /// Reads "HH:mm" (the hour may have one digit): hour 0-23, minute 0-59, nothing around it.
  static std::optional<TimeOfDay> parseTimeOfDay(const std::optional<std::string>& text);

  friend bool operator==(const LessonScheduleHour&, const LessonScheduleHour&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("description", r.description);
    f("startTime", r.startTimeString);
    f("endTime", r.endTimeString);
  }
};

}  // namespace brenvoldkit
