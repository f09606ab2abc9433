// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/login/LoginError.h"
#include "app/olderclient/LoginHandler.h"
#include "kit/accounts/Term.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NetworkError.h"

namespace brenvold {

class LoginCoordinator;
class SingleSignOnRequest;

/// The login screen as the wrapper needs it: it performs segues.
class LoginHandlerWrapperDelegate {
 public:
  virtual ~LoginHandlerWrapperDelegate() = default;
  virtual void performSegue(const std::string& identifier, const std::any& sender) = 0;
};

/// The login delegate of every login the login steps start. Keeps the one pending login, turns the
/// coordinator's answer into a result for its handler, and on HTTP 451 shows the terms through its
/// delegate and repeats the login with the accepted term. Main thread only.
class LoginHandlerWrapper : public LoginHandlerDelegate, public std::enable_shared_from_this<LoginHandlerWrapper> {
 public:
  using LoginResult = platform::Result<std::monostate, platform::ErrorPtr>;
  using LoginHandler = std::function<void(LoginResult)>;

  static constexpr const char* kTermsSegue = "TermsViewController";

  struct PendingLogin {
    LoginHandler loginHandler;
    /// Starts the same login again, accepting the term when one is given; false when the
    /// coordinator refused to start it.
    std::function<bool(const std::optional<brenvoldkit::Term>&)> performLogin;
    /// The term accepted for this login; a second demand after it ends the login.
    std::optional<brenvoldkit::Term> acceptedTerm;
  };

  /// What a failed login left: the answer's status and body and the transport error (all absent
  /// when no answer exists).
  struct Failure {
    std::int64_t statusCode = 0;
    std::optional<platform::Data> responseData;
    std::optional<platform::NetworkError> error;
  };

  explicit LoginHandlerWrapper(std::shared_ptr<LoginCoordinator> session);

  // The logins of the login steps: each replaces the pending login (its handler is not called).
  void loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     LoginHandler handler);
  void loginManaged(LoginHandler handler);
  void loginWithSingleSignOn(const std::shared_ptr<SingleSignOnRequest>& request, LoginHandler handler);

  // LoginHandlerDelegate.
  void loginSucceded() override;
  void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) override;
  /// The same with the answer read out; none when no answer exists.
  void loginFailed(const std::optional<Failure>& failure);

  std::shared_ptr<LoginHandlerWrapperDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LoginHandlerWrapperDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<PendingLogin>& pending() const { return pending_; }
  const std::shared_ptr<LoginCoordinator>& session() const { return session_; }

 private:
  void start(PendingLogin pending);
  void finish(LoginResult result);
  void termsFinished(const brenvoldkit::Term& term, bool accepted);

  std::optional<PendingLogin> pending_;
  std::shared_ptr<LoginCoordinator> session_;
  std::weak_ptr<LoginHandlerWrapperDelegate> delegate_;
};

}  // namespace brenvold
