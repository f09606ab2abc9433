// SPDX-License-Identifier: Apache-2.0
#include "kit/education/EducationApi.h"

#include <memory>

#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

// Builds the education paths and hands them to the shared list request, which delivers the decoded
// courses to the caller's completion.
std::string EducationApi::userCoursesPath(const std::string& userUuid) {
  return "/education/users/" + platform::percentEncodePathSegment(userUuid) + "/courses";
}

void EducationApi::getCourses(const std::string& userUuid, std::optional<CourseMemberType> memberType,
                              BrenvoldApi::Completion<std::vector<Course>> completion) {
  // Stays null without a member type, so the request then carries no filter.
  std::shared_ptr<Filter> filter;
  // A given `unknown` is not dropped: it filters by "UNKNOWN", just as teacher filters by
  // "TEACHER".
  if (memberType) filter = std::make_shared<StringFilter>("memberType", std::string(platform::rawValue(*memberType)));
  BrenvoldApi::getResults<Course>(userCoursesPath(userUuid), filter, std::nullopt, std::move(completion));
}

void EducationApi::getCourses(BrenvoldApi::Completion<std::vector<Course>> completion) {
  BrenvoldApi::getResults<Course>("/education", nullptr, std::nullopt, std::move(completion));
}

}  // namespace brenvoldkit
