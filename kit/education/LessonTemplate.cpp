// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonTemplate.h"

#include <string_view>

namespace brenvoldkit {

bool LessonTemplate::byName(const LessonTemplate& lhs, const LessonTemplate& rhs) {
  // std::string_view compares as unsigned chars, so UTF-8 text sorts by code point.
  return std::string_view(lhs.name_.value_or("")) < std::string_view(rhs.name_.value_or(""));
}

}  // namespace brenvoldkit
