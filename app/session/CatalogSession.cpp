// SPDX-License-Identifier: Apache-2.0
#include "app/session/CatalogSession.h"

#include "app/support/Installed.h"

namespace brenvold {

// Keeps the installed session in one slot, created on first use and never destroyed, so that calls
// during static destruction still find it.
Installed<std::shared_ptr<CatalogSession>>& CatalogSession::slot() {
  static auto* slot = new Installed<std::shared_ptr<CatalogSession>>();
  return *slot;
}

std::shared_ptr<CatalogSession> CatalogSession::instance() { return slot().get(); }

void CatalogSession::setInstance(std::shared_ptr<CatalogSession> session) { slot().set(std::move(session)); }

}  // namespace brenvold
