// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/Configuration.h"
#include "app/session/AppSettings.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NullLoginSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold::testing {

/// The session the login screens see: each answer comes from the slot the test filled in (an empty
/// slot answers as no session).
class SlotLoginSession : public NullLoginSession {
 public:
  std::function<std::shared_ptr<Configuration>()> configurationSlot;
  std::function<void(bool)> setUserHasLoggedOutSlot;
  std::function<void(const std::string&, const std::vector<platform::HTTPCookie>&)> singleSignOnLoginSucceededSlot;
  std::function<void()> singleSignOnLoginCancelledSlot;
  std::function<std::string()> loginErrorMessageSlot;
  std::shared_ptr<NewerSession> newer;

  std::shared_ptr<Configuration> configuration() const override {
    return configurationSlot ? configurationSlot() : nullptr;
  }
  void setUserHasLoggedOut(bool loggedOut) override {
    if (setUserHasLoggedOutSlot) setUserHasLoggedOutSlot(loggedOut);
  }
  void singleSignOnLoginSucceeded(const std::string& server,
                                  const std::vector<platform::HTTPCookie>& cookies) override {
    if (singleSignOnLoginSucceededSlot) singleSignOnLoginSucceededSlot(server, cookies);
  }
  void singleSignOnLoginCancelled() override {
    if (singleSignOnLoginCancelledSlot) singleSignOnLoginCancelledSlot();
  }
  std::string loginErrorMessage() const override { return loginErrorMessageSlot ? loginErrorMessageSlot() : ""; }
  std::shared_ptr<NewerSession> newerSession() const override {
    return newer ? newer : NullLoginSession::newerSession();
  }
};

/// A UI test whose session slots record what the screens ask of the coordinator.
class LoginScreenTest : public platform::ui::testing::UiTest {
 protected:
  LoginScreenTest() {
    LoginSession::setShared(session);
    session->configurationSlot = [this] { return configuration; };
    session->setUserHasLoggedOutSlot = [this](bool value) { userHasLoggedOut.push_back(value); };
    previousKeychain = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    modern = std::make_shared<ModernDataManager>(settings, UserLifetime::make());
    session->newer = modern;
  }
  ~LoginScreenTest() override {
    platform::RunLoop::main().runUntilIdle();
    LoginSession::setShared(nullptr);
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain);
  }

  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::security::Keychain> previousKeychain;
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<ModernDataManager> modern;

  std::shared_ptr<SlotLoginSession> session = std::make_shared<SlotLoginSession>();
  std::shared_ptr<Configuration> configuration;
  std::vector<bool> userHasLoggedOut;
};

}  // namespace brenvold::testing
