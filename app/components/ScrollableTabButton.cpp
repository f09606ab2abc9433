// SPDX-License-Identifier: Apache-2.0
#include "app/components/ScrollableTabButton.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/Configuration.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/Label.h"

namespace brenvold {
namespace {

// Builds a tab button with a bar along its bottom and lets the opacity of that bar decide whether
// the button is selected. `create` constructs the button and then runs `setUp`, which makes the
// bar; the setters for opacity and selected colour use the bar, so they need `setUp` to have run.
// Both colour setters store their value and pass it on through `updateColors`.
constexpr double kSelectionBarHeight = 3;

std::optional<platform::Color> configuredTitleColor() {
  auto configuration = shellConfiguration();
  if (!configuration) return std::nullopt;
  return configuration->isLightTheme() ? configuration->titleColor() : configuration->tintColor();
}

}  // namespace

std::shared_ptr<ScrollableTabButton> ScrollableTabButton::create(platform::ui::Rect frame) {
  return create(frame, configuredTitleColor());
}

std::shared_ptr<ScrollableTabButton> ScrollableTabButton::create(platform::ui::Rect frame,
                                                                 std::optional<platform::Color> titleColor) {
  // The constructor is protected, so `make_shared` cannot call it. `setUp` waits until the pointer
  // owns the button, because it adds a subview.
  std::shared_ptr<ScrollableTabButton> button(new ScrollableTabButton(frame, titleColor));
  button->setUp();
  return button;
}

// Both colours start equal, so until a setter changes one, just the bar tells a selected tab from
// the others.
ScrollableTabButton::ScrollableTabButton(platform::ui::Rect frame, std::optional<platform::Color> titleColor)
    : Button(ButtonType::custom, frame), unselectedTextColor_(titleColor), selectedTextColor_(titleColor) {}

void ScrollableTabButton::setUp() {
  const auto frame = this->frame();
  setBackgroundColor(platform::Color::clear());
  auto label = titleLabel();
  label->setFont(platform::Font::systemFont(12));
  label->setAdjustsFontSizeToFitWidth(true);
  setTitleEdgeInsets(platform::ui::EdgeInsets{0, 2, 0, 2});
  selectedView_ = std::make_shared<platform::ui::View>(
      platform::ui::Rect(0, frame.height() - kSelectionBarHeight, frame.width(), kSelectionBarHeight));
  selectedView_->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleTopMargin |
                                     platform::ui::AutoresizingMask::flexibleWidth);
  if (auto configuration = shellConfiguration()) selectedView_->setBackgroundColor(configuration->tintColor());
  selectedView_->setAlpha(0);
  addSubview(selectedView_);
  updateColors();
}

void ScrollableTabButton::setSelectingAlpha(double alpha) {
  selectedView_->setAlpha(alpha);
  // Exactly 1 is needed: a tab at 0.99, still slightly off centre, is not selected.
  setSelected(selectedView_->alpha() == 1);
}

void ScrollableTabButton::setSelectedTextColor(std::optional<platform::Color> color) {
  selectedTextColor_ = color;
  // The bar takes the colour of the selected title, replacing the tint given in `setUp`.
  selectedView_->setBackgroundColor(color);
  updateColors();
}

void ScrollableTabButton::setUnselectedTextColor(std::optional<platform::Color> color) {
  unselectedTextColor_ = color;
  updateColors();
}

// A pressed tab shows the selected colour at once; a disabled one keeps the unselected colour even
// while highlighted.
void ScrollableTabButton::updateColors() {
  using namespace platform::ui::ControlState;
  setTitleColor(unselectedTextColor_, normal);
  setTitleColor(unselectedTextColor_, disabled);
  setTitleColor(unselectedTextColor_, highlighted | disabled);
  setTitleColor(selectedTextColor_, highlighted);
  setTitleColor(selectedTextColor_, selected);
}

}  // namespace brenvold
