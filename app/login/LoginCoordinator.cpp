// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginCoordinator.h"

#include "app/login/AppLoginCoordinator.h"
#include "app/support/Installed.h"

namespace brenvold {

Installed<std::shared_ptr<LoginCoordinator>>& loginCoordinatorSlot() {
  static auto* slot = new Installed<std::shared_ptr<LoginCoordinator>>();
  return *slot;
}

Installed<std::shared_ptr<LoginSettings>>& loginSettingsSlot() {
  static auto* slot = new Installed<std::shared_ptr<LoginSettings>>();
  return *slot;
}

LoginServices loginServices() {
  LoginServices services;
  services.session = loginCoordinatorSlot().getOrMake([] { return std::make_shared<AppLoginCoordinator>(); });
  services.settings = loginSettingsSlot().getOrMake([] { return std::make_shared<AppLoginSettings>(); });
  return services;
}

void setLoginServices(LoginServices services) {
  loginCoordinatorSlot().set(std::move(services.session));
  loginSettingsSlot().set(std::move(services.settings));
}

}  // namespace brenvold
