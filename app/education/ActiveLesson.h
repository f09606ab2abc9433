// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/accounts/UserGroupInfo.h"
#include "kit/education/Lesson.h"

namespace brenvold {

/// The lesson a classroom runs, shared with its students grid: the lesson as the server last
/// answered it, and its students by name. Main thread only.
class ActiveLesson {
 public:
  explicit ActiveLesson(std::shared_ptr<brenvoldkit::Lesson> lesson) : lesson(std::move(lesson)) {}

  /// Never nullptr; replaced by every reread.
  std::shared_ptr<brenvoldkit::Lesson> lesson;
  /// The students the user service named, ascending by name (no name counts as ""); row i of the
  /// students grid is entry i.
  std::vector<brenvoldkit::UserGroupInfo> students;

  /// The last of `students` with this uuid; none without one. Looks through the list: for a
  /// user's step, not for each tile.
  const brenvoldkit::UserGroupInfo* studentNamed(std::string_view uuid) const;
};

/// The lesson's uuid when it can name the lesson in a request path; none when absent or empty, so
/// that no request goes to the collection's own path.
std::optional<std::string> pathUuid(const brenvoldkit::Lesson& lesson);

}  // namespace brenvold
