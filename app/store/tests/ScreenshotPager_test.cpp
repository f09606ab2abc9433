// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/config/ColorHex.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/CatalogSession.h"
#include "app/store/AppInventoryDetailSegues.h"
#include "app/store/AppInventoryDetailViewController.h"
#include "app/store/AppInventoryScreenshotPageContentViewController.h"
#include "app/store/AppInventoryScreenshotPageViewController.h"
#include "app/store/AppInventoryScreenshotViewController.h"
#include "app/store/DetailScenes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold {
namespace {

using namespace platform::ui;
using Direction = PageViewController::NavigationDirection;

// Checks the screenshot viewer with its embedded pager, and the two segues that slide the detail
// screen in and out. openViewer() takes the viewer from its scene factory, gives it the URLs and
// the start index, shows it and returns the pager found among its children. shownIndex() then
// tells which page is up. SetUp resets the shared run loop, application, storyboard and image
// loader, so no test sees another's scenes or pictures.
class ScreenshotPagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Timers follow the manual clock, so the time a test really takes has no effect on them.
    platform::RunLoop::resetMainForTesting(clock);
    Application::resetForTesting();
    Storyboard::resetForTesting();
    ImageLoader::resetForTesting();
    // The scenes get a null session; the pager tests need only URLs, and the segue test builds its
    // detail screen directly.
    registerDetailScenes([] { return std::shared_ptr<CatalogSession>(); });
  }
  void TearDown() override {
    // The window goes before the loader and storyboard it may have used are reset.
    window.reset();
    ImageLoader::resetForTesting();
    Storyboard::resetForTesting();
  }

  /// The viewer in its navigation controller, shown, with its pager embedded.
  std::shared_ptr<AppInventoryScreenshotPageViewController> openViewer(std::vector<std::string> urls, int start) {
    viewer = std::dynamic_pointer_cast<AppInventoryScreenshotViewController>(
        Storyboard::sceneFactory("AppInventory", AppInventoryScreenshotViewController::kSceneIdentifier)());
    // Set before the window shows the viewer, so that both values are there when the viewer passes
    // them on to its pager.
    viewer->screenshotsUrl = std::move(urls);
    viewer->startScreenshot = start;
    window = std::make_shared<Window>();
    window->setRootViewController(std::make_shared<NavigationController>(viewer));
    window->makeKeyAndVisible();
    // The children are searched only once the loop is idle. If no pager was embedded the result is
    // null, which is why tests assert it first.
    platform::RunLoop::main().runUntilIdle();
    for (const auto& child : viewer->childViewControllers()) {
      if (auto pager = std::dynamic_pointer_cast<AppInventoryScreenshotPageViewController>(child)) return pager;
    }
    return nullptr;
  }

  // Gives nullopt when the pager shows no page, and also when the page is of another class and so
  // has no index.
  static std::optional<int> shownIndex(PageViewController& pager) {
    const auto pages = pager.viewControllers();
    if (pages.empty()) return std::nullopt;
    auto page = std::dynamic_pointer_cast<AppInventoryScreenshotPageContentViewController>(pages.front());
    return page ? std::optional(page->index) : std::nullopt;
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<Window> window;
  std::shared_ptr<AppInventoryScreenshotViewController> viewer;
};

TEST_F(ScreenshotPagerTest, ViewerHandsOverAndPagingStopsAtBothEnds) {
  // Opens on the last of three pages, index 2. A forward swipe is therefore refused at once, two
  // reverse swipes lead to 1 and 0, and a third is refused.
  auto pager = openViewer({"u0", "u1", "u2"}, 2);
  ASSERT_TRUE(pager);
  EXPECT_EQ(viewer->navigationItem()->title(), "Screenshots");
  EXPECT_EQ(pager->screenshotUrls, (std::vector<std::string>{"u0", "u1", "u2"}));
  EXPECT_EQ(shownIndex(*pager), 2);
  EXPECT_EQ(pager->pageControl()->numberOfPages(), 3);
  EXPECT_EQ(pager->pageControl()->currentPage(), 2);
  EXPECT_EQ(pager->pageControl()->pageIndicatorTintColor(), colorWithRGBHex(0xA3A3A3));

  EXPECT_FALSE(pager->swipe(Direction::forward));
  EXPECT_TRUE(pager->swipe(Direction::reverse));
  EXPECT_EQ(shownIndex(*pager), 1);
  EXPECT_TRUE(pager->swipe(Direction::reverse));
  EXPECT_EQ(shownIndex(*pager), 0);
  EXPECT_FALSE(pager->swipe(Direction::reverse));
  auto shown =
      std::dynamic_pointer_cast<AppInventoryScreenshotPageContentViewController>(pager->viewControllers().front());
  EXPECT_EQ(shown->imageUrl, "u0");
}

TEST_F(ScreenshotPagerTest, StartOutsideTheListShowsNoPage) {
  // Valid starts run from 0 to size - 1. The cases are an empty list, where even 0 is outside, one
  // past the end of a single URL, and a negative index.
  for (const auto& [urls, start] :
       std::vector<std::pair<std::vector<std::string>, int>>{{{}, 0}, {{"u0"}, 1}, {{"u0"}, -1}}) {
    auto pager = openViewer(urls, start);
    ASSERT_TRUE(pager);
    EXPECT_TRUE(pager->viewControllers().empty());
    EXPECT_EQ(pager->makePage(start), nullptr);
  }
}

TEST_F(ScreenshotPagerTest, PagesOfTheWrongSceneClassAreNotMade) {
  // Replaces the page scene that SetUp registered under the same identifier. The factory now makes
  // a plain ViewController, which the pager must turn down, leaving it without pages.
  Storyboard::registerScene("AppInventory", AppInventoryScreenshotPageContentViewController::kSceneIdentifier,
                            [] { return std::make_shared<ViewController>(); });
  auto pager = openViewer({"u0"}, 0);
  ASSERT_TRUE(pager);
  EXPECT_TRUE(pager->viewControllers().empty());
}

TEST_F(ScreenshotPagerTest, PageSpinsUntilItsPictureIsCachedAndSnapsBackAfterADrag) {
  // SetUp emptied the image loader, so this picture is not cached and the page has to open with
  // its spinner running and no image.
  auto pager = openViewer({"http://127.0.0.1:9/none.png"}, 0);
  ASSERT_TRUE(pager);
  auto page =
      std::dynamic_pointer_cast<AppInventoryScreenshotPageContentViewController>(pager->viewControllers().front());
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->activityIndicator->isAnimating());
  EXPECT_EQ(page->screenshotImageView->image(), nullptr);
  EXPECT_EQ(page->scrollView->maximumZoomScale(), 3.0);

  // 2.5 lies below the maximum of 3.0, so the zoom is in effect before the end of the drag puts it
  // back to 1.0.
  page->scrollView->setZoomScale(2.5);
  page->scrollViewDidEndDragging(*page->scrollView, true);
  EXPECT_EQ(page->scrollView->zoomScale(), 1.0);
  EXPECT_EQ(page->viewForZooming(*page->scrollView), page->screenshotImageView);
}

TEST_F(ScreenshotPagerTest, DetailPushAndUnwindSlideWithoutTheirOwnAnimation) {
  auto store = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(store);
  window = std::make_shared<Window>();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto detail = std::make_shared<AppInventoryDetailViewController>(nullptr);
  AppInventoryDetailPushSegue("AppDetailViewSegue", store, detail).perform();
  EXPECT_EQ(nav->topViewController(), detail);
  // A reference into the layer's transitions, so it is read before the unwind below stores its own
  // under the same key.
  const auto& pushed = nav->view()->layer().transitions.at(kTransitionKey);
  EXPECT_EQ(pushed.subtype, "fromRight");
  EXPECT_EQ(pushed.duration, 0.35);
  EXPECT_EQ(pushed.timingFunction, "easeInEaseOut");

  // Source and destination trade places compared with the push: the detail leaves and the store is
  // on top again, with the slide coming from the other side.
  AppInventoryDetailUnwindSegue("UndwindToInventorySegue", detail, store).perform();
  EXPECT_EQ(nav->topViewController(), store);
  EXPECT_EQ(nav->view()->layer().transitions.at(kTransitionKey).subtype, "fromLeft");

  // Without a navigation controller neither does anything.
  auto lone = std::make_shared<ViewController>();
  // The source has no navigation controller here, while the destinations are the ones used above.
  // Neither segue may touch `nav`, so the store stays on top.
  AppInventoryDetailUnwindSegue("UndwindToInventorySegue", lone, store).perform();
  AppInventoryDetailPushSegue("AppDetailViewSegue", lone, detail).perform();
  EXPECT_EQ(nav->topViewController(), store);
}

}  // namespace
}  // namespace brenvold
