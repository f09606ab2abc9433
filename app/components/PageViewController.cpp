// SPDX-License-Identifier: Apache-2.0
#include "app/components/PageViewController.h"

#include <algorithm>
#include <cmath>

#include "app/components/ShellConfiguration.h"
#include "app/config/Configuration.h"
#include "platform/ui/Window.h"

namespace brenvold {
namespace {

using platform::ui::Point;
using platform::ui::Rect;
namespace Mask = platform::ui::AutoresizingMask;

// Keeps two paging scroll views, the pages and the strip of tabs, in step as one endless ring. A
// scroll of either arrives in `scrollViewDidScroll`, is turned into a ring position counted in
// pages, and sets the offset of the other; two ignore flags stop the answer from echoing back. The
// page index follows from the content offset in `contentScrolled`, so a tapped tab just scrolls
// the strip and the rest comes after. `loadView` creates the scroll views before
// `buildPagesAndTabs` fills them, and `setViewControllers` clears the frames and tabs before
// filling them again.
constexpr double kTabStripHeight = 30;
constexpr double kTabBackgroundHeight = 31;
const platform::Color kPagedBackground = platform::Color::white(230.0 / 255);
const platform::Color kFrameBorder = platform::Color::white(242.0 / 255);
const platform::Color kUnselectedTab = platform::Color::white(135.0 / 255);

/// t: a sixth of the view width, in whole points.
double sixthOfWidth(double width) { return std::trunc(width / 6); }

/// x modulo n, from 0 up to n.
float ringPosition(float x, int n) {
  float r = std::fmod(x, static_cast<float>(n));
  return r < 0 ? r + static_cast<float>(n) : r;
}

/// Half a tab width, exactly: rounded down, an odd width would leave every tab short of fully
/// selected and a tapped tab half a point off its page.
double halfWidth(double width) { return width / 2; }

// Opacity of a tab's bar: 1 at the selected centre, falling evenly to 0 one tab width away. With
// tabs 100 wide, a centre at 350 and a selected centre at 380 give 0.7.
double selectingAlphaFor(double centreX, double selectedCentre, double tw) {
  return 1 - std::min(std::fabs(centreX - selectedCentre), tw) / tw;
}

}  // namespace

PageViewController::PageViewController() {
  auto configuration = shellConfiguration();
  forceLightTheme_ = configuration && configuration->isLightTheme();
}

PageViewController::PageViewController(bool forceLightTheme) : forceLightTheme_(forceLightTheme) {}

// Whole points, and 0 before the view is loaded. Page slots, content size and offsets are all
// multiples of this number.
double PageViewController::contentWidth() const {
  return std::trunc(contentScrollView_ ? contentScrollView_->frame().width() : 0);
}

double PageViewController::tabWidth() const { return std::trunc(tabScrollView_ ? tabScrollView_->frame().width() : 0); }

// One point wider than the slot on both sides, so the border lies just outside the page. For pages
// 320 wide, index 0 gives x 319 and width 322, around a slot from 320 to 640.
Rect PageViewController::frameViewRect(int index) const {
  const double cw = contentWidth();
  const auto area = contentScrollView_->frame();
  return Rect(cw * (index + 1) - 1, area.origin.y - 6, cw + 2, area.height() + 12);
}

void PageViewController::loadView() {
  ViewController::loadView();
  auto view = this->view();
  view->setBackgroundColor(kPagedBackground);
  view->setClipsToBounds(true);
  const double width = view->frame().width();
  const double height = view->frame().height();
  const double t = sixthOfWidth(width);
  // The scroll views take this controller as their delegate through a shared pointer, so it must
  // already be owned by one when the view loads.
  auto self = std::dynamic_pointer_cast<PageViewController>(shared_from_this());

  contentScrollView_ =
      std::make_shared<platform::ui::ScrollView>(Rect(0, kTabStripHeight, width, height - kTabStripHeight));
  contentScrollView_->setAutoresizingMask(Mask::flexibleWidth | Mask::flexibleHeight);
  contentScrollView_->setContentInset({});
  contentScrollView_->setDelegate(self);
  contentScrollView_->setPagingEnabled(true);
  contentScrollView_->setAlwaysBounceHorizontal(true);
  contentScrollView_->setShowsHorizontalScrollIndicator(false);
  contentScrollView_->setShowsVerticalScrollIndicator(false);
  contentScrollView_->setBackgroundColor(kPagedBackground);
  contentScrollView_->setClipsToBounds(false);
  // Scrolling stays off until `buildPagesAndTabs` knows that there are at least two pages.
  contentScrollView_->setScrollEnabled(false);
  contentScrollView_->setScrollsToTop(false);
  view->addSubview(contentScrollView_);

  // Added after the content and before the strip, so it covers the pages and lies under the tabs.
  tabBackgroundView_ = std::make_shared<platform::ui::View>(Rect(0, 0, width, kTabBackgroundHeight));
  tabBackgroundView_->setAutoresizingMask(Mask::flexibleWidth);
  tabBackgroundView_->setBackgroundColor(platform::Color::whiteColor());
  view->addSubview(tabBackgroundView_);

  // The strip's frame is just one tab wide, because paging moves by the frame's width. At width
  // 320, t is 53, so the strip starts at 106 and is 108 wide. The touch rect, in the strip's own
  // coordinates, starts at -106 and widens the touch area to the full 320.
  tabScrollView_ = std::make_shared<TouchScrollView>(Rect(2 * t, 0, width - 4 * t, kTabStripHeight));
  tabScrollView_->setTouchRect(Rect(-2 * t, 0, width, kTabStripHeight));
  tabScrollView_->setAutoresizingMask(Mask::flexibleLeftMargin | Mask::flexibleRightMargin | Mask::flexibleWidth);
  tabScrollView_->setAlwaysBounceHorizontal(true);
  tabScrollView_->setDelegate(self);
  tabScrollView_->setPagingEnabled(true);
  tabScrollView_->setClipsToBounds(false);  // the neighbouring tabs show
  tabScrollView_->setShowsHorizontalScrollIndicator(false);
  tabScrollView_->setShowsVerticalScrollIndicator(false);
  tabScrollView_->setDelaysContentTouches(true);
  tabScrollView_->setScrollEnabled(false);
  tabScrollView_->setScrollsToTop(false);
  view->addSubview(tabScrollView_);

  // Comes last, since it reads the frames of both scroll views.
  buildPagesAndTabs();
}

// Expects `buttons_` to be empty, because tabs are appended. Frame i belongs to page i, an order
// that the layout and the wrapping of the last page rely on. Asking each page for its view loads
// all of them here.
void PageViewController::buildPagesAndTabs() {
  const int n = count();
  const double cw = contentWidth();
  const double tw = tabWidth();
  const double stripHeight = tabScrollView_->frame().height();

  for (int i = 0; i < n; ++i) {
    std::shared_ptr<platform::ui::View> frameView;
    if (i < static_cast<int>(borderViews_.size())) {
      frameView = borderViews_[i];
    } else {
      frameView = std::make_shared<platform::ui::View>(frameViewRect(i));
      frameView->layer().borderWidth = 1;
      frameView->layer().borderColor = kFrameBorder;
      frameView->setAutoresizingMask(Mask::flexibleHeight);
      borderViews_.push_back(frameView);
    }
    auto pageView = viewControllers_[i]->view();
    frameView->setBackgroundColor(pageView->backgroundColor());
    std::shared_ptr<platform::ui::View> container;
    if (!frameView->subviews().empty()) {
      container = frameView->subviews().front();
    } else {
      container = std::make_shared<platform::ui::View>(frameView->bounds());
      container->setAutoresizingMask(Mask::flexibleWidth | Mask::flexibleHeight);
      container->setBackgroundColor(platform::Color::clear());
      container->setClipsToBounds(true);
      frameView->addSubview(container);
    }
    contentScrollView_->addSubview(frameView);
    auto bounds = container->bounds();
    // The insets take back the margins of the frame: 2 points of width and 12 of height, which
    // leaves the page the size of its slot.
    pageView->setFrame(Rect(bounds.origin.x + 1, bounds.origin.y + 6, bounds.width() - 2, bounds.height() - 12));
    pageView->setAutoresizingMask(Mask::flexibleWidth | Mask::flexibleHeight);
    pageView->setClipsToBounds(false);
    container->addSubview(pageView);
  }

  // A ring needs at least two pages. A single tab is placed at x = tw instead of 0, because the
  // strip's offset below is tw * n, which for one page is tw.
  const int sets = n < 2 ? 1 : 3;
  double x = n < 2 ? tw : 0;
  const double selectedCentre = n * tw + halfWidth(tw);
  std::shared_ptr<Configuration> configuration = shellConfiguration();
  for (int set = 0; set < sets; ++set) {
    for (int j = 0; j < n; ++j) {
      auto button = ScrollableTabButton::create(Rect(x, 0, tw, stripHeight + 1));
      button->setSelectedTextColor(configuration ? std::optional(configuration->secondaryTintColor()) : std::nullopt);
      button->setUnselectedTextColor(kUnselectedTab);
      // The button stores this handler, so a strong pointer to itself would keep it alive for
      // good.
      std::weak_ptr<ScrollableTabButton> weakButton = button;
      button->addTarget(platform::ui::ControlEvent::touchUpInside, [this, weakButton] {
        if (auto tapped = weakButton.lock()) onSelect(*tapped);
      });
      button->setTitle(viewControllers_[j]->title());
      button->setSelected(n < 2);
      // The tag is the page index and is the same in all three sets, so `onSelect` can compare any
      // copy with the current page.
      button->setTag(j);
      button->setSelectingAlpha(selectingAlphaFor(button->frame().midX(), selectedCentre, tw));
      buttons_.push_back(button);
      tabScrollView_->addSubview(button);
      x += tw;
    }
  }

  // Set before the offsets, so that the scroll to the first page finds the index already right and
  // sends no activation messages.
  pageIndex_ = n > 0 ? 0 : -1;

  // Placing the content must not move the strip, whose size and offset are not set yet.
  ignoreTabScroll_ = true;
  contentScrollView_->setContentSize({cw * (n + 1), contentScrollView_->frame().height()});
  contentScrollView_->setContentOffset(Point{cw, 0}, false);
  contentScrollView_->setScrollEnabled(n > 1);
  ignoreTabScroll_ = false;

  // The other way round: the strip may set the opacity of its tabs, but must leave the content
  // where it is.
  ignoreContentScroll_ = true;
  tabScrollView_->setContentSize({tw * static_cast<double>(buttons_.size()), stripHeight});
  // The middle set starts after n tabs, which leaves a full set on either side to scroll into.
  tabScrollView_->setContentOffset(Point{tw * n, 0}, false);
  tabScrollView_->setScrollEnabled(n > 1);
  ignoreContentScroll_ = false;

  resetScrollsToTop();
}

// Leaves just the current page open to touches and to scroll-to-top. It reads `pageIndex_`, so it
// has to run after the index changes; pages whose view is not loaded are skipped and not loaded by
// it.
void PageViewController::resetScrollsToTop() {
  for (int i = 0; i < count(); ++i) {
    const auto& page = viewControllers_[i];
    auto pageView = page->viewIfLoaded();
    if (!pageView) continue;
    pageView->setUserInteractionEnabled(i == pageIndex_);
    if (auto* paged = dynamic_cast<PagedContent*>(page.get())) {
      if (auto scroll = paged->scrollView()) scroll->setScrollsToTop(pageView->isUserInteractionEnabled());
    }
  }
}

// Pages found in both lists stay children, and just the difference is removed or added. Without a
// loaded view nothing is built here, as `loadView` does it later.
void PageViewController::setViewControllers(Pages pages) {
  auto self = shared_from_this();
  for (const auto& old : viewControllers_) {
    if (std::find(pages.begin(), pages.end(), old) != pages.end()) continue;
    if (auto oldView = old->viewIfLoaded()) oldView->removeFromSuperview();
    old->removeFromParentViewController();
  }
  for (const auto& page : pages) {
    // A page that stays, or comes twice in the list, already has this parent and is not added
    // again.
    if (page->parentViewController() == self) continue;
    addChildViewController(page);
    page->didMoveToParentViewController(self);
  }
  // The build reuses frames by index and appends tabs, so leftovers would put new pages into old
  // frames and double the strip.
  for (const auto& frameView : borderViews_) frameView->removeFromSuperview();
  for (const auto& button : buttons_) button->removeFromSuperview();
  borderViews_.clear();
  buttons_.clear();
  viewControllers_ = std::move(pages);
  if (isViewLoaded()) buildPagesAndTabs();
}

// The range check matters: the index is -1 before the first build, and after `setViewControllers`
// on an unloaded view it may lie past the end of the new list.
std::shared_ptr<platform::ui::ViewController> PageViewController::currentViewController() const {
  return pageIndex_ >= 0 && pageIndex_ < count() ? viewControllers_[pageIndex_] : nullptr;
}

void PageViewController::selectIndex(int index) {
  // Stored before scrolling, so that `contentScrolled` sees no change of page and stays silent.
  pageIndex_ = index;
  if (!contentScrollView_) return;
  contentScrollView_->setContentOffset(Point{contentScrollView_->frame().width() * (index + 1), 0}, false);
}

void PageViewController::resetContentAnimated(bool animated) {
  if (contentScrollView_) contentScrollView_->setContentOffset(Point{contentWidth(), 0}, animated);
  // The namespace is needed: inside the class the bare name finds this member, which does not take
  // a page.
  for (const auto& page : viewControllers_) brenvold::resetContentAnimated(*page, animated);
}

void PageViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (&scrollView == contentScrollView_.get()) {
    contentScrolled();
  } else if (&scrollView == tabScrollView_.get()) {
    tabStripScrolled();
  }
}

// Follows a content scroll: wraps the offset, places the last page, moves the strip and then
// updates the page index. With fewer than two pages there is nothing to follow.
void PageViewController::contentScrolled() {
  const int n = count();
  if (n < 2) return;
  if (auto window = view()->window()) window->endEditing(true);
  // The flag is used up by one call: the scroll it suppresses also clears it.
  if (ignoreContentScroll_) {
    ignoreContentScroll_ = false;
    return;
  }
  ignoreContentScroll_ = true;
  const double cw = contentWidth();
  const auto offset = contentScrollView_->contentOffset();
  float d = static_cast<float>(offset.x);
  // Offset cw is page 0, hence n - 1 and not n. With three pages, offset 0 gives 2, the last page,
  // and offset 2 * cw gives 1. Wrapping below moves by n pages, so f stays valid.
  const float f = ringPosition(d / static_cast<float>(cw) + static_cast<float>(n - 1), n);

  // Wraps just while the finger drags, so a running deceleration or animation is not cut by a
  // jump. For three pages of 320, -10 becomes 950 and 970 becomes 10, which show the same pages.
  if (contentScrollView_->isDragging() && !contentScrollView_->isDecelerating()) {
    const float wrapped = d <= 0 ? d + static_cast<float>(n * cw) : d >= n * cw ? d - static_cast<float>(n * cw) : d;
    if (wrapped != d) {
      d = wrapped;
      contentScrollView_->setContentOffset(Point{d, offset.y}, false);
    }
  }

  // The last page has one view for two slots. Left of slot 1 it moves to slot 0, and past slot n -
  // 1 it moves back to slot n; in between neither slot is in sight.
  const auto& lastFrame = borderViews_.back();
  auto frame = lastFrame->frame();
  if (d < cw) {
    frame.origin.x = -1;
    lastFrame->setFrame(frame);
  } else if (d > cw * (n - 1)) {
    frame.origin.x = n * cw - 1;
    lastFrame->setFrame(frame);
  }

  if (!ignoreTabScroll_) {
    // Adding n aims at the middle set of tabs. Differences under half a point are left alone, so
    // rounding does not cause further scrolls.
    const double target = (f + n) * tabWidth();
    const auto strip = tabScrollView_->contentOffset();
    if (std::fabs(target - strip.x) >= 0.5) tabScrollView_->setContentOffset(Point{target, strip.y}, false);
  }

  int index = static_cast<int>(std::round(f));
  // f stays below n but can round up to it: with three pages 2.6 rounds to 3, which is page 0
  // again.
  if (index == n) index = 0;
  if (index != pageIndex_) {
    // The old page is told before the index changes, as `currentViewController` reads it; the new
    // one is told after it can take touches.
    auto previous = currentViewController();
    if (previous && previous->isViewLoaded()) {
      if (auto* paged = dynamic_cast<PagedContent*>(previous.get())) paged->viewWillGetInactive();
    }
    pageIndex_ = index;
    resetScrollsToTop();
    auto current = currentViewController();
    if (current && current->isViewLoaded()) {
      if (auto* paged = dynamic_cast<PagedContent*>(current.get())) paged->viewWillGetActive();
    }
  }
  ignoreContentScroll_ = false;
}

// Follows a strip scroll: wraps the offset, sets the opacity of the tabs, then moves the content.
// While `ignoreTabScroll_` is set it does nothing at all.
void PageViewController::tabStripScrolled() {
  const int n = count();
  if (n < 2 || ignoreTabScroll_) return;
  ignoreTabScroll_ = true;
  const double tw = tabWidth();
  const double cw = contentWidth();
  const auto offset = tabScrollView_->contentOffset();
  double a = offset.x;
  const float f = ringPosition(static_cast<float>(a / tw) + static_cast<float>(n), n);

  if (tabScrollView_->isDragging() && !tabScrollView_->isDecelerating()) {
    const double buttonCount = static_cast<double>(buttons_.size());
    // Keeps a drag between n and 2n tabs. With three pages and tabs 100 wide, 290 becomes 590 and
    // 610 becomes 310, where tabs with the same titles stand.
    const double wrapped = a < n * tw ? a + n * tw : a > (buttonCount - n) * tw ? a - n * tw : a;
    if (wrapped != a) {
      a = wrapped;
      tabScrollView_->setContentOffset(Point{a, offset.y}, false);
    }
  }

  for (const auto& button : buttons_) {
    button->setSelectingAlpha(selectingAlphaFor(button->frame().midX(), a + halfWidth(tw), tw));
  }

  // Page f lies in slot f + 1. From the last page on, the offset drops by n slots, since the
  // content ends at slot n: with three pages, f = 2.5 gives 3.5 and then 0.5 widths, between slot
  // 0 and the first page.
  double o = (f + 1) * cw;
  if (o <= 0) {
    o += n * cw;
  } else if (o >= n * cw) {
    o -= n * cw;
  }
  if (!ignoreContentScroll_) {
    const auto content = contentScrollView_->contentOffset();
    if (std::fabs(o - content.x) >= 1) contentScrollView_->setContentOffset(Point{o, content.y}, false);
  }
  ignoreTabScroll_ = false;
}

platform::ui::ScrollView* PageViewController::otherArea(const platform::ui::ScrollView& area) const {
  if (&area == contentScrollView_.get()) return tabScrollView_.get();
  if (&area == tabScrollView_.get()) return contentScrollView_.get();
  return nullptr;
}

// While one area is dragged the other cannot be, so two fingers do not pull the ring both ways.
// Setting the current offset without animation halts a deceleration that is still running.
void PageViewController::scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) {
  auto* other = otherArea(scrollView);
  if (!other) return;
  if (scrollView.isDecelerating()) scrollView.setContentOffset(scrollView.contentOffset(), false);
  if (scrollView.isScrollEnabled()) other->setScrollEnabled(false);
}

void PageViewController::scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate) {
  (void)willDecelerate;
  if (auto* other = otherArea(scrollView)) other->setScrollEnabled(true);
}

// Scrolls the strip to the tapped tab. The index is not set here; it changes as the content
// follows the strip.
void PageViewController::onSelect(ScrollableTabButton& button) {
  if (button.tag() == pageIndex_) return;
  const int n = count();
  const double tw = tabWidth();
  const double buttonCount = static_cast<double>(buttons_.size());
  double target = button.frame().midX() - halfWidth(tw);
  double cur = tabScrollView_->contentOffset().x;
  // The outermost tabs have no neighbour on one side, so target and start both shift by one set
  // and the distance stays the same. With three pages and tabs 100 wide, going from 100 to 0
  // becomes 400 to 300.
  if (target < tw) {
    target += n * tw;
    cur += n * tw;
  } else if (target >= (buttonCount - 1) * tw) {
    target -= n * tw;
    cur -= n * tw;
  }
  if (cur != tabScrollView_->contentOffset().x) {
    tabScrollView_->setContentOffset(Point{cur, tabScrollView_->contentOffset().y}, false);
    // The probe is the middle of the strip after the jump. The copy of the tab now standing there
    // takes over the selected look, and the others lose it.
    const Point probe{tabScrollView_->contentOffset().x + halfWidth(tw), tabScrollView_->frame().height() / 2};
    for (const auto& each : buttons_) {
      const bool under = each->frame().contains(probe);
      each->setSelected(under);
      each->setHighlighted(under);
    }
  }
  if (target != cur) tabScrollView_->setContentOffset(Point{target, tabScrollView_->contentOffset().y}, true);
}

// Lays everything out again for a new size and keeps the current page. Each scroll view gets its
// frame before its width is read, because `contentWidth` and `tabWidth` come from those frames.
void PageViewController::viewDidLayoutSubviews() {
  auto view = this->view();
  const auto size = view->bounds().size;
  if (size == viewSize_) return;
  viewSize_ = size;
  const double width = size.width;
  const double t = sixthOfWidth(width);
  // Nothing resizes subviews here by their autoresizing masks: do what the masks ask.
  contentScrollView_->setFrame(Rect(0, kTabStripHeight, width, size.height - kTabStripHeight));
  tabBackgroundView_->setFrame(Rect(0, 0, width, kTabBackgroundHeight));
  const int n = count();
  const double stripHeight = tabScrollView_->frame().height();

  ignoreTabScroll_ = true;
  const double cw = contentWidth();
  contentScrollView_->setContentSize({cw * (n + 1), contentScrollView_->frame().height()});
  contentScrollView_->setContentOffset(Point{cw * (pageIndex_ + 1), 0}, false);
  ignoreTabScroll_ = false;

  ignoreContentScroll_ = true;
  tabScrollView_->setFrame(Rect(2 * t, 0, width - 4 * t, stripHeight));
  tabScrollView_->setTouchRect(Rect(-2 * t, 0, width, stripHeight));
  const double tw = tabWidth();
  tabScrollView_->setContentSize({tw * static_cast<double>(buttons_.size()), stripHeight});
  tabScrollView_->setContentOffset(Point{tw * (n + pageIndex_), 0}, false);
  tabScrollView_->setScrollEnabled(n > 1);
  ignoreContentScroll_ = false;

  double x = buttons_.size() == 1 ? tw : 0;
  const double selectedCentre = 0.5 * tw + tabScrollView_->contentOffset().x;
  for (const auto& button : buttons_) {
    button->setFrame(Rect(x, 0, tw, stripHeight + 1));
    // The 3 is the bar height in ScrollableTabButton.cpp; change both together.
    button->selectedView()->setFrame(Rect(0, stripHeight + 1 - 3, tw, 3));
    button->setSelectingAlpha(selectingAlphaFor(button->frame().midX(), selectedCentre, tw));
    x += tw;
  }

  for (int i = 0; i < static_cast<int>(borderViews_.size()); ++i) {
    const auto& frameView = borderViews_[i];
    // The last page may be standing in slot 0; this puts it back into slot n, which matches the
    // offset set above.
    const auto rect = frameViewRect(i);
    if (frameView->frame() == rect) continue;
    frameView->setFrame(rect);
    if (frameView->subviews().empty()) continue;
    const auto& container = frameView->subviews().front();
    container->setFrame(frameView->bounds());
    for (const auto& pageView : container->subviews()) {
      pageView->setFrame(Rect(1, 6, rect.width() - 2, rect.height() - 12));
    }
  }
}

}  // namespace brenvold
