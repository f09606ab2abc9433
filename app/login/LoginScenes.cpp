// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginScenes.h"

#include "app/login/LoginViewController.h"
#include "app/login/SharedDeviceMainScreenController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

void registerLoginScenes(const LoginServicesSource& services, const LoginViewModel::MainScreenFactory& mainScreen) {
  LoginViewController::registerStoryboard(services, mainScreen);
  // The side menu's shared-device item: the home screen alone, no navigation around it.
  platform::ui::Storyboard::registerInitialScene(
      "Shared Device", [services] { return std::make_shared<SharedDeviceMainScreenController>(services().session); });
}

}  // namespace brenvold
