// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginCoordinator.h"

#include "app/login/AppLoginCoordinator.h"
#include "app/support/AppEnvironment.h"

namespace brenvold {

LoginServices loginServices() {
  const auto environment = AppEnvironment::current();
  LoginServices services;
  services.session = environment->loginCoordinator.getOrMake([] { return std::make_shared<AppLoginCoordinator>(); });
  services.settings = environment->loginSettings.getOrMake([] { return std::make_shared<AppLoginSettings>(); });
  return services;
}

void setLoginServices(LoginServices services) {
  const auto environment = AppEnvironment::current();
  environment->loginCoordinator.set(std::move(services.session));
  environment->loginSettings.set(std::move(services.settings));
}

}  // namespace brenvold
