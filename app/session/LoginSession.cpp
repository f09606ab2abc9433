// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoginSession.h"

#include "app/support/AppEnvironment.h"

namespace brenvold {

std::shared_ptr<LoginSession> LoginSession::shared() {
  static const auto none = std::make_shared<LoginSession>();
  auto session = AppEnvironment::current()->loginSession.get();
  return session ? session : none;
}

std::shared_ptr<LoginSession> LoginSession::setShared(std::shared_ptr<LoginSession> session) {
  return AppEnvironment::current()->loginSession.exchange(std::move(session));
}

}  // namespace brenvold
