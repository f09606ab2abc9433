// SPDX-License-Identifier: Apache-2.0
#include "app/store/SheetScenes.h"

#include "app/store/AppInventoryActionViewController.h"
#include "app/store/AppInventoryAddToHomescreenViewController.h"
#include "app/store/AppInventoryChangelogContinueReadingViewController.h"
#include "app/store/AppInventoryDescriptionContinueReadingViewController.h"
#include "app/store/AppInventoryRequestAppViewController.h"
#include "app/store/CategorySelectionViewController.h"
#include "app/store/MissingAppsTableViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

namespace {

// Connects storyboard names with factories that build the screens in code. Scenes that need no
// session share one template, while the action and request screens get a factory that asks for the
// session. Registration creates no screen; each factory call makes a new one. It has to run before
// a scene is looked up by its name.
template <class Screen>
void registerStoreScene(const char* identifier) {
  platform::ui::Storyboard::registerScene("AppInventory", identifier, [] { return std::make_shared<Screen>(); });
}

}  // namespace

void registerSheetScenes(const CatalogSessionSource& session) {
  using platform::ui::Storyboard;
  // Registered as the initial scene, so it is reached without an identifier; the navigation
  // controller comes with it.
  Storyboard::registerInitialScene("AddToHomeScreen", [] {
    return std::make_shared<platform::ui::NavigationController>(
        std::make_shared<AppInventoryAddToHomescreenViewController>());
  });
  // The identifier is a plain string that the compiler does not tie to the class, so renaming one
  // requires checking the other and its users.
  registerStoreScene<AppInventoryDescriptionContinueReadingViewController>(
      "AppInventoryDescriptionContinueReadingViewController");
  registerStoreScene<AppInventoryChangelogContinueReadingViewController>(
      "AppInventoryChangelogContinueReadingViewController");
  Storyboard::registerScene("AppInventory", "AppInventoryActionViewController",
                            [session] { return std::make_shared<AppInventoryActionViewController>(session()); });
  Storyboard::registerScene("AppInventory", "AppInventoryRequestAppViewController",
                            [session] { return std::make_shared<AppInventoryRequestAppViewController>(session()); });
  registerStoreScene<CategorySelectionViewController>("CategorySelectionViewController");
  registerStoreScene<MissingAppsTableViewController>("MissingAppsTableViewController");
}

}  // namespace brenvold
