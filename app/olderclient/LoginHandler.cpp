// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/LoginHandler.h"

#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

// Keeps the client's side of a login: it reports a device-key login without sending a request,
// forgets cookies at logout and works out whether the session counts as logged in. Both login
// methods clear loginFailed_, which isLoggedIn tests first, so a failed login outweighs cookies
// and the managed login alike. The session may be gone at any time, so each use fetches it anew
// and tests it. Every method here except checkResponse asserts the main thread.
bool LoginHandler::loginWithDeviceKey(const std::optional<std::string>&, const std::optional<std::string>& serverUrl) {
  platform::RunLoop::assertMainThread();
  loginFailed_ = false;
  serverUrl_ = serverUrl;
  auto* loop = platform::RunLoop::current();
  // A thread without a current run loop falls back to the main one, so the delayed call has a loop
  // to run on.
  if (!loop) loop = &platform::RunLoop::main();
  // The posted block holds this strong reference, which keeps the handler alive while the block
  // waits; session and delegate are looked up only when it runs.
  auto self = std::static_pointer_cast<LoginHandler>(shared_from_this());
  loop->postAfter(platform::Seconds(0.01), [self] {
    // Nothing more happens for a user who left meanwhile.
    if (!self->session()) return;
    if (auto delegate = self->delegate()) delegate->loginSucceded();
  });
  return true;
}

bool LoginHandler::loginWithUser(const std::optional<std::string>&, const std::optional<std::string>&,
                                 const std::optional<std::string>&, const std::optional<std::string>&,
                                 std::optional<std::int64_t>) {
  platform::RunLoop::assertMainThread();
  loginFailed_ = false;
  return false;
}

void LoginHandler::prepareUrlRequest(platform::URLRequest& request) const {
  platform::RunLoop::assertMainThread();
  if (const auto current = session()) current->prepareUrlRequest(request);
}

bool LoginHandler::checkResponse(const URLConnection& connection, bool) {
  return answerSucceeds(OlderAnswerKind::model, connection.statusCode());
}

void LoginHandler::logout() {
  platform::RunLoop::assertMainThread();
  // The server URL, the user and loginFailed_ keep their values, so isLoggedIn can still answer
  // YES afterwards through the session's managed login.
  cookies_.reset();
  errorMessage_.reset();
  auto& storage = platform::HTTPCookieStorage::shared();
  for (const auto& cookie : storage.cookies()) {
    platform::Log::debug("http", [&] {
      return stringWithFormat("Deleting cookie '%@' on domain '%@'", {cookie.name, cookie.domain});
    });
    storage.deleteCookie(cookie);
  }
}

bool LoginHandler::isLoggedIn() const {
  platform::RunLoop::assertMainThread();
  if (loginFailed_) return false;
  if (hasCookies()) return true;
  const auto current = session();
  return current && current->isLoggedInManaged();
}

bool LoginHandler::shouldLogOut() const {
  platform::RunLoop::assertMainThread();
  if (hasCookies()) return true;
  const auto current = session();
  // A shared device that still waits for its user's login has no user session to end: isShared and
  // needsSharedDeviceLogin both true give NO.
  return current && current->isShared() && !current->needsSharedDeviceLogin();
}

}  // namespace brenvold
