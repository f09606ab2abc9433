// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginCoordinator.h"

#include <mutex>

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
  return servicesSlot();
}

void setLoginServices(LoginServices services) {
  std::lock_guard lock(servicesMutex);
  servicesSlot() = std::move(services);
}

}  // namespace brenvold
