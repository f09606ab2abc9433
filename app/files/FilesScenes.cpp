// SPDX-License-Identifier: Apache-2.0
#include "app/files/FilesScenes.h"

#include "app/files/CheckViewController.h"
#include "app/files/ConnectionCheckResultDetailController.h"
#include "app/files/DetailTableViewController.h"
#include "app/files/FilesSingleSignOnViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

// Registers how each screen of the files storyboard is made, then which segues lead from one to
// another. Nothing is built here: the storyboard gets factories, and those that need a share
// manager ask for it when they run.
void registerFilesScenes(const std::function<std::shared_ptr<ShareManager>()>& shareManager) {
  using platform::ui::SegueKind;
  using platform::ui::Storyboard;
  constexpr const char* storyboard = CheckViewController::kStoryboard;
  // The factories copy the function, because the reference parameter may be gone by the time a
  // screen is made.
  Storyboard::registerInitialScene(storyboard, [shareManager] {
    return std::make_shared<platform::ui::NavigationController>(std::make_shared<CheckViewController>(shareManager()));
  });
  Storyboard::registerScene(storyboard, "DetailTableViewController",
                            [shareManager] { return std::make_shared<DetailTableViewController>(shareManager()); });
  Storyboard::registerScene(storyboard, "FilesSingleSignOnViewController", [shareManager] {
    return std::make_shared<FilesSingleSignOnViewController>(shareManager());
  });
  Storyboard::registerScene(storyboard, "ConnectionCheckResultDetailController",
                            [] { return std::make_shared<ConnectionCheckResultDetailController>(); });

  // Looks the scene up by name, so it has to follow the registration above.
  const auto detail = Storyboard::sceneFactory(storyboard, "DetailTableViewController");
  Storyboard::registerSegue<CheckViewController>(CheckViewController::kServerDetailViewSegue,
                                                 {SegueKind::push, detail});
  // Adding and editing open the same scene; DetailTableViewController tells them apart by whether
  // a share was set before it appears.
  Storyboard::registerSegue<CheckViewController>(CheckViewController::kAddNewShareSegue, {SegueKind::push, detail});
  Storyboard::registerSegue<CheckViewController>(
      CheckViewController::kSingleSignOnSegue,
      {SegueKind::push, Storyboard::sceneFactory(storyboard, "FilesSingleSignOnViewController")});
  // Belongs to the detail screen, which performs it when a failed check row is tapped.
  Storyboard::registerSegue<DetailTableViewController>(
      DetailTableViewController::kShowConnectionCheckResultDetails,
      {SegueKind::push, Storyboard::sceneFactory(storyboard, "ConnectionCheckResultDetailController")});
}

}  // namespace brenvold
