// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateSearch.h"

#include <algorithm>

namespace brenvold {

// Compiles the search text once and uses the pattern both to filter templates by name and to find
// the matches inside a single name. If compiling fails the optional stays empty, and each method
// checks it before use.
LessonTemplateSearch::LessonTemplateSearch(std::string_view searchText)
    : expression_(platform::RegularExpression::compile(
          searchText, {.caseInsensitive = true, .allowCommentsAndWhitespace = true})) {}

std::vector<brenvoldkit::LessonTemplate> LessonTemplateSearch::filterTemplates(
    const std::vector<brenvoldkit::LessonTemplate>& templates) const {
  std::vector<brenvoldkit::LessonTemplate> kept;
  // An invalid pattern gives an empty list, not the unfiltered one.
  if (!expression_) return kept;
  std::copy_if(templates.begin(), templates.end(), std::back_inserter(kept), [&](const auto& t) { return keeps(t); });
  return kept;
}

bool LessonTemplateSearch::keeps(const brenvoldkit::LessonTemplate& lessonTemplate) const {
  // Pattern and name are tested before they are dereferenced, so an unnamed template is dropped.
  return expression_ && lessonTemplate.name() && expression_->hasMatch(*lessonTemplate.name());
}

std::vector<platform::RegularExpression::Match> LessonTemplateSearch::matches(std::string_view name) const {
  return expression_ ? expression_->matches(name).matches : std::vector<platform::RegularExpression::Match>{};
}

}  // namespace brenvold
