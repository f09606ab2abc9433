// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginScenes.h"

#include "app/login/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ShortcutItemHelper.h"

namespace brenvold {

void registerLoginScenes() {
  LoginViewController::registerStoryboard();
  LoginViewModel::setMainScreenFactory([](std::shared_ptr<ShortcutItemHelper> helper) {
    auto main = std::make_shared<MainViewController>();
    main->setShortcutItemHelper(std::move(helper));
    return main;
  });
}

}  // namespace brenvold
