// SPDX-License-Identifier: Apache-2.0
#include "app/session/ShellSession.h"

#include <mutex>

namespace brenvold {
namespace {

std::mutex& shellSessionMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ShellSession>& shellSessionSlot() {
  static std::shared_ptr<ShellSession> slot;
  return slot;
}

}  // namespace

std::shared_ptr<ShellSession> ShellSession::shared() {
  static const auto none = std::make_shared<ShellSession>();
  std::lock_guard lock(shellSessionMutex());
  return shellSessionSlot() ? shellSessionSlot() : none;
}

std::shared_ptr<ShellSession> ShellSession::setShared(std::shared_ptr<ShellSession> session) {
  std::lock_guard lock(shellSessionMutex());
  std::swap(shellSessionSlot(), session);
  return session;
}

}  // namespace brenvold
