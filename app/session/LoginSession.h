// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/support/Installed.h"
#include "platform/foundation/HTTPCookie.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace brenvold {

class Configuration;
class LoginHandlerDelegate;
class NewerSession;
class SingleSignOnPresenting;

/// What the login screens and the login steps ask of the session coordinator. The coordinator
/// hands its answers in when it is installed; until then `NullLoginSession` answers. Main run loop
/// only.
class LoginSession {
 public:
  virtual ~LoginSession() = default;

  /// The installed session, else a `NullLoginSession` (never nullptr).
  static std::shared_ptr<LoginSession> shared();
  /// The one `NullLoginSession` of the process: what answers where no session is.
  static const std::shared_ptr<LoginSession>& none();
  /// Where `shared()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<LoginSession>>& slot();
  /// Installs the process's session (nullptr: none); returns the previous one.
  static std::shared_ptr<LoginSession> setShared(std::shared_ptr<LoginSession> session);

  virtual std::shared_ptr<Configuration> configuration() const = 0;
  virtual std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const = 0;
  /// The newer session (device, authorization, data-collection notice).
  virtual std::shared_ptr<NewerSession> newerSession() const = 0;

  // Logins (true: started; the outcome reaches the delegate later).
  virtual bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                             std::shared_ptr<LoginHandlerDelegate> delegate,
                             const std::optional<std::string>& termsType, std::optional<std::int64_t> termsVersion) = 0;
  virtual bool loginManaged(std::shared_ptr<LoginHandlerDelegate> delegate) = 0;
  /// Presents the request's web login; the login waits for its report.
  virtual void loginWithSingleSignOn(const std::shared_ptr<SingleSignOnPresenting>& request,
                                     std::shared_ptr<LoginHandlerDelegate> delegate) = 0;
  /// A web login ended on the server: continue the pending login with the server text and the
  /// server's cookies.
  virtual void singleSignOnLoginSucceeded(const std::string& server,
                                          const std::vector<platform::HTTPCookie>& cookies) = 0;
  /// The user left a web login: the pending login fails (its delegate hears the failure once).
  virtual void singleSignOnLoginCancelled() = 0;

  virtual bool userHasLoggedOut() const = 0;
  virtual void setUserHasLoggedOut(bool loggedOut) = 0;
  /// The last login's error text; empty without a session.
  virtual std::string loginErrorMessage() const = 0;

  // Passwords.
  virtual void savePassword(const std::string& password, const std::string& user, const std::string& server) = 0;
  virtual void savePasswordOfSharedUser(const std::string& password, const std::string& user) = 0;
  virtual void clearPasswordOfLastSharedUserIfNotCurrent() = 0;

  /// Rebuilds the login screen as the root of the navigation.
  virtual void reloadControllerAnimated(bool animated) = 0;

  // The user's file shares.
  /// Keeps the signed-in user's saved login password as the file shares' single-sign-on credential.
  virtual void saveSingleSignOnCredentials() = 0;
  virtual void reloadFileShares() = 0;

  std::shared_ptr<Configuration> currentConfiguration() const { return configuration(); }
};

}  // namespace brenvold
