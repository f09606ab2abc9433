// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/session/CatalogSession.h"

namespace brenvold {

class UserSession;

/// The user's session as the catalogue and the store ask it: its models, installs, newer session
/// state and settings, and the few platform services the screens use. Made by the user's session,
/// which outlives it.
std::unique_ptr<CatalogSession> makeUserCatalogSession(UserSession& user);

}  // namespace brenvold
