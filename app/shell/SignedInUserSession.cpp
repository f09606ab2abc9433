// SPDX-License-Identifier: Apache-2.0
#include "app/shell/SignedInUserSession.h"

#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/UserSession.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

// `user` must not be null, since its token is read at once. The token is kept by value, so it can
// still be asked after the weak `user_` has expired.
SignedInUserSession::SignedInUserSession(const std::shared_ptr<UserSession>& user)
    : user_(user), token_(user->token()) {}

std::optional<std::string> SignedInUserSession::serverUrl() const {
  platform::RunLoop::assertMainThread();
  // The kit's server is the session's that runs: the user's only while the user has not left.
  return token_.current() ? brenvoldkit::BrenvoldApi::serverUrl() : std::nullopt;
}

UserLifetime::Token SignedInUserSession::sessionToken() const {
  platform::RunLoop::assertMainThread();
  // Returned whether or not it is still current; the holder checks that when it matters.
  return token_;
}

std::optional<std::string> SignedInUserSession::signedInUserName() const {
  platform::RunLoop::assertMainThread();
  const auto user = user_.lock();
  // Either step can come up empty: the session may be gone, or it may have no authorization.
  // Unlike `serverUrl`, this does not ask the token, so the name stays readable for as long as the
  // session object lives.
  const auto authorization = user ? user->newer()->currentAuthorization() : nullptr;
  if (!authorization || !authorization->user) return std::nullopt;
  return authorization->user->name;
}

bool SignedInUserSession::isEnrolled() const {
  platform::RunLoop::assertMainThread();
  const auto user = user_.lock();
  // False means not enrolled or session gone; a caller cannot tell the two apart from this answer.
  return user && user->isEnrolled();
}

bool SignedInUserSession::isShared() const {
  platform::RunLoop::assertMainThread();
  const auto user = user_.lock();
  return user && user->isShared();
}

std::optional<std::string> SignedInUserSession::savedLoginPassword(const std::string& userName,
                                                                   const std::string& host) const {
  platform::RunLoop::assertMainThread();
  // The entry is chosen by the name and host passed in, not by `signedInUserName` or `serverUrl`.
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(userName, host);
}

}  // namespace brenvold
