// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui {

// Moves content by changing the bounds origin and reports the steps to the delegate. Drags,
// `scrollRectToVisible` and the end of a deceleration all come through `setContentOffset`, which
// stops on an equal offset and runs the subclass hook before the delegate. A drag needs
// `beginDragging`, `dragTo` and `endDragging` in that order, with `dragging_` guarding the last
// two; the pan recognizer and `scroll` use the same three. Later reports are posted to the main
// run loop and reach the view through a weak pointer.
void ScrollView::setContentOffset(Point offset, bool animated) {
  if (offset == contentOffset()) return;
  // Keeps the view alive to the end of the call, as the hook or the delegate may drop the last
  // other reference.
  auto self = shared_from_this();
  setBounds(Rect(offset, bounds().size));
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
  if (animated) {
    RunLoop::main().post([weak = std::weak_ptr<View>(self)] {
      auto view = std::static_pointer_cast<ScrollView>(weak.lock());
      if (!view) return;
      if (auto d = view->delegate()) d->scrollViewDidEndScrollingAnimation(*view);
    });
  }
}

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  setNeedsLayout();
  // Walks a copy, so an observer may add or remove observers while it runs; one removed during the
  // round is still called.
  for (const auto& entry : std::vector(sizeObservers_)) entry.observer(size);
}

int ScrollView::addContentSizeObserver(std::function<void(Size)> observer) {
  sizeObservers_.push_back({nextObserverId_, std::move(observer)});
  return nextObserverId_++;
}

void ScrollView::removeContentSizeObserver(int id) {
  std::erase_if(sizeObservers_, [id](const SizeObserver& entry) { return entry.id == id; });
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  Point min = minimumContentOffset();
  // Content shorter than the view would end before it starts: height 100 in a view of 400 without
  // insets gives -300, so the minimum, 0, is used. `clamped` relies on this, since `std::clamp`
  // needs its bounds in order.
  return {std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
          std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::clamped(Point offset) const {
  Point min = minimumContentOffset();
  Point max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
  Rect visible = bounds();
  Point offset = visible.origin;
  // The far edge comes first and the near edge has the last word, so a rectangle larger than the
  // view shows its start: with 0 to 100 in view, 150 to 300 first gives 200, then 150.
  if (rect.maxX() > visible.maxX()) offset.x = rect.maxX() - visible.width();
  if (rect.minX() < offset.x) offset.x = rect.minX();
  if (rect.maxY() > visible.maxY()) offset.y = rect.maxY() - visible.height();
  if (rect.minY() < offset.y) offset.y = rect.minY();
  setContentOffset(clamped(offset), animated);
}

void ScrollView::setZoomScale(double scale, bool animated) {
  (void)animated;
  auto d = delegate();
  if (!d || !d->viewForZooming(*this)) return;
  // The upper bound is raised to the minimum if the two were set the wrong way round, which keeps
  // `std::clamp` valid.
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (scale == zoomScale_) return;
  zoomScale_ = scale;
  d->scrollViewDidZoom(*this);
}

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
  if (refreshControl_ == control) return;
  if (refreshControl_) refreshControl_->removeFromSuperview();
  refreshControl_ = std::move(control);
  if (refreshControl_) insertSubview(refreshControl_, 0);
}

const std::shared_ptr<GestureRecognizer>& ScrollView::panGestureRecognizer() {
  if (!pan_) {
    // The handler captures nothing and finds the view through the gesture; a captured shared
    // pointer would make the view and its recognizer own each other.
    pan_ = std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::pan, [](GestureRecognizer& gesture) {
      auto view = std::dynamic_pointer_cast<ScrollView>(gesture.view());
      if (!view) return;
      Point moved = gesture.translationInView(view.get());
      switch (gesture.state()) {
        case GestureRecognizer::State::began:
          view->beginDragging();
          break;
        case GestureRecognizer::State::changed:
          // The offset runs against the finger: from a start of 100, a translation of -30 gives
          // 130.
          if (view->dragging_) view->dragTo({view->dragStart_.x - moved.x, view->dragStart_.y - moved.y});
          break;
        case GestureRecognizer::State::ended:
        case GestureRecognizer::State::cancelled:
          if (view->dragging_) view->endDragging();
          break;
        default:
          break;
      }
    });
    addGestureRecognizer(pan_);
  }
  return pan_;
}

bool ScrollView::beginDragging() {
  if (!scrollEnabled_) return false;
  auto self = shared_from_this();
  ++decelerationGeneration_;
  decelerating_ = false;
  dragging_ = true;
  dragStart_ = contentOffset();
  if (pan_) pan_->setTranslation({}, this);
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  return true;
}

void ScrollView::dragTo(Point offset) {
  if (!dragging_) return;
  if (!bounces_) offset = clamped(offset);
  if (pan_) pan_->setTranslation({dragStart_.x - offset.x, dragStart_.y - offset.y}, this);
  setContentOffset(offset);
}

Point ScrollView::pagedTarget(Point offset, Point velocity) const {
  auto page = [](double value, double size, double speed) {
    if (size <= 0) return value;
    double pages = value / size;
    // Velocity picks the page: offset 400 with pages of 320 is 1.25 pages, so a positive speed
    // goes to 640, a negative one or none to 320.
    double whole = speed > 0 ? std::ceil(pages) : speed < 0 ? std::floor(pages) : std::round(pages);
    return whole * size;
  };
  return {page(offset.x, bounds().width(), velocity.x), page(offset.y, bounds().height(), velocity.y)};
}

void ScrollView::endDragging(Point velocity) {
  if (!dragging_) return;
  auto self = shared_from_this();
  Point target = clamped(contentOffset());
  // The rest is settled in turn by the ends, paging, the subclass and last the delegate, whose
  // value is not clamped again.
  if (pagingEnabled_) target = clamped(pagedTarget(contentOffset(), velocity));
  target = targetContentOffset(target, velocity);
  if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
  dragging_ = false;
  const bool decelerate = target != contentOffset();
  decelerating_ = decelerate;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) return;
  RunLoop::main().post([weak = std::weak_ptr<View>(self), target, generation = decelerationGeneration_] {
    auto view = std::static_pointer_cast<ScrollView>(weak.lock());
    if (!view || view->decelerationGeneration_ != generation || !view->decelerating_) return;
    view->setContentOffset(target);
    view->decelerating_ = false;
    if (auto d = view->delegate()) d->scrollViewDidEndDecelerating(*view);
  });
}

bool ScrollView::drag(Point to, Point velocity) {
  if (!beginDragging()) return false;
  dragTo(to);
  endDragging(velocity);
  return true;
}

bool ScrollView::scroll(ScrollDirection direction) {
  if (!scrollEnabled_ || !isUserInteractionEnabled()) return false;
  Point from = contentOffset();
  Point to = from;
  switch (direction) {
    case ScrollDirection::up:
      to.y -= bounds().height();
      break;
    case ScrollDirection::down:
      to.y += bounds().height();
      break;
    case ScrollDirection::left:
      to.x -= bounds().width();
      break;
    case ScrollDirection::right:
      to.x += bounds().width();
      break;
  }
  // Pulling down at (or above) the top starts the refresh control, as a finger's pull would.
  if (direction == ScrollDirection::up && refreshControl_ && from.y <= clamped(from).y) {
    // The content stays where it is; the result is false when the control is hidden, disabled or
    // already refreshing.
    return refreshControl_->isVisible() && refreshControl_->pullToRefresh();
  }
  // A step of one view height is cut at the ends: content 1000 high in a view of 400 goes from 400
  // to 600, not 800, and a further step down returns false.
  to = clamped(to);
  if (to == from) return false;
  return drag(to);
}

std::string ScrollView::screenText() const {
  Point offset = contentOffset();
  if (offset == Point{}) return {};
  return "offset " + ScreenText::number(offset.x) + "," + ScreenText::number(offset.y);
}

bool ScrollView::showsInScreenText(const View& subview) const {
  // Without a refresh control the first test is true for any subview, so the null pointer is never
  // followed.
  return &subview != refreshControl_.get() || refreshControl_->isRefreshing();
}

}  // namespace platform::ui
