// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/LessonScheduleSettings.h"

namespace brenvoldkit {

platform::DecodeResult<LessonScheduleSettings> LessonScheduleSettings::fromJson(const platform::Json& json,
                                                                                const std::string& path) {
  LessonScheduleSettings s;
  platform::JsonObjectReader in(json, path);
  in.optional("uuid", s.uuid).optional("organizationUuid", s.organizationUuid);
  in.optional("timeZoneId", s.timeZoneId).required("lessonScheduleHours", s.lessonScheduleHours);
  return in.finish(std::move(s));
}

platform::Json LessonScheduleSettings::toJson() const {
  platform::JsonObjectWriter out;
  out.set("uuid", uuid).set("organizationUuid", organizationUuid);
  out.set("timeZoneId", timeZoneId).set("lessonScheduleHours", lessonScheduleHours);
  return out.take();
}

}  // namespace brenvoldkit
