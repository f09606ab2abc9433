// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Registers the storyboard "AppInventory" (initial scene: a navigation controller around the
/// app store container; the page scenes "AllAppsPage" … "RequestPublicAppsPage") and the scenes
/// of the store's other screens.
void registerStoreScenes();

}  // namespace brenvold
