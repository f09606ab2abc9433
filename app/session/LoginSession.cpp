// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoginSession.h"

#include <mutex>

namespace brenvold {
namespace {

std::mutex& loginSessionMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<LoginSession>& loginSessionSlot() {
  static std::shared_ptr<LoginSession> slot;
  return slot;
}

}  // namespace

std::shared_ptr<LoginSession> LoginSession::shared() {
  static const auto none = std::make_shared<LoginSession>();
  std::lock_guard lock(loginSessionMutex());
  return loginSessionSlot() ? loginSessionSlot() : none;
}

std::shared_ptr<LoginSession> LoginSession::setShared(std::shared_ptr<LoginSession> session) {
  std::lock_guard lock(loginSessionMutex());
  std::swap(loginSessionSlot(), session);
  return session;
}

}  // namespace brenvold
