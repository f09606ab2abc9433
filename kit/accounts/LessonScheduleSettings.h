// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/LessonScheduleHour.h"
#include "kit/accounts/Settings.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A school's daily schedule of lesson hours, in the server's order. "lessonScheduleHours" is
/// required; "type" is never read or written.
struct LessonScheduleSettings final : Settings {
  std::optional<std::string> timeZoneId;
  std::vector<LessonScheduleHour> lessonScheduleHours;

  SettingsType type() const override { return SettingsType::lessonSchedule; }

  platform::Json toJson() const override;

  friend bool operator==(const LessonScheduleSettings&, const LessonScheduleSettings&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("organizationUuid", r.organizationUuid);
    f("timeZoneId", r.timeZoneId);
    f("lessonScheduleHours", r.lessonScheduleHours);
  }
};

}  // namespace brenvoldkit
