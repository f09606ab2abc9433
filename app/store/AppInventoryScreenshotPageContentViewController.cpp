// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryScreenshotPageContentViewController.h"

#include "app/olderclient/ImageLoader.h"

namespace brenvold {

using namespace platform::ui;

// Shows one screenshot in a scroll view that zooms up to three times, with a spinner until a
// picture is there. loadView() must build the views first, as viewDidLoad() sets up the zoom on
// them and viewWillAppear() puts the picture in.
void AppInventoryScreenshotPageContentViewController::loadView() {
  ViewController::loadView();
  scrollView = std::make_shared<ScrollView>(view()->bounds());
  scrollView->setAccessibilityIdentifier("screenshotZoom");
  screenshotImageView = std::make_shared<ImageView>(view()->bounds());
  screenshotImageView->setAccessibilityIdentifier("screenshot");
  activityIndicator = std::make_shared<ActivityIndicatorView>();
  activityIndicator->setHidesWhenStopped(true);
  scrollView->addSubview(screenshotImageView);
  view()->addSubview(scrollView);
  view()->addSubview(activityIndicator);
}

void AppInventoryScreenshotPageContentViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  scrollView->setMinimumZoomScale(1.0);
  scrollView->setMaximumZoomScale(3.0);
  scrollView->setBouncesZoom(true);
  // Without the delegate the scroll view could not learn from viewForZooming() which view to
  // scale.
  scrollView->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(shared_from_this()));
}

void AppInventoryScreenshotPageContentViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (imageUrl) {
    // A picture handed back at once is shown; a null answer keeps an earlier `screenshot`, and
    // then the spinner stays off.
    if (auto image = ImageLoader::instance().loadImageWithURL(*imageUrl, &loadTarget_)) {
      screenshot = image;
      screenshotImageView->setImage(image);
      activityIndicator->stopAnimating();
    }
  }
  if (screenshot) {
    activityIndicator->stopAnimating();
  } else {
    activityIndicator->startAnimating();
  }
}

std::shared_ptr<View> AppInventoryScreenshotPageContentViewController::viewForZooming(ScrollView&) {
  return screenshotImageView;
}

// Letting go after a drag springs the picture back to its normal size.
void AppInventoryScreenshotPageContentViewController::scrollViewDidEndDragging(ScrollView& view, bool) {
  view.setZoomScale(1.0, true);
}

}  // namespace brenvold
