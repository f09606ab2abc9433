// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryDetailSegues.h"

#include "platform/ui/NavigationController.h"

namespace brenvold {

using namespace platform::ui;

// Moves between the store and the detail screen with a slide on the navigation view's layer. The
// push or pop itself runs unanimated, so only that one slide is seen; the way in enters from the
// right, the way back from the left.
void AppInventoryDetailPushSegue::perform() {
  const auto navigation = source() ? source()->navigationController() : nullptr;
  if (!navigation) return;
  navigation->view()->layer().addAnimation(Transition{"push", "fromRight", 0.35, "easeInEaseOut"}, kTransitionKey);
  navigation->pushViewController(destination(), false);
}

void AppInventoryDetailUnwindSegue::perform() {
  const auto navigation = source() ? source()->navigationController() : nullptr;
  if (!navigation) return;
  navigation->view()->layer().addAnimation(Transition{"push", "fromLeft", 0.35, "easeInEaseOut"}, kTransitionKey);
  navigation->popViewController(false);
}

}  // namespace brenvold
