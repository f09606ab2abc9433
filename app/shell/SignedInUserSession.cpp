// SPDX-License-Identifier: Apache-2.0
#include "app/shell/SignedInUserSession.h"

#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/ShellSession.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "kit/core/BrenvoldApi.h"

namespace brenvold {

std::optional<std::string> SignedInUserSession::serverUrl() const { return brenvoldkit::BrenvoldApi::serverUrl(); }

SessionGeneration::Token SignedInUserSession::sessionToken() const { return ShellSession::shared()->sessionToken(); }

std::optional<std::string> SignedInUserSession::signedInUserName() const {
  const auto authorization = ShellSession::shared()->currentAuthorization();
  if (!authorization || !authorization->user) return std::nullopt;
  return authorization->user->name;
}

bool SignedInUserSession::isEnrolled() const {
  return ShellSession::shared()->isEnrolled();
}

bool SignedInUserSession::isShared() const {
  return ShellSession::shared()->isShared();
}

std::optional<std::string> SignedInUserSession::savedLoginPassword(const std::string& userName,
                                                                   const std::string& host) const {
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(userName, host);
}

}  // namespace brenvold
