// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace brenvold {

/// The full-screen screenshot viewer, inside a navigation controller of its own. It embeds the
/// pager with "embedSegueScreenshotPage" and hands it the URLs and the start page.
class AppInventoryScreenshotViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* kSceneIdentifier = "AppInventoryScreenshotViewController";
  static constexpr const char* kEmbedSegue = "embedSegueScreenshotPage";

  int startScreenshot = 0;
  std::vector<std::string> screenshotsUrl;

  void viewDidLoad() override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;
  void cancelButtonPressed();
};

}  // namespace brenvold
