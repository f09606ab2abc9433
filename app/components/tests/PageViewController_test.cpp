// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/PageViewController.h"
#include "app/components/SearchBar.h"
#include "app/components/ShellConfiguration.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace brenvold {
namespace {

using platform::ui::Point;
using platform::ui::Rect;

/// A page that logs the messages it hears.
class LoggingPage : public platform::ui::ViewController, public PagedContent, public ContentResetting {
 public:
  // The pages write to one log that belongs to the fixture. A single list keeps the order across
  // pages, such as one page going inactive before another goes active. It is held by reference, so
  // it has to outlive the pages.
  LoggingPage(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
  void viewWillGetActive() override { log_.push_back(name_ + " active"); }
  void viewWillGetInactive() override { log_.push_back(name_ + " inactive"); }
  void resetContentAnimated(bool) override { log_.push_back(name_ + " reset"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class PageViewControllerTest : public ::testing::Test {
 protected:
  // The run loop, the application and the shell configuration are global, so they start fresh for
  // each test. With the manual clock, time moves only when a test moves it. The pager is then put
  // into a visible window, which gives it the size that the tests measure against.
  void SetUp() override {
    platform::RunLoop::resetMainForTesting(std::make_shared<platform::ManualClock>());
    platform::ui::Application::resetForTesting();
    setShellConfiguration(nullptr);
    pager = std::make_shared<PageViewController>(false);
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(pager);
    window->makeKeyAndVisible();
  }
  void TearDown() override { setShellConfiguration(nullptr); }

  // Names the pages P0, P1 and so on, so that tab titles and log entries show the page's index.
  PageViewController::Pages makePages(int count) {
    PageViewController::Pages pages;
    for (int i = 0; i < count; ++i) pages.push_back(std::make_shared<LoggingPage>("P" + std::to_string(i), log));
    return pages;
  }
  // Measured anew at each call, as is the tab width below, so that expectations written in these
  // units still hold after a resize.
  double cw() const { return pager->contentScrollView()->frame().width(); }
  double tw() const { return pager->tabScrollView()->frame().width(); }
  double contentX() const { return pager->contentScrollView()->contentOffset().x; }
  double stripX() const { return pager->tabScrollView()->contentOffset().x; }
  std::vector<double> alphas() const {
    std::vector<double> values;
    for (const auto& button : pager->buttons()) values.push_back(button->selectingAlpha());
    return values;
  }

  // Declared before the pager because members are destroyed in reverse order: the pages that the
  // pager still holds go before the log they refer to.
  std::vector<std::string> log;
  std::shared_ptr<PageViewController> pager;
  std::shared_ptr<platform::ui::Window> window;
};

// Three pages give nine tabs, three sets of the same three, so that the strip can be scrolled
// either way. It rests in the middle set, where page p has tab 3 + p. The content has four slots:
// page p sits in slot p + 1, and slot 0 stays free for showing the last page before the first.
TEST_F(PageViewControllerTest, PagesBecomeARingOfTabs) {
  auto pages = makePages(3);
  pager->setViewControllers(pages);
  // Both divisions round down to whole points. A view 320 wide gives 53, so the strip starts at
  // 106 and is 320 - 212 = 108 wide, with the neighbouring tabs to its left and right.
  const double t = std::trunc(std::trunc(pager->view()->frame().width()) / 6);
  EXPECT_EQ(pager->tabScrollView()->frame(), Rect(2 * t, 0, pager->view()->frame().width() - 4 * t, 30));
  ASSERT_EQ(pager->buttons().size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const auto& button = pager->buttons()[i];
    EXPECT_EQ(button->frame(), Rect(static_cast<double>(i) * tw(), 0, tw(), 31)) << i;
    EXPECT_EQ(button->tag(), static_cast<int>(i % 3));
    EXPECT_EQ(button->currentTitle(), "P" + std::to_string(i % 3));
  }
  // Just one of the three tabs for page 0 is marked, the one in the middle set.
  EXPECT_EQ(alphas(), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(pager->buttons()[3]->isSelected());
  EXPECT_EQ(stripX(), 3 * tw());
  EXPECT_EQ(pager->contentScrollView()->contentSize().width, 4 * cw());
  EXPECT_EQ(contentX(), cw());
  // The border reaches one point past the slot on both sides and 6 above and below the page. The
  // page sits at (1, 6) inside it and so fills the slot exactly.
  EXPECT_EQ(pager->borderViews()[0]->frame(),
            Rect(cw() - 1, 24, cw() + 2, pager->contentScrollView()->frame().height() + 12));
  EXPECT_EQ(pages[0]->view()->frame(), Rect(1, 6, cw(), pager->contentScrollView()->frame().height()));
  EXPECT_TRUE(pager->contentScrollView()->isScrollEnabled());
  EXPECT_EQ(pager->currentViewController(), pages[0]);
  EXPECT_TRUE(pages[0]->view()->isUserInteractionEnabled());
  // A page that is not current takes no touches, even while part of it is in view.
  EXPECT_FALSE(pages[1]->view()->isUserInteractionEnabled());

  // Replacing the pages: the old ones leave, one page gets one selected tab and nothing scrolls.
  auto single = makePages(1);
  pager->setViewControllers(single);
  EXPECT_EQ(pages[1]->parentViewController(), nullptr);
  EXPECT_EQ(pages[1]->view()->superview(), nullptr);
  EXPECT_EQ(single[0]->parentViewController(), pager);
  ASSERT_EQ(pager->buttons().size(), 1u);
  // A single page gets no repeated sets, and its one tab stands one tab width in, not at 0.
  EXPECT_EQ(pager->buttons()[0]->frame().origin.x, tw());
  EXPECT_TRUE(pager->buttons()[0]->isSelected());
  EXPECT_FALSE(pager->contentScrollView()->isScrollEnabled());
  EXPECT_FALSE(pager->tabScrollView()->isScrollEnabled());
  EXPECT_EQ(pager->borderViews().size(), 1u);

  pager->setViewControllers({});
  // With no pages there is no valid index. Code that uses the index has to allow for -1.
  EXPECT_EQ(pager->pageIndex(), -1);
  EXPECT_EQ(pager->currentViewController(), nullptr);
  EXPECT_TRUE(pager->buttons().empty());
  EXPECT_TRUE(log.empty()) << "building sends no activation message";
}

// The ring is made by jumps. When the content reaches a slot that stands in for another page, the
// offset moves to that page's own slot, and the strip does the same by one set of tabs. The
// positions are checked during the drag, since the jumps happen while it is still going on.
TEST_F(PageViewControllerTest, DraggingPastEitherEndWrapsAround) {
  auto pages = makePages(3);
  pager->setViewControllers(pages);
  auto content = pager->contentScrollView();
  const auto& lastFrame = pager->borderViews()[2];

  // Towards the right edge before page 0: the last page shows in slot 0; halfway rounds to page 0.
  ASSERT_TRUE(content->beginDragging());
  EXPECT_FALSE(pager->tabScrollView()->isScrollEnabled()) << "one area at a time";
  // Content and strip stay in step. Slot 0 matches tab 5 and slot 1 matches tab 6, so half a page
  // gives 5.5 tabs. The strip, which rested at tab 3, has already moved on by one set.
  content->dragTo(Point{cw() / 2, 0});
  EXPECT_EQ(lastFrame->frame().origin.x, -1);
  EXPECT_EQ(pager->pageIndex(), 0);
  EXPECT_EQ(stripX(), 5.5 * tw());
  content->dragTo(Point{0, 0});
  EXPECT_EQ(contentX(), 3 * cw()) << "jumped to the last page's own slot";
  // The last page's border was lent to slot 0 during the drag and returns to slot 3 together with
  // the jump.
  EXPECT_EQ(lastFrame->frame().origin.x, 3 * cw() - 1);
  EXPECT_EQ(pager->pageIndex(), 2);
  EXPECT_EQ(stripX(), 5 * tw());
  EXPECT_EQ(log, (std::vector<std::string>{"P0 inactive", "P2 active"}));
  content->endDragging();
  // The areas are locked against each other from the start of a drag until scrolling has come to
  // rest, so the strip is free again only after the loop has run.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(pager->tabScrollView()->isScrollEnabled());

  // Past the last page: back to page 0.
  log.clear();
  ASSERT_TRUE(content->beginDragging());
  content->dragTo(Point{3.6 * cw(), 0});
  // Four widths is one slot past the last page. Taking off the three pages leaves slot 1, which is
  // page 0.
  content->dragTo(Point{4 * cw(), 0});
  EXPECT_EQ(contentX(), cw());
  EXPECT_EQ(pager->pageIndex(), 0);
  content->endDragging();
  platform::RunLoop::main().runUntilIdle();
  // The old page hears first. The drag took two steps, yet each page gets one message, sent when
  // the index changes and not with each movement.
  EXPECT_EQ(log, (std::vector<std::string>{"P2 inactive", "P0 active"}));

  // The strip dragged into its third set jumps back by one set; the content follows its page.
  auto strip = pager->tabScrollView();
  ASSERT_TRUE(strip->beginDragging());
  // Tab 7 is in the third set: 7 - 3 = 4 is the same page in the middle set. 7 modulo 3 is page 1,
  // whose content is in slot 2.
  strip->dragTo(Point{7 * tw(), 0});
  EXPECT_EQ(stripX(), 4 * tw());
  EXPECT_EQ(pager->pageIndex(), 1);
  EXPECT_EQ(contentX(), 2 * cw());
  EXPECT_EQ(alphas()[4], 1);
  strip->endDragging();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(pager->pageIndex(), 1);
}

TEST_F(PageViewControllerTest, TappingATabMovesToItsPage) {
  auto pages = makePages(3);
  pager->setViewControllers(pages);
  const auto& buttons = pager->buttons();
  // Tab 6 belongs to page 0 like tab 3, so it counts as the current page's tab although it is
  // another button.
  EXPECT_TRUE(buttons[6]->tap());  // the current page's tab in the third set
  EXPECT_EQ(stripX(), 3 * tw()) << "the current page's tab does nothing";

  EXPECT_TRUE(buttons[5]->tap());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(pager->pageIndex(), 2);
  EXPECT_EQ(stripX(), 5 * tw());
  // The same page can thus rest at two content offsets: slot 0 when it is reached through the
  // strip, slot 3 when it is selected directly. Code that turns an offset into a page has to
  // accept both.
  EXPECT_EQ(contentX(), 0) << "the strip puts the last page in slot 0";
  EXPECT_EQ(pager->borderViews()[2]->frame().origin.x, -1);

  // A tab of the first set: the strip first moves one set on, then scrolls to the middle set's tab.
  pager->selectIndex(1);
  EXPECT_EQ(stripX(), 4 * tw());
  log.clear();
  EXPECT_TRUE(buttons[0]->tap());
  platform::RunLoop::main().runUntilIdle();
  // The strip stood at tab 4, and one set on is tab 7. From there it scrolls back to tab 3, which
  // stands for the same page as the tapped tab 0.
  EXPECT_TRUE(buttons[7]->isHighlighted()) << "the tab under the strip's centre after the jump";
  EXPECT_EQ(stripX(), 3 * tw());
  EXPECT_EQ(pager->pageIndex(), 0);
  EXPECT_EQ(contentX(), cw());
  EXPECT_EQ(log, (std::vector<std::string>{"P1 inactive", "P0 active"}));
}

TEST_F(PageViewControllerTest, ResizingKeepsThePageAndResetReturnsToTheFirst) {
  auto pages = makePages(3);
  pager->setViewControllers(pages);
  pager->selectIndex(2);
  auto view = pager->view();
  // Taken as a copy, because the next line changes the frame it comes from. Swapping height and
  // width imitates a rotation.
  const auto old = view->frame();
  view->setFrame(Rect(0, 0, old.height(), old.width()));
  view->setNeedsLayout();
  view->layoutIfNeeded();
  const double width = old.height();
  const double t = std::trunc(std::trunc(width) / 6);
  EXPECT_EQ(pager->tabScrollView()->frame(), Rect(2 * t, 0, width - 4 * t, 30));
  // The touch rectangle is given relative to the strip. The strip starts 2t into the view, so -2t
  // reaches back to the view's left edge, and the full width lets touches beside the strip count
  // as well.
  EXPECT_EQ(pager->tabScrollView()->touchRect(), Rect(-2 * t, 0, width, 30));
  EXPECT_EQ(pager->pageIndex(), 2);
  // The offset is worked out again from the page index. Keeping the old number of points would
  // show a place between two pages at the new width.
  EXPECT_EQ(contentX(), 3 * cw());
  EXPECT_EQ(stripX(), 5 * tw());
  EXPECT_EQ(pager->buttons()[8]->frame(), Rect(8 * tw(), 0, tw(), 31));
  EXPECT_EQ(pager->buttons()[5]->selectingAlpha(), 1);
  EXPECT_EQ(pager->borderViews()[1]->frame().origin.x, 2 * cw() - 1);

  log.clear();
  pager->resetContentAnimated(false);
  EXPECT_EQ(pager->pageIndex(), 0);
  EXPECT_EQ(contentX(), cw());
  // The pager first returns to page 0, with the usual pair of messages, and then passes the reset
  // on to the pages in their order, including those not in view.
  EXPECT_EQ(log, (std::vector<std::string>{"P2 inactive", "P0 active", "P0 reset", "P1 reset", "P2 reset"}));
}

TEST(ExtendedTouchScrollViewTest, TakesTouchesInItsWiderRectangle) {
  auto strip = std::make_shared<TouchScrollView>(Rect(100, 0, 200, 30));
  strip->setTouchRect(Rect(-100, 0, 400, 30));
  strip->setContentSize({1000, 30});
  // With an offset of 300 the bounds run from 300 to 500. The touch rectangle moves along with
  // them: -100 and 400 wide becomes 200 to 600. So 220 is inside and 150 is not.
  strip->setContentOffset(Point{300, 0});
  EXPECT_TRUE(strip->pointInside(Point{350, 10}));   // in its bounds
  EXPECT_TRUE(strip->pointInside(Point{220, 10}));   // left of them, within the touch rectangle
  EXPECT_FALSE(strip->pointInside(Point{150, 10}));  // left of the touch rectangle
  // The rectangle is widened sideways only, so a point below the 30 points of height is still
  // refused.
  EXPECT_FALSE(strip->pointInside(Point{350, 40}));
  EXPECT_TRUE(strip->canCancelContentTouches());
}

TEST(SearchBarTest, AFixedYOriginOverridesTheFramesY) {
  auto bar = std::make_shared<SearchBar>();
  bar->setFrame(Rect(0, 44, 320, 56));
  EXPECT_EQ(bar->frame().origin.y, 44);
  bar->setYOrigin(20);
  // Setting the origin moves the bar at once, without waiting for the next frame.
  EXPECT_EQ(bar->frame(), Rect(0, 20, 320, 56));
  bar->setFrame(Rect(10, 80, 300, 56));
  // The position across and the size come from the new frame; y alone is replaced by the fixed 20.
  EXPECT_EQ(bar->frame(), Rect(10, 20, 300, 56));
  // Zero stands for no fixed origin, so the next frame's own y of 80 counts again. A bar can
  // therefore not be pinned to 0 this way.
  bar->setYOrigin(0);
  bar->setFrame(Rect(10, 80, 300, 56));
  EXPECT_EQ(bar->frame().origin.y, 80);
}

// The search covers the bar's direct subviews and the subviews of those, then stops. The three
// fields stand at depths one, two and three, so the third must keep its defaults.
TEST(SearchBarTest, ReturnKeyAndBorderReachFieldsTwoLevelsDownOnly) {
  auto bar = std::make_shared<SearchBar>();
  auto direct = std::make_shared<platform::ui::TextField>();
  auto wrapper = std::make_shared<platform::ui::View>();
  auto nested = std::make_shared<platform::ui::TextField>();
  auto deeper = std::make_shared<platform::ui::View>();
  auto deepest = std::make_shared<platform::ui::TextField>();
  bar->addSubview(direct);
  bar->addSubview(wrapper);
  wrapper->addSubview(nested);
  wrapper->addSubview(deeper);
  deeper->addSubview(deepest);
  setReturnKeyDone(*bar);
  setBorder(*bar);
  for (const auto& [field, reached] : {std::pair{direct, true}, std::pair{nested, true}, std::pair{deepest, false}}) {
    // Comparing two truth values checks both directions: a field in reach must have the setting,
    // and the deepest one must not.
    EXPECT_EQ(field->returnKeyType() == platform::ui::ReturnKeyType::done, reached);
    EXPECT_EQ(field->layer().cornerRadius == 4, reached);
  }
  // The return key stays usable with an empty field, so a search can be ended without typing
  // anything.
  EXPECT_FALSE(direct->enablesReturnKeyAutomatically());
  EXPECT_EQ(direct->layer().borderWidth, 1);
}

}  // namespace
}  // namespace brenvold
