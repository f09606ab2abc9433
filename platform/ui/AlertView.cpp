// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/AlertView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

/// Alerts on screen, kept alive by the system as the platform does (views belong to the main thread).
std::vector<std::shared_ptr<AlertView>>& alertsOnScreen() {
  // An entry is added by show() and removed by the dismissal, so an alert stays alive in between
  // even when its caller keeps no pointer to it.
  static std::vector<std::shared_ptr<AlertView>> alerts;
  return alerts;
}

}  // namespace

AlertView::AlertView(std::optional<std::string> title, std::optional<std::string> message,
                     std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
                     const std::vector<std::string>& otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  // Added first, so it gets index 0. Cancel with the others OK and Retry gives 0, 1 and 2; without
  // a cancel title the index stays -1 and OK is 0.
  if (cancelButtonTitle) cancelButtonIndex_ = addButtonWithTitle(*cancelButtonTitle);
  for (auto& other : otherButtonTitles) addButtonWithTitle(other);
}

AlertView::AlertView(Rect frame) : View(frame) {}

AlertView::~AlertView() = default;

long AlertView::addButtonWithTitle(const std::string& title) {
  buttonTitles_.push_back(title);
  return numberOfButtons() - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(long index) const {
  // Negative values are turned away before the cast, which would make -1 a huge index.
  if (index < 0 || index >= numberOfButtons()) return std::nullopt;
  return buttonTitles_[static_cast<std::size_t>(index)];
}

// Having a controller is not enough: it must also still be presented by another one.
bool AlertView::isVisible() const { return controller_ && controller_->presentingViewController() != nullptr; }

void AlertView::show() {
  // Already shown. Dismissal empties controller_, after which the alert can be shown again.
  if (controller_) return;
  auto window = Application::shared().keyWindow();
  auto top = window ? window->topmostViewController() : nullptr;
  // Returns before controller_ is set, so a later show() can try again.
  if (!top) {
    Log::error("ui", "an alert was shown without a key window: " + title_.value_or(""));
    return;
  }
  controller_ = std::make_shared<AlertController>(title_, message_, AlertController::Style::alert);
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  alertsOnScreen().push_back(self);
  // This alert owns the controller, which owns the actions and their handlers; a shared pointer in
  // a handler would close a cycle.
  std::weak_ptr<AlertView> weak = self;
  for (long index = 0; index < numberOfButtons(); ++index) {
    // With cancelButtonIndex_ at -1 no index matches and every action gets the default style.
    auto style = index == cancelButtonIndex_ ? AlertAction::Style::cancel : AlertAction::Style::default_;
    controller_->addAction(std::make_shared<AlertAction>(buttonTitles_[static_cast<std::size_t>(index)], style,
                                                         [weak, index](AlertAction&) {
                                                           if (auto alert = weak.lock()) alert->tapButton(index);
                                                         }));
  }
  top->present(controller_, true);
}

void AlertView::tapButton(long buttonIndex) {
  if (auto delegate = delegate_.lock()) delegate->clickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
}

// Reached through tapButton() or called directly by code that closes the alert without a tap, in
// which case the delegate does not hear clickedButtonAtIndex.
void AlertView::dismissWithClickedButtonIndex(long buttonIndex, bool animated) {
  // Keeps the alert alive through the delegate calls, which may release the last owner.
  if (!controller_) return;  // not on screen: nothing to dismiss
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  // Emptied before the delegate is called, so a delegate that dismisses again from
  // willDismissWithButtonIndex returns at the check above and nothing is told twice.
  auto controller = std::move(controller_);
  std::erase(alertsOnScreen(), self);
  if (auto delegate = delegate_.lock()) delegate->willDismissWithButtonIndex(*this, buttonIndex);
  // Through the presenter: the alert controller itself would dismiss what it presents.
  if (auto presenter = controller->presentingViewController()) presenter->dismiss(animated);
  // Locked anew, since the delegate may have been replaced or released during the calls before.
  if (auto delegate = delegate_.lock()) delegate->didDismissWithButtonIndex(*this, buttonIndex);
}

}  // namespace platform::ui
