// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginCoordinator.h"

#include "app/login/AppLoginCoordinator.h"
#include "app/session/AppSettings.h"
#include "app/session/LoginSession.h"
#include "app/support/Installed.h"

namespace brenvold {

// Supplies login screens with their coordinator and settings store. Two process-wide slots hold
// installed replacements; loginServices takes what they hold and builds whatever is absent from
// the current session objects, while setLoginServices overwrites both slots at once.
Installed<std::shared_ptr<LoginCoordinator>>& loginCoordinatorSlot() {
  // Allocated once and never deleted, so the slot stays usable while other static objects are
  // being destroyed.
  static auto* slot = new Installed<std::shared_ptr<LoginCoordinator>>();
  return *slot;
}

Installed<std::shared_ptr<LoginSettings>>& loginSettingsSlot() {
  static auto* slot = new Installed<std::shared_ptr<LoginSettings>>();
  return *slot;
}

LoginServices loginServices() {
  LoginServices services{loginCoordinatorSlot().get(), loginSettingsSlot().get()};
  if (services.session && services.settings) return services;
  // Made anew at each call, so that a screen made later sees the session objects of its time.
  auto made = makeLoginServices(LoginSession::shared(), AppSettings::instance());
  // Each half is filled separately, so an installed one is kept beside a newly made one.
  if (!services.session) services.session = std::move(made.session);
  if (!services.settings) services.settings = std::move(made.settings);
  return services;
}

void setLoginServices(LoginServices services) {
  loginCoordinatorSlot().set(std::move(services.session));
  loginSettingsSlot().set(std::move(services.settings));
}

}  // namespace brenvold
