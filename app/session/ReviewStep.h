// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brenvold {

/// One review list of the store: a workflow step, or the shared lists of all versions in review
/// and of those assigned to the user (empty uuid). Steps are equal when their keys are.
class ReviewStep {
 public:
  static constexpr std::string_view kSeparator = ":<|||>:";

  ReviewStep(std::string uuid, std::string title) : uuid_(std::move(uuid)), title_(std::move(title)) {}

  /// Made once per process, with the localized titles of that moment.
  static const std::shared_ptr<const ReviewStep>& all();
  static const std::shared_ptr<const ReviewStep>& assignedToMe();

  /// The step of a review key that splits at the separator into exactly two parts; else none.
  static std::optional<ReviewStep> fromKey(std::string_view key);
  static std::string keyOf(std::string_view uuid, std::string_view title);

  const std::string& uuid() const { return uuid_; }
  const std::string& title() const { return title_; }
  std::string key() const { return keyOf(uuid_, title_); }

  bool operator==(const ReviewStep& other) const { return key() == other.key(); }

 private:
  std::string uuid_;
  std::string title_;
};

}  // namespace brenvold
