// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PageViewController.h"

namespace brenvold {

class AppInventoryScreenshotPageContentViewController;

/// Pages through screenshots one full-screen page at a time; its own data source. Pages come
/// from the storyboard scene "screenshotContainer" and are made on demand; paging stops at both
/// ends.
class AppInventoryScreenshotPageViewController : public platform::ui::PageViewController,
                                                 public platform::ui::PageViewControllerDataSource {
 public:
  static constexpr const char* kSceneIdentifier = "AppInventoryScreenshotPageViewController";

  using PageViewController::PageViewController;

  int selectedScreenshot = 0;
  std::vector<std::string> screenshotUrls;

  /// The page for `index`, or none (index outside the list, no storyboard, wrong scene class).
  std::shared_ptr<AppInventoryScreenshotPageContentViewController> makePage(int index);

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  std::shared_ptr<platform::ui::ViewController> viewControllerBefore(
      platform::ui::PageViewController& pageViewController, platform::ui::ViewController& viewController) override;
  std::shared_ptr<platform::ui::ViewController> viewControllerAfter(
      platform::ui::PageViewController& pageViewController, platform::ui::ViewController& viewController) override;
  std::optional<int> presentationCount(platform::ui::PageViewController& pageViewController) override;
  std::optional<int> presentationIndex(platform::ui::PageViewController& pageViewController) override;
};

}  // namespace brenvold
