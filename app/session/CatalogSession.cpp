// SPDX-License-Identifier: Apache-2.0
#include "app/session/CatalogSession.h"

#include "app/support/AppEnvironment.h"

namespace brenvold {

std::shared_ptr<CatalogSession> CatalogSession::instance() { return AppEnvironment::current()->catalogSession.get(); }

void CatalogSession::setInstance(std::shared_ptr<CatalogSession> session) {
  AppEnvironment::current()->catalogSession.set(std::move(session));
}

}  // namespace brenvold
