// SPDX-License-Identifier: Apache-2.0
#include "app/store/AddToHomeScreenDisplayer.h"

#include "app/store/AppInventoryAddToHomescreenViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

// Casts the mixin itself to the view controller that will present, then goes from the storyboard
// to its navigation controller and on to the top screen. A failure at any of these steps returns
// false before anything is shown.
bool AddToHomeScreenDisplayer::showAddToHomeScreen(const std::shared_ptr<AppVersionModel>& version) {
  auto* adopter = dynamic_cast<platform::ui::ViewController*>(this);
  auto storyboard = platform::ui::Storyboard::storyboardWithName("AddToHomeScreen");
  if (!adopter || !storyboard) return false;
  auto navigation =
      std::dynamic_pointer_cast<platform::ui::NavigationController>(storyboard->instantiateInitialViewController());
  auto screen =
      navigation ? std::dynamic_pointer_cast<AppInventoryAddToHomescreenViewController>(navigation->topViewController())
                 : nullptr;
  if (!screen) return false;
  // Set before `present`, so the screen has its version by the time it appears.
  screen->app = version;
  navigation->setModalPresentationStyle(platform::ui::ModalPresentationStyle::pageSheet);
  adopter->present(navigation, true);
  return true;
}

}  // namespace brenvold
