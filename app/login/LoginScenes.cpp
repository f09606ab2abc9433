// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginScenes.h"

#include "app/login/LoginViewController.h"
#include "app/login/SharedDeviceMainScreenController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ShortcutItemHelper.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

void registerLoginScenes() {
  LoginViewController::registerStoryboard();
  LoginViewModel::setMainScreenFactory([](std::shared_ptr<ShortcutItemHelper> helper) {
    auto main = std::make_shared<MainViewController>();
    main->setShortcutItemHelper(std::move(helper));
    return main;
  });
  // The side menu's shared-device item: the home screen alone, no navigation around it.
  platform::ui::Storyboard::registerInitialScene("Shared Device",
                                                 [] { return std::make_shared<SharedDeviceMainScreenController>(); });
}

}  // namespace brenvold
