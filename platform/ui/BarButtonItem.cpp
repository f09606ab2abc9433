// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui {

// Handles taps, visibility, title matching and the screen text of a bar item. A custom view comes
// first for taps and visibility, while the screen text prefers the title, then the image. A
// disabled item refuses the tap before its custom view is asked.
bool BarButtonItem::tap() {
  if (!enabled_) return false;
  if (customView_) return customView_->tap();
  if (!action_) return false;
  auto action = action_;  // the action may replace this item's action
  action();
  return true;
}

bool BarButtonItem::isVisible() const {
  if (customView_) return customView_->isVisible();
  const auto seen = [](const std::optional<Color>& color) { return !color || color->alpha > 0.01; };
  const bool titled = title_ && !title_->empty();
  if (!titled && !image_) return false;
  if (seen(tintColor_)) return true;
  // Reached only with a tint of alpha 0.01 or less: an image is then hidden, but a title with a
  // visible foreground colour of its own still counts.
  const auto attributes = titleTextAttributes(ControlState::normal);
  return titled && attributes && attributes->foregroundColor && seen(attributes->foregroundColor);
}

bool BarButtonItem::matchesTitle(const TitleMatch& title) const {
  if (title_ && title.matches(*title_)) return true;
  if (!accessibilityIdentifier_.empty() && title.matches(accessibilityIdentifier_)) return true;
  if (customView_ && customView_->matchesTitle(title)) return true;
  // The image name answers only when no title is set; an empty title still blocks it.
  return !title_ && image_ && image_->name() && title.matches(*image_->name());
}

std::string BarButtonItem::screenText() const {
  std::string out;
  if (title_)
    out = ScreenText::quote(*title_);
  else if (image_)
    out = "image=" + ImageView::describe(image_);
  else if (customView_)
    out = customView_->kind() + (customView_->screenText().empty() ? "" : " " + customView_->screenText());
  if (!enabled_) out += " disabled";
  return "[" + out + "]";
}

}  // namespace platform::ui
