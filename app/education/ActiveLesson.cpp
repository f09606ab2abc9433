// SPDX-License-Identifier: Apache-2.0
#include "app/education/ActiveLesson.h"

namespace brenvold {

std::optional<std::string> pathUuid(const brenvoldkit::Lesson& lesson) {
  const auto& uuid = lesson.uuid();
  return uuid && !uuid->empty() ? uuid : std::nullopt;
}

}  // namespace brenvold
