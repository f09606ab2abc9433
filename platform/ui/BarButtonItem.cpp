// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui {

bool BarButtonItem::tap() {
  if (!enabled_) return false;
  if (customView_) return customView_->tap();
  if (!action_) return false;
  auto action = action_;  // the action may replace this item's action
  action();
  return true;
}

bool BarButtonItem::matchesTitle(const std::string& title) const {
  if (title_ && *title_ == title) return true;
  if (!accessibilityIdentifier_.empty() && accessibilityIdentifier_ == title) return true;
  if (customView_ && customView_->matchesTitle(title)) return true;
  return !title_ && image_ && image_->name() && *image_->name() == title;
}

std::string BarButtonItem::screenText() const {
  std::string out;
  if (title_) out = ScreenText::quote(*title_);
  else if (image_) out = "image=" + ImageView::describe(image_);
  else if (customView_) out = customView_->kind() + (customView_->screenText().empty() ? "" : " " + customView_->screenText());
  if (!enabled_) out += " disabled";
  return "[" + out + "]";
}

}  // namespace platform::ui
