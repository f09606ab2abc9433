// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoginSession.h"

#include "app/session/ModernDataManager.h"
#include "app/session/NullLoginSession.h"
#include "app/support/Installed.h"

namespace brenvold {

Installed<std::shared_ptr<LoginSession>>& LoginSession::slot() {
  static auto* slot = new Installed<std::shared_ptr<LoginSession>>();
  return *slot;
}

const std::shared_ptr<LoginSession>& LoginSession::none() {
  static const std::shared_ptr<LoginSession> none = std::make_shared<NullLoginSession>();
  return none;
}

std::shared_ptr<LoginSession> LoginSession::shared() {
  // The local copy is tested and returned, so a `setShared` in between cannot turn the result into
  // null.
  auto session = slot().get();
  return session ? session : none();
}

std::shared_ptr<LoginSession> LoginSession::setShared(std::shared_ptr<LoginSession> session) {
  return slot().exchange(std::move(session));
}

std::shared_ptr<NewerSession> NullLoginSession::newerSession() const {
  // The newer session of nobody: no settings store, no device, no user.
  static const auto nobody = std::make_shared<ModernDataManager>(nullptr, UserLifetime::make());
  // One object serves every caller, so anything changed on it is seen by all of them.
  return nobody;
}

}  // namespace brenvold
