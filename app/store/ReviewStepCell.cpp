// SPDX-License-Identifier: Apache-2.0
#include "app/store/ReviewStepCell.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"

namespace brenvold {

// Draws a review step as a pill-shaped tag whose colours depend on whether it is selected. The
// selection flag and tagColor are plain stored state, so refreshLook must run after either
// changes. Setting the step alters the text alone, and each layout pass fits the tag to the cell
// again.
platform::Color ReviewStepCell::tagColorOf(const Configuration* branding) {
  return branding ? branding->tintColor() : colorWithRGBHex(0x95B507);
}

ReviewStepCell::ReviewStepCell()
    : platform::ui::CollectionViewCell(platform::ui::Rect(0, 0, 95, 26)), tagColor(tagColorOf(nullptr)) {
  tagLabel = std::make_shared<platform::ui::Label>();
  tagLabel->setFrame(contentView()->bounds());
  tagLabel->setFont(platform::Font::systemFont(11));
  tagLabel->setTextAlignment(platform::TextAlignment::center);
  tagLabel->setAccessibilityIdentifier("reviewStep");
  contentView()->addSubview(tagLabel);
  // Needs the label's frame and tagColor, both set by now; a label 26 high gets a corner radius of
  // 13.
  refreshLook();
}

void ReviewStepCell::setReviewStep(std::shared_ptr<const ReviewStep> step) {
  reviewStep_ = std::move(step);
  // A null step clears the text, so a reused cell keeps no old title.
  tagLabel->setText(reviewStep_ ? std::optional<std::string>(reviewStep_->title()) : std::nullopt);
}

void ReviewStepCell::layoutSubviews() {
  platform::ui::CollectionViewCell::layoutSubviews();
  tagLabel->setFrame(contentView()->bounds());
  // Follows the new frame, since a radius taken from the old height would no longer round the ends
  // fully.
  tagLabel->layer().cornerRadius = tagLabel->frame().size.height / 2;
}

void ReviewStepCell::refreshLook() {
  auto& layer = tagLabel->layer();
  layer.borderWidth = 1;
  layer.borderColor = tagColor;
  layer.cornerRadius = tagLabel->frame().size.height / 2;
  layer.masksToBounds = true;
  tagLabel->setBackgroundColor(selectedStep_ ? std::optional<platform::Color>(tagColor) : platform::Color::clear());
  tagLabel->setTextColor(selectedStep_ ? platform::Color::whiteColor() : tagColor);
}

}  // namespace brenvold
