// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/PageViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContainerSupport.h"
#include "platform/ui/Device.h"

namespace platform::ui {
namespace {

// Shows one child controller at a time and turns pages on a scroll. PagingView hands the scroll to
// swipe, which asks the data source for the neighbour; swipe and setViewControllers both exchange
// the child through show. The dots are reloaded from the data source when the view loads or pages
// are set in code, while a swipe moves them by one. Layout then divides the height between page
// and dots.
constexpr double pageControlHeight = 26;

/// The page view controller's own view: the driver's horizontal (or vertical) scroll turns pages.
class PagingView : public View {
 public:
  PagingView(Rect frame, std::weak_ptr<PageViewController> owner) : View(frame), owner_(std::move(owner)) {}
  bool scroll(ScrollDirection direction) override {
    auto owner = owner_.lock();
    // Returning false reports the scroll as not handled, as for a direction across the paging axis
    // or a missing neighbour.
    if (!owner || !isUserInteractionEnabled()) return false;
    bool horizontal = owner->navigationOrientation() == PageViewController::NavigationOrientation::horizontal;
    if (horizontal ? direction == ScrollDirection::right : direction == ScrollDirection::down) {
      return owner->swipe(PageViewController::NavigationDirection::forward);
    }
    if (horizontal ? direction == ScrollDirection::left : direction == ScrollDirection::up) {
      return owner->swipe(PageViewController::NavigationDirection::reverse);
    }
    return false;
  }

 private:
  // Weak because the controller holds this view; a shared_ptr back would make a cycle that frees
  // neither.
  std::weak_ptr<PageViewController> owner_;
};

}  // namespace

PageViewController::PageViewController(TransitionStyle style, NavigationOrientation orientation)
    : style_(style), orientation_(orientation) {
  pageControl_->setHidden(true);
}

std::vector<std::shared_ptr<ViewController>> PageViewController::viewControllers() const {
  if (page_) return {page_};
  return {};
}

void PageViewController::loadView() {
  // shared_from_this needs a shared_ptr to own the controller already, so this cannot move into
  // the constructor.
  setView(std::make_shared<PagingView>(Screen::main().bounds,
                                       std::static_pointer_cast<PageViewController>(shared_from_this())));
  view()->addSubview(pageControl_);
  if (page_) {
    auto container = view();
    // Index 0 puts the page beneath the dots.
    container->insertSubview(page_->view(), 0);
  }
  updatePageControl();
}

void PageViewController::viewDidLayoutSubviews() {
  auto container = viewIfLoaded();
  if (!container) return;
  Rect bounds = container->bounds();
  double controlHeight = pageControl_->isHidden() ? 0 : pageControlHeight;
  pageControl_->setFrame(Rect(0, bounds.height() - controlHeight, bounds.width(), controlHeight));
  if (page_ && page_->isViewLoaded()) {
    // In bounds 600 high, visible dots start at 574 and the page gets 574; with hidden dots it
    // gets all 600.
    page_->view()->setFrame(Rect(0, 0, bounds.width(), bounds.height() - controlHeight));
  }
}

void PageViewController::show(const std::shared_ptr<ViewController>& page, bool animated) {
  auto old = page_;
  page_ = page;
  detail::swapChild(
      *this, old, page,
      [&] {
        auto container = viewIfLoaded();
        if (!container) return;
        // Showing the same page again leaves its view in place, and an old page whose view never
        // loaded is not made to load it.
        if (old && old != page && old->isViewLoaded() && old->viewIfLoaded()->superview() == container) {
          old->viewIfLoaded()->removeFromSuperview();
        }
        if (page && page->view()->superview() != container) container->insertSubview(page->view(), 0);
        container->setNeedsLayout();
      },
      animated);
}

void PageViewController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                            NavigationDirection direction, bool animated, Completion completion) {
  (void)direction;
  show(controllers.empty() ? nullptr : controllers.front(), animated);
  updatePageControl();
  // Posted, so it runs from the run loop and not inside this call.
  if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

bool PageViewController::swipe(NavigationDirection direction) {
  auto ds = dataSource();
  if (!ds || !page_) return false;
  // Keeps the controller alive if a data source or delegate callback drops the last other
  // reference to it.
  auto self = shared_from_this();
  auto previous = page_;
  auto next = direction == NavigationDirection::forward ? ds->viewControllerAfter(*this, *previous)
                                                        : ds->viewControllerBefore(*this, *previous);
  if (!next) return false;
  auto d = delegate();
  if (d) d->willTransitionTo(*this, {next});
  show(next, true);
  // The dots follow the swipe; the data source is asked for them only when pages are set in code.
  pageControl_->setCurrentPage(pageControl_->currentPage() + (direction == NavigationDirection::forward ? 1 : -1));
  if (d) d->didFinishAnimating(*this, true, {previous}, true);
  return true;
}

void PageViewController::updatePageControl() {
  auto ds = dataSource();
  auto count = ds ? ds->presentationCount(*this) : std::nullopt;
  pageControl_->setHidden(!count);
  if (count) {
    pageControl_->setNumberOfPages(*count);
    // The count must be set first, because the index is clamped against it: with 0 pages, index 2
    // would become 0.
    pageControl_->setCurrentPage(ds->presentationIndex(*this).value_or(0));
  }
  if (auto container = viewIfLoaded()) container->setNeedsLayout();
}

}  // namespace platform::ui
