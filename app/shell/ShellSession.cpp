// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ShellSession.h"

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
  std::lock_guard lock(shellSessionMutex());
  if (!shellSessionSlot()) shellSessionSlot() = std::make_shared<ShellSession>();
  return shellSessionSlot();
}

std::shared_ptr<ShellSession> ShellSession::setShared(std::shared_ptr<ShellSession> session) {
  std::lock_guard lock(shellSessionMutex());
  std::swap(shellSessionSlot(), session);
  return session;
}

}  // namespace brenvold
