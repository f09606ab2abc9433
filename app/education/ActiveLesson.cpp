// SPDX-License-Identifier: Apache-2.0
#include "app/education/ActiveLesson.h"

namespace brenvold {

// Finds a student in the classroom's list and a lesson's usable uuid; the search runs from the
// back, so the last duplicate wins.
const brenvoldkit::UserGroupInfo* ActiveLesson::studentNamed(std::string_view uuid) const {
  for (auto it = students.rbegin(); it != students.rend(); ++it) {
    if (it->uuid == uuid) return &*it;
  }
  return nullptr;
}

std::optional<std::string> pathUuid(const brenvoldkit::Lesson& lesson) {
  const auto& uuid = lesson.uuid();
  return uuid && !uuid->empty() ? uuid : std::nullopt;
}

}  // namespace brenvold
