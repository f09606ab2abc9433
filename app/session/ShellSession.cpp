// SPDX-License-Identifier: Apache-2.0
#include "app/session/ShellSession.h"

#include "app/session/NullShellSession.h"
#include "app/support/Installed.h"

namespace brenvold {

// Allocated on first use and never deleted, so destructors running at program exit can still reach
// it.
Installed<std::shared_ptr<ShellSession>>& ShellSession::slot() {
  static auto* slot = new Installed<std::shared_ptr<ShellSession>>();
  return *slot;
}

// Falls back to one shared null session while none is installed, so callers needn't test for
// nullptr.
std::shared_ptr<ShellSession> ShellSession::shared() {
  static const std::shared_ptr<ShellSession> none = std::make_shared<NullShellSession>();
  auto session = slot().get();
  return session ? session : none;
}

std::shared_ptr<ShellSession> ShellSession::setShared(std::shared_ptr<ShellSession> session) {
  return slot().exchange(std::move(session));
}

}  // namespace brenvold
