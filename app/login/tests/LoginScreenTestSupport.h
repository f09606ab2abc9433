// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/login/AppLoginCoordinator.h"
#include "app/login/tests/LoginTestSupport.h"
#include "app/session/AppSettings.h"
#include "app/session/ModernDataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold::testing {

/// A UI test of one login screen, made over a scripted login port (which records what the screen
/// asks of it) and the settings store of the test.
class LoginScreenTest : public platform::ui::testing::UiTest {
 protected:
  LoginScreenTest() {
    previousKeychain = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    modern = std::make_shared<ModernDataManager>(settings, UserLifetime::make()->token());
    session->config = nullptr;
    session->newer = modern;
  }
  ~LoginScreenTest() override {
    platform::RunLoop::main().runUntilIdle();
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain);
  }

  /// What a screen is made with.
  LoginServices services() const { return {session, std::make_shared<AppLoginSettings>(settings)}; }

  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::security::Keychain> previousKeychain;
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<ModernDataManager> modern;
  std::shared_ptr<FakeLoginCoordinator> session = std::make_shared<FakeLoginCoordinator>();
};

}  // namespace brenvold::testing
