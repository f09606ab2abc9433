// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "kit/education/Course.h"

namespace brenvoldkit {

/// Reads courses. List GETs without locale: the envelope's results in the server's order, an
/// empty list without "results".
class EducationApi {
 public:
  /// GET "/education/users/" + uuid + "/courses" (the uuid as one path segment); with a member
  /// type, the filter {"type":"string","fieldName":"memberType","value":<raw value>}.
  static void getCourses(const std::string& userUuid, std::optional<CourseMemberType> memberType,
                         BrenvoldApi::Completion<std::vector<Course>> completion);
  /// GET "/education".
  static void getCourses(BrenvoldApi::Completion<std::vector<Course>> completion);

  static std::string userCoursesPath(const std::string& userUuid);
};

}  // namespace brenvoldkit
