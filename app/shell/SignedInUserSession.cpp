// SPDX-License-Identifier: Apache-2.0
#include "app/shell/SignedInUserSession.h"

#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/ShellSession.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

std::optional<std::string> SignedInUserSession::serverUrl() const {
  platform::RunLoop::assertMainThread();
  return brenvoldkit::BrenvoldApi::serverUrl();
}

UserLifetime::Token SignedInUserSession::sessionToken() const {
  platform::RunLoop::assertMainThread();
  return ShellSession::shared()->sessionToken();
}

std::optional<std::string> SignedInUserSession::signedInUserName() const {
  platform::RunLoop::assertMainThread();
  const auto authorization = ShellSession::shared()->currentAuthorization();
  if (!authorization || !authorization->user) return std::nullopt;
  return authorization->user->name;
}

bool SignedInUserSession::isEnrolled() const {
  platform::RunLoop::assertMainThread();
  return ShellSession::shared()->isEnrolled();
}

bool SignedInUserSession::isShared() const {
  platform::RunLoop::assertMainThread();
  return ShellSession::shared()->isShared();
}

std::optional<std::string> SignedInUserSession::savedLoginPassword(const std::string& userName,
                                                                   const std::string& host) const {
  platform::RunLoop::assertMainThread();
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(userName, host);
}

}  // namespace brenvold
