// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewStep.h"

#include "app/support/StringHelpers.h"

namespace brenvold {

// Provides the two shared steps and converts between a step's uuid and title and its single text
// key. keyOf joins the parts around kSeparator, and fromKey splits them again.
const std::shared_ptr<const ReviewStep>& ReviewStep::all() {
  static const auto step = std::make_shared<const ReviewStep>("", localizedStringForKey("All"));
  return step;
}

const std::shared_ptr<const ReviewStep>& ReviewStep::assignedToMe() {
  static const auto step = std::make_shared<const ReviewStep>("", localizedStringForKey("AssignedToMe"));
  return step;
}

std::string ReviewStep::keyOf(std::string_view uuid, std::string_view title) {
  std::string key;
  key.reserve(uuid.size() + kSeparator.size() + title.size());
  key.append(uuid).append(kSeparator).append(title);
  return key;
}

std::optional<ReviewStep> ReviewStep::fromKey(std::string_view key) {
  const auto at = key.find(kSeparator);
  if (at == std::string_view::npos) return std::nullopt;
  const auto rest = key.substr(at + kSeparator.size());
  // A second separator would make the split ambiguous: "a:<|||>:b" gives uuid "a" and title "b",
  // while "a:<|||>:b:<|||>:c" gives none.
  if (rest.find(kSeparator) != std::string_view::npos) return std::nullopt;
  return ReviewStep(std::string(key.substr(0, at)), std::string(rest));
}

}  // namespace brenvold
