// SPDX-License-Identifier: Apache-2.0
#include "app/components/BVTabBarButton.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/Configuration.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

namespace brenvold {
namespace {

// Builds a tab from its registered interface content and colours it by selection. registerNib()
// has to run before make(), which constructs the view, loads the content and then adjusts the
// title. The button and line are found by a depth-first search for their identifiers and are held
// weakly, since the view tree owns them. If the content is missing, the tab stays an empty view,
// and later calls skip the parts they cannot lock.
std::shared_ptr<platform::ui::View> findIdentified(const std::shared_ptr<platform::ui::View>& root,
                                                   const std::string& identifier) {
  if (root->accessibilityIdentifier() == identifier) return root;
  for (const auto& sub : root->subviews()) {
    if (auto found = findIdentified(sub, identifier)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<BVTabBarButton> BVTabBarButton::make(platform::ui::Rect frame) {
  auto button = std::make_shared<BVTabBarButton>(frame);
  button->setUpNib();
  button->awakeFromNib();
  return button;
}

void BVTabBarButton::registerNib() {
  platform::ui::Nib::registerNib(nibName, [] {
    // Builds a new tree on each call, so tabs do not share views. The heights add up: the button
    // takes 41 points and the line the 3 below it, 44 in all.
    auto content = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 100, 44});
    auto button = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::custom,
                                                         platform::ui::Rect{0, 0, 100, 41});
    button->setAccessibilityIdentifier("tabButton");
    auto line = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 41, 100, 3});
    line->setAccessibilityIdentifier("highlightLine");
    content->addSubview(button);
    content->addSubview(line);
    return platform::ui::Nib::TopLevelObjects{content};
  });
}

void BVTabBarButton::setUpNib() {
  auto objects = platform::ui::Nib::instantiate(nibName);
  if (!objects || objects->empty()) {
    platform::Log::error("ui", "the interface file BVTabBarButton has no top-level objects");
    return;
  }
  auto content = objects->front();
  if (content) {
    // The outlets are weak, so until addSubview() below it is the local references that keep the
    // content alive.
    view = content;
    tabButton = std::dynamic_pointer_cast<platform::ui::Button>(findIdentified(content, "tabButton"));
    highlightLine = findIdentified(content, "highlightLine");
  }
  auto configuration = shellConfiguration();
  // Read once at setup. A colour assigned to unselectedColor later shows only after the next
  // setSelected(false).
  unselectedColor = configuration ? configuration->navBarItemColor() : platform::Color::whiteColor();
  if (content) {
    content->setFrame(bounds());
    content->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                                 platform::ui::AutoresizingMask::flexibleHeight);
    addSubview(content);
  }
  if (auto button = tabButton.lock()) {
    // Captures this without owning it, so the tab and its button do not keep each other alive.
    button->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { buttonPressed(); });
  }
}

void BVTabBarButton::awakeFromNib() {
  if (auto button = tabButton.lock()) {
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.5);
  }
}

void BVTabBarButton::setButtonTitle(std::optional<std::string> title) {
  // Stored even when there is no button, so buttonTitle() returns what was set.
  buttonTitle_ = std::move(title);
  if (auto button = tabButton.lock()) button->setTitle(buttonTitle_, platform::ui::ControlState::normal);
}

void BVTabBarButton::setSelected(bool selected) {
  selected_ = selected;
  auto line = highlightLine.lock();
  auto button = tabButton.lock();
  // The tint is read at the time of the call; a tint changed afterwards shows with the next
  // setSelected().
  if (line) line->setBackgroundColor(selected ? tintColor() : platform::Color::clear());
  if (button) button->setTitleColor(selected ? tintColor() : unselectedColor, platform::ui::ControlState::normal);
}

void BVTabBarButton::buttonPressed() {
  // The locked reference keeps the button alive while the handler runs, even if the handler
  // removes the tab.
  if (auto button = tabButton.lock(); button && buttonPressHandler) buttonPressHandler(*button);
}

}  // namespace brenvold
