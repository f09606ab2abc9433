// SPDX-License-Identifier: Apache-2.0
#include "app/session/ShellSession.h"

#include "app/support/AppEnvironment.h"

namespace brenvold {

std::shared_ptr<ShellSession> ShellSession::shared() {
  static const auto none = std::make_shared<ShellSession>();
  auto session = AppEnvironment::current()->shellSession.get();
  return session ? session : none;
}

std::shared_ptr<ShellSession> ShellSession::setShared(std::shared_ptr<ShellSession> session) {
  return AppEnvironment::current()->shellSession.exchange(std::move(session));
}

}  // namespace brenvold
