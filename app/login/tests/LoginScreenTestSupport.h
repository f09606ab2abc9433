// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/config/Configuration.h"
#include "app/login/LoginSession.h"
#include "app/session/AppSettings.h"
#include "app/session/ModernDataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold::testing {

/// A UI test whose session slots record what the screens ask of the coordinator.
class LoginScreenTest : public platform::ui::testing::UiTest {
 protected:
  LoginScreenTest() {
    resetLoginSessionForTesting();
    auto& session = loginSession();
    session.configuration = [this] { return configuration; };
    session.setUserHasLoggedOut = [this](bool value) { userHasLoggedOut.push_back(value); };
    previousKeychain = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    modern->appSettingSupplier = [this] { return settings; };
    ModernDataManager::setInstanceForTesting(modern);
  }
  ~LoginScreenTest() override {
    platform::RunLoop::main().runUntilIdle();
    resetLoginSessionForTesting();
    ModernDataManager::setInstanceForTesting(nullptr);
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain);
  }

  std::shared_ptr<platform::security::InMemoryKeychain> keychain = std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::security::Keychain> previousKeychain;
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<ModernDataManager> modern = std::make_shared<ModernDataManager>();

  std::shared_ptr<Configuration> configuration;
  std::vector<bool> userHasLoggedOut;
};

}  // namespace brenvold::testing
