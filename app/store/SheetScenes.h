// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Registers the store's secondary screens. Storyboard "AddToHomeScreen": its initial scene is a
/// navigation controller around an `AppInventoryAddToHomescreenViewController`. Storyboard
/// "AppInventory", scenes named after their screen:
/// - "AppInventoryDescriptionContinueReadingViewController",
///   "AppInventoryChangelogContinueReadingViewController", "AppInventoryActionViewController",
///   "AppInventoryRequestAppViewController": each a navigation controller whose first screen is
///   the one named (modal segue destinations);
/// - "CategorySelectionViewController" and "MissingAppsTableViewController": the screen alone.
void registerSheetScenes();

}  // namespace brenvold
