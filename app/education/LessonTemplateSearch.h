// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "kit/education/LessonTemplate.h"
#include "platform/foundation/RegularExpression.h"

namespace brenvold {

/// The lesson-template search: the search text is a regular expression, matched ignoring case,
/// with white space ignored and "#" starting a comment. A text that is no valid pattern matches
/// nothing, and a match that runs into the time limit counts only what it found before.
class LessonTemplateSearch {
 public:
  explicit LessonTemplateSearch(std::string_view searchText);

  /// Whether the text compiled as a pattern.
  bool isValid() const { return expression_.has_value(); }
  /// Whether a template's name matches; never for an invalid pattern or a template without name.
  bool keeps(const brenvoldkit::LessonTemplate& lessonTemplate) const;
  /// The named templates whose name holds a match, in the given order.
  std::vector<brenvoldkit::LessonTemplate> filterTemplates(
      const std::vector<brenvoldkit::LessonTemplate>& templates) const;
  /// Every match in a name, for highlighting; none for an invalid pattern.
  std::vector<platform::RegularExpression::Match> matches(std::string_view name) const;

 private:
  std::optional<platform::RegularExpression> expression_;
};

}  // namespace brenvold
