// SPDX-License-Identifier: Apache-2.0
#include "app/support/ViewControllerAdditions.h"

#include "platform/ui/NavigationController.h"

namespace brenvold {

// Helpers that walk controller and view trees to reset content, reach the navigation bar's
// hairline or find a sliding container. They keep no state and look everything up anew on each
// call. Where the thing sought is absent, the lookups return nullptr and the actions do nothing.
void resetContentAnimated(platform::ui::ViewController& controller, bool animated) {
  // Tested first, so a navigation controller that is also ContentResetting does its own reset and
  // is not popped here.
  if (auto* own = dynamic_cast<ContentResetting*>(&controller)) {
    own->resetContentAnimated(animated);
  } else if (auto* navigation = dynamic_cast<platform::ui::NavigationController*>(&controller)) {
    navigation->popToRootViewController(animated);
    // Runs after the pop so that the controller now on top is the one reset, by the same rules.
    if (auto top = navigation->topViewController()) resetContentAnimated(*top, animated);
  }
}

std::shared_ptr<platform::ui::NavigationBar> navigationBarOf(const platform::ui::ViewController& controller) {
  auto navigation = controller.navigationController();
  return navigation ? navigation->navigationBar() : nullptr;
}

std::shared_ptr<platform::ui::ImageView> findShadowImageWithUnder(const std::shared_ptr<platform::ui::View>& view) {
  if (!view) return nullptr;
  if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(view); image && image->bounds().height() <= 1) {
    return image;
  }
  for (const auto& subview : view->subviews()) {
    if (auto found = findShadowImageWithUnder(subview)) return found;
  }
  return nullptr;
}

void setShadowImageInNavigationBarHidden(platform::ui::ViewController& controller, bool hidden) {
  // Without a navigation controller the bar is nullptr, which the search accepts and answers with
  // nullptr.
  if (auto hairline = findShadowImageWithUnder(navigationBarOf(controller))) hairline->setHidden(hidden);
}

void hideShadowImageInNavigationBar(platform::ui::ViewController& controller) {
  setShadowImageInNavigationBarHidden(controller, true);
}

void showShadowImageInNavigationBar(platform::ui::ViewController& controller) {
  setShadowImageInNavigationBarHidden(controller, false);
}

std::shared_ptr<platform::ui::SlidingViewController> slidingViewController(
    const platform::ui::ViewController& controller) {
  // Starts at the parent, so a sliding controller passed in does not find itself.
  for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController()) {
    if (auto sliding = std::dynamic_pointer_cast<platform::ui::SlidingViewController>(parent)) return sliding;
  }
  return nullptr;
}

}  // namespace brenvold
