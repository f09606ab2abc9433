// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryScreenshotViewController.h"

#include "app/store/AppInventoryScreenshotPageViewController.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using namespace platform::ui;

// Frames the embedded pager with a title and a Cancel button that closes the viewer; the URLs and
// the start page set on this controller reach the pager through prepare().
void AppInventoryScreenshotViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  navigationItem()->setTitle(localizedStringForKey("Screenshots"));
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
      localizedStringForKey("Cancel"), BarButtonItem::Style::plain, [this] { cancelButtonPressed(); }));
}

void AppInventoryScreenshotViewController::cancelButtonPressed() { dismiss(true); }

void AppInventoryScreenshotViewController::prepare(StoryboardSegue& segue, const std::any& sender) {
  ViewController::prepare(segue, sender);
  if (segue.identifier() != kEmbedSegue) return;
  auto pager = std::dynamic_pointer_cast<AppInventoryScreenshotPageViewController>(segue.destination());
  if (!pager) return;
  // The pager reads both values when it appears, so they are handed over here, before that. They
  // are copied: later changes to this controller's fields do not reach it.
  pager->selectedScreenshot = startScreenshot;
  pager->screenshotUrls = screenshotsUrl;
}

}  // namespace brenvold
