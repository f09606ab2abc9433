// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/login/LoginCoordinator.h"

namespace brenvold {

/// Registers the scenes of the web logins ("OpenIDConnect" / "OpenIDConnectViewController",
/// "WebEAM" / "WebEAMViewController") and the invitation screen (initial scene of "Invitation").
/// Each screen made acts through what `services` hands out then.
void registerWebLoginScenes(const LoginServicesSource& services);

}  // namespace brenvold
