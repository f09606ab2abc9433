// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginScenes.h"

#include "app/login/LoginViewController.h"
#include "app/login/SharedDeviceMainScreenController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

void registerLoginScenes() {
  LoginViewController::registerStoryboard();
  // The side menu's shared-device item: the home screen alone, no navigation around it.
  platform::ui::Storyboard::registerInitialScene("Shared Device",
                                                 [] { return std::make_shared<SharedDeviceMainScreenController>(); });
}

}  // namespace brenvold
