// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonTemplate.h"

#include <string_view>

namespace brenvoldkit {

bool LessonTemplate::byName(const LessonTemplate& lhs, const LessonTemplate& rhs) {
  // std::string_view compares as unsigned chars, so UTF-8 text sorts by code point. A view of the
  // kept name: a sort compares each template many times.
  const auto name = [](const LessonTemplate& t) { return t.name_ ? std::string_view(*t.name_) : std::string_view(); };
  return name(lhs) < name(rhs);
}

}  // namespace brenvoldkit
