// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/login/LoginCoordinator.h"
#include "app/login/LoginViewModel.h"

namespace brenvold {

/// Registers the storyboard "Login" (its scene "LoginViewController" is the login screen, which
/// leads into what `mainScreen` makes) and the storyboard "Shared Device" (the shared-device home
/// screen). Each screen made acts through what `services` hands out then.
void registerLoginScenes(const LoginServicesSource& services, const LoginViewModel::MainScreenFactory& mainScreen);

}  // namespace brenvold
