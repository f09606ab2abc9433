// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/session/LoginSession.h"

namespace brenvold {

/// The login session while no coordinator is installed: every answer is "no session", nothing is
/// asked and nothing happens; the newer session is nobody's.
class NullLoginSession : public LoginSession {
 public:
  // Null stands for "no session" here, so a caller tests the pointer before it reads through it.
  std::shared_ptr<Configuration> configuration() const override { return nullptr; }
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const override { return nullptr; }
  std::shared_ptr<NewerSession> newerSession() const override;
  // The delegate is neither kept nor called, so a caller that waits for it has to go by the false
  // returned here.
  bool loginWithUser(const std::string&, const std::string&, const std::string&, std::shared_ptr<LoginHandlerDelegate>,
                     const std::optional<std::string>&, std::optional<std::int64_t>) override {
    return false;
  }
  bool loginManaged(std::shared_ptr<LoginHandlerDelegate>) override { return false; }
  // With no return value and no call to the delegate, nothing tells the caller that no sign-on was
  // started.
  void loginWithSingleSignOn(const std::shared_ptr<SingleSignOnPresenting>&,
                             std::shared_ptr<LoginHandlerDelegate>) override {}
  void singleSignOnLoginSucceeded(const std::string&, const std::vector<platform::HTTPCookie>&) override {}
  void singleSignOnLoginCancelled() override {}
  // The answer is fixed: after setUserHasLoggedOut(true) it is still false, because the setter
  // stores nothing.
  bool userHasLoggedOut() const override { return false; }
  void setUserHasLoggedOut(bool) override {}
  // An empty text, not a null, so it can be used as a string without a check.
  std::string loginErrorMessage() const override { return {}; }
  void savePassword(const std::string&, const std::string&, const std::string&) override {}
  void savePasswordOfSharedUser(const std::string&, const std::string&) override {}
  void clearPasswordOfLastSharedUserIfNotCurrent() override {}
  void reloadControllerAnimated(bool) override {}
  void saveSingleSignOnCredentials() override {}
  void reloadFileShares() override {}
};

}  // namespace brenvold
