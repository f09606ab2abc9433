// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/HTTPCookie.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace brenvold {

class Configuration;
class LoginHandlerDelegate;
class SingleSignOnPresenting;

/// What the login screens and the login steps ask of the session coordinator. The coordinator
/// hands its answers in when it is installed; without them every answer is "no session": nothing
/// is asked and nothing happens. Main run loop only.
class LoginSession {
 public:
  virtual ~LoginSession() = default;

  /// The installed session, else one without a session (never nullptr).
  static std::shared_ptr<LoginSession> shared();
  /// Installs the process's session (nullptr: none); returns the previous one.
  static std::shared_ptr<LoginSession> setShared(std::shared_ptr<LoginSession> session);

  virtual std::shared_ptr<Configuration> configuration() const { return nullptr; }
  virtual std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const { return nullptr; }

  // Logins (true: started; the outcome reaches the delegate later).
  virtual bool loginWithUser(const std::string& /*user*/, const std::string& /*password*/,
                             const std::string& /*serverUrl*/, std::shared_ptr<LoginHandlerDelegate> /*delegate*/,
                             const std::optional<std::string>& /*termsType*/,
                             std::optional<std::int64_t> /*termsVersion*/) {
    return false;
  }
  virtual bool loginManaged(std::shared_ptr<LoginHandlerDelegate> /*delegate*/) { return false; }
  /// Presents the request's web login; the login waits for its report.
  virtual void loginWithSingleSignOn(const std::shared_ptr<SingleSignOnPresenting>& /*request*/,
                                     std::shared_ptr<LoginHandlerDelegate> /*delegate*/) {}
  /// A web login ended on the server: continue the pending login with the server text and the
  /// server's cookies.
  virtual void singleSignOnLoginSucceeded(const std::string& /*server*/,
                                          const std::vector<platform::HTTPCookie>& /*cookies*/) {}
  /// The user left a web login: the pending login fails (its delegate hears the failure once).
  virtual void singleSignOnLoginCancelled() {}

  virtual bool userHasLoggedOut() const { return false; }
  virtual void setUserHasLoggedOut(bool /*loggedOut*/) {}
  /// The last login's error text; empty without a session.
  virtual std::string loginErrorMessage() const { return {}; }

  // Passwords.
  virtual void savePassword(const std::string& /*password*/, const std::string& /*user*/,
                            const std::string& /*server*/) {}
  virtual void savePasswordOfSharedUser(const std::string& /*password*/, const std::string& /*user*/) {}
  virtual void clearPasswordOfLastSharedUserIfNotCurrent() {}

  /// Rebuilds the login screen as the root of the navigation.
  virtual void reloadControllerAnimated(bool /*animated*/) {}

  std::shared_ptr<Configuration> currentConfiguration() const { return configuration(); }
};

}  // namespace brenvold
