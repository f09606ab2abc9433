// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Registers the storyboard "Login" (its scene "LoginViewController" is the login screen) and the
/// storyboard "Shared Device" (the shared-device home screen).
void registerLoginScenes();

}  // namespace brenvold
