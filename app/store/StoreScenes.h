// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/catalog/CatalogScenePorts.h"

namespace brenvold {

/// Registers the storyboard "AppInventory" (initial scene: a navigation controller around the
/// app store container; the page scenes "AllAppsPage" … "RequestPublicAppsPage") and the scenes
/// of the store's other screens; each screen made acts through the session (and keeps its choices in
/// the settings) that `ports` answer when it is made.
void registerStoreScenes(const CatalogScenePorts& ports);

}  // namespace brenvold
