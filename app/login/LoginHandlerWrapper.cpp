// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginHandlerWrapper.h"

#include "app/login/LoginCoordinator.h"
#include "app/login/ShowTermsViewController.h"
#include "app/login/SingleSignOnRequest.h"
#include "app/olderclient/URLConnection.h"
#include "app/support/StringHelpers.h"
#include "kit/accounts/AuthenticationApi.h"

namespace brenvold {

// Runs a login for the login steps and hands the outcome to the handler given with it. Each login
// method stores that handler with a repeatable start function, and start calls the function at
// once with a weak reference to the wrapper as the coordinator's delegate. The answer comes back
// through loginSucceded or loginFailedWithResponse and ends in finish, except that a 451 answer
// with terms can leave the login pending until termsFinished ends or repeats it. The pending login
// is the state they share: while it is empty, finish and termsFinished do nothing.
LoginHandlerWrapper::LoginHandlerWrapper(std::shared_ptr<LoginCoordinator> session) : session_(std::move(session)) {}

void LoginHandlerWrapper::loginWithUser(const std::string& user, const std::string& password,
                                        const std::string& serverUrl, LoginHandler handler) {
  std::weak_ptr<LoginHandlerWrapper> weak = weak_from_this();
  PendingLogin pending;
  pending.loginHandler = std::move(handler);
  // The credentials are captured by value so that the same login can run again after a term was
  // accepted. The wrapper is captured weakly: it owns pending_, which owns this function, and a
  // strong capture would keep both alive for ever.
  pending.performLogin = [weak, user, password, serverUrl](const std::optional<brenvoldkit::Term>& term) {
    auto self = weak.lock();
    if (!self) return false;
    // Type and version are set together or not at all: the first start passes no term, the repeat
    // from termsFinished passes the accepted one.
    std::optional<std::string> type;
    std::optional<std::int64_t> version;
    if (term) {
      type = term->type;
      version = term->version;
    }
    return self->session_->loginWithUser(user, password, serverUrl, weak, type, version);
  };
  start(std::move(pending));
}

void LoginHandlerWrapper::loginManaged(LoginHandler handler) {
  std::weak_ptr<LoginHandlerWrapper> weak = weak_from_this();
  PendingLogin pending;
  pending.loginHandler = std::move(handler);
  pending.performLogin = [weak](const std::optional<brenvoldkit::Term>&) {
    auto self = weak.lock();
    return self && self->session_->loginManaged(weak);
  };
  start(std::move(pending));
}

void LoginHandlerWrapper::loginWithSingleSignOn(const std::shared_ptr<SingleSignOnRequest>& request,
                                                LoginHandler handler) {
  std::weak_ptr<LoginHandlerWrapper> weak = weak_from_this();
  // A web login screen that cannot be made would leave the login waiting for ever.
  request->setOnUnavailable([weak] {
    if (auto self = weak.lock()) self->finish(LoginError::message(localizedStringForKey("Connection failed")));
  });
  PendingLogin pending;
  pending.loginHandler = std::move(handler);
  // Holding the request here keeps it alive as long as the login is pending.
  pending.performLogin = [weak, request](const std::optional<brenvoldkit::Term>&) {
    auto self = weak.lock();
    return self && self->session_->loginWithSingleSignOn(request, weak);
  };
  start(std::move(pending));
}

void LoginHandlerWrapper::start(PendingLogin pending) {
  // Works on a copy, because an answer during the call can make finish reset pending_ and destroy
  // the stored function while it runs.
  auto perform = pending.performLogin;
  pending_ = std::move(pending);
  // Keeps the wrapper alive through the call and the finish after it, even if a handler drops the
  // last outside reference.
  auto keep = shared_from_this();
  // A refused start never reaches the delegate: end the login here instead of leaving it pending.
  if (!perform(std::nullopt)) finish(LoginError::other(std::make_shared<UnknownError>()));
}

void LoginHandlerWrapper::finish(LoginResult result) {
  if (!pending_) return;
  auto handler = pending_->loginHandler;
  // The handler runs before the pending login is dropped; it starts no new login.
  if (handler) handler(std::move(result));
  pending_.reset();
}

void LoginHandlerWrapper::loginSucceded() { finish(std::monostate{}); }

void LoginHandlerWrapper::loginFailedWithResponse(std::shared_ptr<URLConnection> connection) {
  if (!connection) return loginFailed(std::nullopt);
  loginFailed(Failure{connection->statusCode(), connection->responseData(), connection->error()});
}

void LoginHandlerWrapper::loginFailed(const std::optional<Failure>& failure) {
  if (failure && failure->statusCode == 451) {
    auto terms = brenvoldkit::AuthenticationApi::extractTermsToAccept(failure->responseData);
    // A 451 answer without a readable term is treated as an ordinary failure below.
    if (terms && !terms->empty()) {
      const brenvoldkit::Term& term = terms->front();
      // The server asks again after the term was accepted: showing it once more would loop.
      if (pending_ && pending_->acceptedTerm) return finish(LoginError::termNotAccepted(term));
      auto delegate = delegate_.lock();
      if (!delegate) return finish(LoginError::termNotAccepted(term));
      std::weak_ptr<LoginHandlerWrapper> weak = weak_from_this();
      ShowTermsViewController::Input input;
      input.term = term;
      // The term is copied, since the reference points into the local list, which is gone when the
      // user decides. pending_ stays set meanwhile, so termsFinished can go on with it.
      input.onFinished = [weak, term](bool accepted) {
        if (auto self = weak.lock()) self->termsFinished(term, accepted);
      };
      delegate->performSegue(kTermsSegue, std::any(std::move(input)));
      return;
    }
  }
  // The coordinator's message wins over the transport error. With a message, 401 and 403 become a
  // credentials refusal and 500 a plain message; without one, the transport error is passed on, or
  // an UnknownError when there is none.
  auto message = session_->loginErrorMessage();
  if (message && failure && (failure->statusCode == 401 || failure->statusCode == 403)) {
    return finish(LoginError::credentialsRefused(*message));
  }
  if (message) return finish(LoginError::message(*message));
  if (failure && failure->error)
    return finish(LoginError::other(std::make_shared<platform::NetworkError>(*failure->error)));
  finish(platform::ErrorPtr(std::make_shared<UnknownError>()));
}

void LoginHandlerWrapper::termsFinished(const brenvoldkit::Term& term, bool accepted) {
  if (!pending_) return;
  if (!accepted) return finish(LoginError::termNotAccepted(term));
  // Recorded before the repeat, so that another 451 finds it and ends the login even if it arrives
  // during the call.
  pending_->acceptedTerm = term;
  auto perform = pending_->performLogin;
  auto keep = shared_from_this();
  if (!perform(term)) finish(LoginError::other(std::make_shared<UnknownError>()));
}

}  // namespace brenvold
