// SPDX-License-Identifier: Apache-2.0
#include "app/session/CatalogSession.h"

#include <mutex>

namespace brenvold {

namespace {

std::mutex& slotMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<CatalogSession>& slot() {
  static std::shared_ptr<CatalogSession> session;
  return session;
}

}  // namespace

std::shared_ptr<CatalogSession> CatalogSession::instance() {
  std::lock_guard lock(slotMutex());
  return slot();
}

void CatalogSession::setInstance(std::shared_ptr<CatalogSession> session) {
  std::lock_guard lock(slotMutex());
  slot() = std::move(session);
}

}  // namespace brenvold
