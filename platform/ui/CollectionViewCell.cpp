// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/CollectionViewCell.h"

namespace platform::ui {

// Keeps a cell's background and content views stacked and sized to its bounds; the content view
// exists from construction but becomes a subview only through attachContentView, which each layout
// pass calls first.
CollectionViewCell::CollectionViewCell(Rect frame)
    : CollectionReusableView(frame), contentView_(std::make_shared<View>(Rect({}, frame.size))) {}

void CollectionViewCell::attachContentView() {
  // With a background at index 0 the content goes in at 1, so it stays after it.
  if (contentView_->superview().get() != this) insertSubview(contentView_, backgroundView_ ? 1 : 0);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (!backgroundView_) return;
  backgroundView_->setFrame(bounds());
  insertSubview(backgroundView_, 0);
}

void CollectionViewCell::layoutSubviews() {
  attachContentView();
  contentView_->setFrame(bounds());
  if (backgroundView_) backgroundView_->setFrame(bounds());
}

std::string CollectionViewCell::screenText() const {
  std::string text = position_;
  if (selected_) text += text.empty() ? "selected" : " selected";
  return text;
}

}  // namespace platform::ui
