// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/support/LoadNotificationTarget.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// One zoomable screenshot page, storyboard scene "screenshotContainer". It asks the image loader
/// each time it is about to show; a picture not yet cached leaves it spinning.
class AppInventoryScreenshotPageContentViewController : public platform::ui::ViewController,
                                                        public platform::ui::ScrollViewDelegate {
 public:
  static constexpr const char* kSceneIdentifier = "screenshotContainer";

  int index = 0;
  std::optional<std::string> imageUrl;
  platform::ui::ImagePtr screenshot;
  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::ImageView> screenshotImageView;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  std::shared_ptr<platform::ui::View> viewForZooming(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate) override;

 private:
  /// The loader wants a target; the page has no callback of its own, so this one ignores answers.
  LoadNotificationTarget loadTarget_;
};

}  // namespace brenvold
