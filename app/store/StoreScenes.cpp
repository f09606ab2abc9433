// SPDX-License-Identifier: Apache-2.0
#include "app/store/StoreScenes.h"

#include "app/components/BVTabBarButton.h"
#include "app/store/AppInventoryAppsPageViewController.h"
#include "app/store/AppInventoryContainerViewController.h"
#include "app/store/AppInventoryViewController.h"
#include "app/store/DetailScenes.h"
#include "app/store/ReviewStepsCollectionViewController.h"
#include "app/store/SheetScenes.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

namespace {

// Tells the storyboard registry how to build the store's screens and how they lead to one another.
// The scene factories run when a screen is wanted, and the closures that need a session or
// settings keep a copy of the port and call it at that moment, so a screen gets the session in
// force when it is made. Segues name their target by storyboard and scene identifier, which must
// match the names given at registration.
constexpr const char* kStoryboard = "AppInventory";
constexpr const char* kPagesScene = "AppInventoryAppsPageViewController";
constexpr const char* kCategoryPageScene = "CategoryAppsPage";
constexpr const char* kCategoriesPopoverScene = "CategorySelectionViewController";

}  // namespace

void registerStoreScenes(const CatalogScenePorts& ports) {
  using platform::ui::SegueKind;
  using platform::ui::Storyboard;
  using platform::ui::View;
  using platform::ui::ViewController;

  // Registered before the scenes, whose screens use the button.
  BVTabBarButton::registerNib();
  // Shared by the initial scene, which wraps its result in a navigation controller, and by the
  // named container scene, which returns it bare. Each call builds a new container.
  const auto container = [ports] {
    return std::make_shared<AppInventoryContainerViewController>(ports.session(), ports.settings());
  };
  Storyboard::registerInitialScene(
      kStoryboard, [container] { return std::make_shared<platform::ui::NavigationController>(container()); });
  Storyboard::registerScene(kStoryboard, "AppInventoryContainerViewController", container);
  Storyboard::registerScene(kStoryboard, kPagesScene,
                            [] { return std::make_shared<AppInventoryAppsPageViewController>(); });
  // Seven page identifiers share one controller class and one kind of factory, so the factory
  // itself does not tell the pages apart.
  for (const char* page : {"AllAppsPage", "ReleaseAppsPage", "ReviewAppsPage", "DevelopmentAppsPage", "UpdatesAppsPage",
                           "RequestPublicAppsPage", kCategoryPageScene}) {
    Storyboard::registerScene(kStoryboard, page, [session = ports.session] {
      return std::make_shared<AppInventoryViewController>(session());
    });
  }

  Storyboard::registerSegue<AppInventoryContainerViewController>(
      AppInventoryContainerViewController::kEmbedAppsPagesView,
      {SegueKind::embed, Storyboard::sceneFactory(kStoryboard, kPagesScene),
       [](ViewController& source) -> std::shared_ptr<View> {
         // The cast holds because this segue is registered for the container's class.
         return static_cast<AppInventoryContainerViewController&>(source).pagesContainerView();
       }});
  Storyboard::registerSegue<AppInventoryContainerViewController>(
      AppInventoryContainerViewController::kShowCategoriesPopoverSegue,
      {SegueKind::popover, Storyboard::sceneFactory(kStoryboard, kCategoriesPopoverScene)});

  // Only the review page holds the review-step strip.
  Storyboard::registerSegue(
      [](const ViewController& source) {
        // A controller of another class gives null here, so the predicate answers false before it
        // asks for a list type.
        auto page = dynamic_cast<const AppInventoryViewController*>(&source);
        return page && page->listType() == AppInventoryListType::review;
      },
      AppInventoryViewController::kEmbedReviewStepView,
      {SegueKind::embed,
       [session = ports.session] { return std::make_shared<ReviewStepsCollectionViewController>(session()); },
       [](ViewController& source) -> std::shared_ptr<View> {
         // The predicate above has admitted a list page, which makes this unchecked cast valid.
         return static_cast<AppInventoryViewController&>(source).tagContainerView();
       }});
  Storyboard::registerSegue<AppInventoryViewController>(
      AppInventoryViewController::kShowCategorySegue,
      {SegueKind::push, Storyboard::sceneFactory(kStoryboard, kCategoryPageScene)});

  registerDetailScenes(ports.session);
  registerSheetScenes(ports.session);
}

}  // namespace brenvold
