// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginCoordinator.h"

#include <mutex>

#include "app/login/AppLoginCoordinator.h"

namespace brenvold {

namespace {
std::mutex servicesMutex;
LoginServices& servicesSlot() {
  static LoginServices services;
  return services;
}
}  // namespace

LoginServices loginServices() {
  std::lock_guard lock(servicesMutex);
  auto& services = servicesSlot();
  if (!services.session) services.session = std::make_shared<AppLoginCoordinator>();
  if (!services.settings) services.settings = std::make_shared<AppLoginSettings>();
  return services;
}

void setLoginServices(LoginServices services) {
  std::lock_guard lock(servicesMutex);
  servicesSlot() = std::move(services);
}

}  // namespace brenvold
