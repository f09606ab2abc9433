// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryScreenshotPageViewController.h"

#include "app/config/ColorHex.h"
#include "app/store/AppInventoryScreenshotPageContentViewController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

using namespace platform::ui;

// Feeds a page viewer with one controller per screenshot, acting as its own data source.
// `screenshotUrls` and `selectedScreenshot` have to be set before the view appears, because
// viewDidAppear() puts up the start page from them. Paging then asks for the neighbours, which
// makePage() builds anew from the index carried by the page on show.
void AppInventoryScreenshotPageViewController::viewDidLoad() {
  PageViewController::viewDidLoad();
  setDataSource(std::dynamic_pointer_cast<PageViewControllerDataSource>(shared_from_this()));
  pageControl()->setPageIndicatorTintColor(colorWithRGBHex(0xA3A3A3));
  pageControl()->setCurrentPageIndicatorTintColor(colorWithRGBHex(0x3C3C3C));
}

std::shared_ptr<AppInventoryScreenshotPageContentViewController> AppInventoryScreenshotPageViewController::makePage(
    int index) {
  // An index outside the list gives no page (the viewer may open without a start page).
  if (index < 0 || static_cast<std::size_t>(index) >= screenshotUrls.size()) return nullptr;
  const auto board = storyboard();
  if (!board) return nullptr;
  auto page = std::dynamic_pointer_cast<AppInventoryScreenshotPageContentViewController>(
      board->instantiateViewController(AppInventoryScreenshotPageContentViewController::kSceneIdentifier));
  if (!page) return nullptr;
  // The index travels with the page, since the data source callbacks get a bare controller and
  // work out the neighbour from it.
  page->index = index;
  page->imageUrl = screenshotUrls[static_cast<std::size_t>(index)];
  return page;
}

void AppInventoryScreenshotPageViewController::viewDidAppear(bool animated) {
  PageViewController::viewDidAppear(animated);
  // Runs at each appearance, so coming back to the viewer starts at the selected page again.
  if (auto page = makePage(selectedScreenshot)) {
    setViewControllers({page}, NavigationDirection::forward, false);
  }
}

std::shared_ptr<ViewController> AppInventoryScreenshotPageViewController::viewControllerBefore(
    PageViewController&, ViewController& viewController) {
  const auto* page = dynamic_cast<AppInventoryScreenshotPageContentViewController*>(&viewController);
  // On page 0 this asks for -1, which makePage() answers with null.
  return page ? makePage(page->index - 1) : nullptr;
}

std::shared_ptr<ViewController> AppInventoryScreenshotPageViewController::viewControllerAfter(
    PageViewController&, ViewController& viewController) {
  const auto* page = dynamic_cast<AppInventoryScreenshotPageContentViewController*>(&viewController);
  // With three URLs page 2 asks for 3, which is outside the list and gives null.
  return page ? makePage(page->index + 1) : nullptr;
}

std::optional<int> AppInventoryScreenshotPageViewController::presentationCount(PageViewController&) {
  return static_cast<int>(screenshotUrls.size());
}

std::optional<int> AppInventoryScreenshotPageViewController::presentationIndex(PageViewController&) {
  return selectedScreenshot;
}

}  // namespace brenvold
