// SPDX-License-Identifier: Apache-2.0
#include "app/shell/SignedInUserSession.h"

#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/ModernDataManager.h"
#include "kit/accounts/UserInfoWrapper.h"

namespace brenvold {

std::optional<std::string> SignedInUserSession::signedInUserName() const {
  const auto manager = ModernDataManager::instance();
  const auto& authorization = manager ? manager->currentAuthorization() : nullptr;
  if (!authorization || !authorization->user) return std::nullopt;
  return authorization->user->name;
}

bool SignedInUserSession::isEnrolled() const {
  const auto manager = ModernDataManager::instance();
  return manager && manager->isEnrolled();
}

bool SignedInUserSession::isShared() const {
  const auto manager = ModernDataManager::instance();
  return manager && manager->isShared();
}

std::optional<std::string> SignedInUserSession::savedLoginPassword(const std::string& userName,
                                                                   const std::string& host) const {
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(userName, host);
}

}  // namespace brenvold
