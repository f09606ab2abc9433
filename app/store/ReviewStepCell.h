// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/session/ReviewStep.h"
#include "platform/foundation/Color.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

namespace brenvold {

class Configuration;

/// The tag of one review step in the review list's strip.
class ReviewStepCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ReviewStepCell";

  ReviewStepCell();

  /// The tag colour of a branding: its tint colour (the default green without a branding).
  static platform::Color tagColorOf(const Configuration* branding);

  const std::shared_ptr<const ReviewStep>& reviewStep() const { return reviewStep_; }
  /// Shows the step's title in the tag.
  void setReviewStep(std::shared_ptr<const ReviewStep> step);
  bool isReviewStepSelected() const { return selectedStep_; }
  void setIsReviewStepSelected(bool selected) { selectedStep_ = selected; }
  /// Selected: filled with `tagColor`, white text; else clear with text in `tagColor`. Always a
  /// border of width 1 in `tagColor` and fully rounded ends.
  void refreshLook();
  void layoutSubviews() override;

  std::shared_ptr<platform::ui::Label> tagLabel;
  platform::Color tagColor;

 private:
  std::shared_ptr<const ReviewStep> reviewStep_;
  bool selectedStep_ = false;
};

}  // namespace brenvold
