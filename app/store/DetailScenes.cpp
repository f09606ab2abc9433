// SPDX-License-Identifier: Apache-2.0
#include "app/store/DetailScenes.h"

#include "app/store/AppInventoryDetailSegues.h"
#include "app/store/AppInventoryDetailViewController.h"
#include "app/store/AppInventoryScreenshotPageContentViewController.h"
#include "app/store/AppInventoryScreenshotPageViewController.h"
#include "app/store/AppInventoryScreenshotViewController.h"
#include "app/store/AppInventoryViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

using namespace platform::ui;

namespace {

// Fills the storyboard registry that later opens the detail screen and its companions. Scenes are
// registered first as factories, then the segues that lead to them, each under the class of the
// screen it starts from. Nothing is built here: the stored lambdas make a screen or a segue object
// when the registry calls them. Segues with their own transition classes go through customSegue(),
// while the modal ones wrap their scene in a navigation controller through navigationAround().
constexpr const char* kStoreStoryboard = AppInventoryDetailViewController::kStoryboard;

/// A navigation controller around scene `identifier` of the store's storyboard; none when the
/// scene is not registered.
Storyboard::Factory navigationAround(const std::string& identifier) {
  // The identifier is captured by value and looked up only when the factory runs, so a scene may
  // be registered after the segue that names it.
  return [identifier]() -> std::shared_ptr<ViewController> {
    auto root = Storyboard::sceneFactory(kStoreStoryboard, identifier)();
    // Without a root no empty navigation controller is made; the null goes on to the caller.
    return root ? std::make_shared<NavigationController>(root) : nullptr;
  };
}

// `Segue` must derive from StoryboardSegue and take identifier, source and destination in that
// order. The caller still has to fill in where the segue leads: a destination for the push, an
// action name for the unwind.
template <class Segue>
Storyboard::SegueDefinition customSegue(SegueKind kind) {
  Storyboard::SegueDefinition definition;
  definition.kind = kind;
  definition.makeSegue = [](const std::string& identifier, std::shared_ptr<ViewController> source,
                            std::shared_ptr<ViewController> destination) -> std::shared_ptr<StoryboardSegue> {
    return std::make_shared<Segue>(identifier, std::move(source), std::move(destination));
  };
  return definition;
}

}  // namespace

void registerDetailScenes(const CatalogSessionSource& session) {
  using Detail = AppInventoryDetailViewController;
  // The lambda keeps its own copy of `session`, as it outlives this call, and asks it anew for
  // each screen made, so a later change of session reaches the next detail screen.
  Storyboard::registerScene(kStoreStoryboard, Detail::kSceneIdentifier,
                            [session] { return std::make_shared<AppInventoryDetailViewController>(session()); });
  Storyboard::registerScene(kStoreStoryboard, AppInventoryScreenshotViewController::kSceneIdentifier,
                            [] { return std::make_shared<AppInventoryScreenshotViewController>(); });
  Storyboard::registerScene(kStoreStoryboard, AppInventoryScreenshotPageViewController::kSceneIdentifier,
                            [] { return std::make_shared<AppInventoryScreenshotPageViewController>(); });
  Storyboard::registerScene(kStoreStoryboard, AppInventoryScreenshotPageContentViewController::kSceneIdentifier,
                            [] { return std::make_shared<AppInventoryScreenshotPageContentViewController>(); });

  auto push = customSegue<AppInventoryDetailPushSegue>(SegueKind::custom);
  // Unlike in navigationAround(), the scene factory is fetched during registration, so keep this
  // after the detail scene's own registration.
  push.destination = Storyboard::sceneFactory(kStoreStoryboard, Detail::kSceneIdentifier);
  Storyboard::registerSegue<AppInventoryViewController>("AppDetailViewSegue", push);

  auto unwind = customSegue<AppInventoryDetailUnwindSegue>(SegueKind::unwind);
  // An unwind goes back to a screen that already exists, so it names an action and sets no
  // destination factory.
  unwind.unwindAction = Detail::kUnwindAction;
  Storyboard::registerSegue<Detail>(Detail::kUnwindSegue, unwind);

  Storyboard::registerSegue<Detail>(
      Detail::kShowScreenshotSegue,
      {SegueKind::modal, navigationAround(AppInventoryScreenshotViewController::kSceneIdentifier)});
  // Screens of the store's secondary sheets, registered by their owner under their class names.
  Storyboard::registerSegue<Detail>(Detail::kPerformActionSegue,
                                    {SegueKind::modal, navigationAround("AppInventoryActionViewController")});
  Storyboard::registerSegue<Detail>(Detail::kRequestAppSegue,
                                    {SegueKind::modal, navigationAround("AppInventoryRequestAppViewController")});
  Storyboard::registerSegue<Detail>(
      Detail::kContinueReadingSegue,
      {SegueKind::modal, navigationAround("AppInventoryDescriptionContinueReadingViewController")});
  Storyboard::registerSegue<Detail>(
      Detail::kChangelogContinueReadingSegue,
      {SegueKind::modal, navigationAround("AppInventoryChangelogContinueReadingViewController")});

  // The pager is embedded bare, without a navigation controller, because it sits inside the
  // screenshot viewer, which navigationAround() has already wrapped.
  Storyboard::registerSegue<AppInventoryScreenshotViewController>(
      AppInventoryScreenshotViewController::kEmbedSegue,
      {SegueKind::embed,
       Storyboard::sceneFactory(kStoreStoryboard, AppInventoryScreenshotPageViewController::kSceneIdentifier)});
}

}  // namespace brenvold
