// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/catalog/CatalogScenePorts.h"

namespace brenvold {

/// Registers the store's secondary screens. Storyboard "AddToHomeScreen": its initial scene is a
/// navigation controller around an `AppInventoryAddToHomescreenViewController`. Storyboard
/// "AppInventory": the screens alone, each under its class name
/// ("AppInventoryDescriptionContinueReadingViewController",
/// "AppInventoryChangelogContinueReadingViewController", "AppInventoryActionViewController",
/// "AppInventoryRequestAppViewController", "CategorySelectionViewController",
/// "MissingAppsTableViewController"); the segues that open them wrap the modal ones in a
/// navigation controller. The action and request screens act through the session `session`
/// answers when one is made.
void registerSheetScenes(const CatalogSessionSource& session);

}  // namespace brenvold
