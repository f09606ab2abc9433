// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/Device.h"

namespace platform::ui {

// Keeps a list of child controllers and shows the view of the selected one inside its own view.
// Selection changes meet in select, which swaps the views and forwards appearance calls, while
// place fits the selected view to the container and can be repeated freely. Replacing the list
// clears the selection first, because the index is resolved against the current list and would
// otherwise name a different controller afterwards.
void TabBarController::setViewControllers(Controllers controllers, bool animated) {
  auto self = shared_from_this();
  select(-1, animated);
  for (const auto& old : controllers_) {
    if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
  }
  for (const auto& added : controllers) {
    // A controller kept from the old list is already a child and gets no second round of
    // containment calls.
    if (added->parentViewController() == self) continue;
    addChildViewController(added);
    added->didMoveToParentViewController(self);
  }
  controllers_ = std::move(controllers);
  select(controllers_.empty() ? -1 : 0, animated);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ >= 0 && selected_ < static_cast<int>(controllers_.size()) ? controllers_[selected_] : nullptr;
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
  auto found = std::find(controllers_.begin(), controllers_.end(), controller);
  if (found != controllers_.end()) select(static_cast<int>(found - controllers_.begin()), false);
}

void TabBarController::setSelectedIndex(int index) {
  // Out-of-range values are ignored, including -1, so this setter cannot clear the selection.
  if (index >= 0 && index < static_cast<int>(controllers_.size())) select(index, false);
}

void TabBarController::loadView() {
  setView(std::make_shared<View>(Screen::main().bounds));
  // Must follow setView, since place does nothing until the container's view is loaded.
  place();
}

void TabBarController::viewDidLayoutSubviews() { place(); }

void TabBarController::select(int index, bool animated) {
  auto old = selectedViewController();
  selected_ = index;
  auto replacement = selectedViewController();
  if (old == replacement) return;
  const bool onScreen = appearance() == Appearance::appeared;
  if (onScreen) {
    // Loading comes before the appearance calls, so the controller has its view when told it is
    // about to appear.
    if (replacement) replacement->loadViewIfNeeded();
    if (old) old->beginAppearanceTransition(false, animated);
    if (replacement) replacement->beginAppearanceTransition(true, animated);
  }
  if (old && old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
  // Runs between the begin and end calls, so the new view is in the hierarchy by the time its
  // appearance ends.
  place();
  if (onScreen && old) old->endAppearanceTransition();
  if (onScreen && replacement) replacement->endAppearanceTransition();
}

void TabBarController::place() {
  auto container = viewIfLoaded();
  auto selected = selectedViewController();
  if (!container || !selected) return;
  auto shown = selected->view();
  shown->setFrame(container->bounds());
  if (shown->superview() != container) container->addSubview(shown);
}

}  // namespace platform::ui
