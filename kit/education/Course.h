// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Who takes part in a course. All four lists are required keys and always written.
struct CourseDetails {
  std::vector<std::string> studentUsers;
  std::vector<std::string> studentGroups;
  std::vector<std::string> teacherUsers;
  std::vector<std::string> teacherGroups;

  friend bool operator==(const CourseDetails&, const CourseDetails&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("studentUsers", r.studentUsers);
    f("studentGroups", r.studentGroups);
    f("teacherUsers", r.teacherUsers);
    f("teacherGroups", r.teacherGroups);
  }
};

/// A school class of the server's education module. Every key is optional (absent or null: no
/// value) and left out without value; a "details" object must be complete.
struct Course {
  std::optional<std::string> uuid;
  std::optional<std::string> name;
  std::optional<std::string> desc;
  std::optional<std::int64_t> courseId;
  std::optional<CourseDetails> details;
  std::optional<std::string> organizationUuid;

  friend bool operator==(const Course&, const Course&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("name", r.name);
    f("desc", r.desc);
    f("courseId", r.courseId);
    f("details", r.details);
    f("organizationUuid", r.organizationUuid);
  }
};

/// The role in which a user's courses are asked for. Only ever a filter value: it has no
/// catch-all case and its `unknown` is written "UNKNOWN".
enum class CourseMemberType { student, teacher, unknown };

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::CourseMemberType> {
  using E = brenvoldkit::CourseMemberType;
  static constexpr std::array cases{
      std::pair{E::student, std::string_view{"STUDENT"}},
      std::pair{E::teacher, std::string_view{"TEACHER"}},
      std::pair{E::unknown, std::string_view{"UNKNOWN"}},
  };
};
