// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView;

/// What a scroll view tells about its movement. All calls are synchronous on the main thread.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  /// After every change of the content offset, also one made from inside this callback.
  virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
  /// The finger lifted; `targetContentOffset` is where the movement will stop and may be changed.
  virtual void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) {
    (void)scrollView;
    (void)velocity;
    (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
    (void)scrollView;
    (void)willDecelerate;
  }
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
  /// After `setContentOffset(offset, true)` or `scrollRectToVisible(rect, true)` moved the content.
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
  virtual std::shared_ptr<View> viewForZooming(ScrollView& scrollView) {
    (void)scrollView;
    return nullptr;
  }
  virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
};

/// A view whose content moves under a fixed frame. The content offset is `bounds().origin`.
///
/// Setting the offset calls `scrollViewDidScroll` at once, so a delegate that sets the offset from
/// its own callback runs again inside that call (guards in screens rely on this). A change to the
/// same offset calls nothing. Animated changes also apply at once; the end of the animation is
/// reported on the main run loop.
///
/// Nothing tracks touches: tests and the input driver play a drag with `beginDragging`, `dragTo`
/// and `endDragging` (or `drag`). When the lifted finger leaves the content away from where it
/// comes to rest (paging, a snapping layout, over-scrolling), the view decelerates: `isDecelerating`
/// stays true until the main run loop moves the content to its rest and reports the end.
class ScrollView : public View {
 public:
  using View::View;
  std::string kind() const override { return "ScrollView"; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Content
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
  /// The content inset plus what the system adds (nothing here).
  EdgeInsets adjustedContentInset() const { return contentInset_; }
  EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(EdgeInsets insets) { indicatorInsets_ = insets; }
  /// The smallest and largest offsets at rest: the content with its insets, at least one position.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  /// Moves the content as little as possible so that `rect` (content coordinates) is in view.
  void scrollRectToVisible(Rect rect, bool animated);
  /// Called with the new size whenever the content size changes; returns a number for removal.
  int addContentSizeObserver(std::function<void(Size)> observer);
  void removeContentSizeObserver(int id);

  // Behaviour flags
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool value) { alwaysBounceVertical_ = value; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool value) { alwaysBounceHorizontal_ = value; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool can) { canCancelContentTouches_ = can; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool value) { scrollsToTop_ = value; }

  // Zoom
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
  double zoomScale() const { return zoomScale_; }
  /// Clamps to the minimum and maximum; zooms only when the delegate names a view for zooming.
  void setZoomScale(double scale, bool animated = false);

  // Pull to refresh
  const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
  void setRefreshControl(std::shared_ptr<RefreshControl> control);

  // State of a drag played by tests or the driver
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isTracking() const { return dragging_; }
  /// The pan that drags the content; its translation is the current drag's movement.
  const std::shared_ptr<GestureRecognizer>& panGestureRecognizer();
  /// A finger touches and starts to move: stops a deceleration where it is. False when scrolling
  /// is off.
  bool beginDragging();
  /// The finger moves the content to `offset` (past the ends only when the view bounces).
  void dragTo(Point offset);
  /// The finger lifts with `velocity` (points per millisecond, positive towards larger offsets).
  void endDragging(Point velocity = {});
  /// The whole gesture; returns false when scrolling is off.
  bool drag(Point to, Point velocity = {});

  bool scroll(ScrollDirection direction) override;
  std::string screenText() const override;
  bool showsInScreenText(const View& subview) const override;

 protected:
  /// Where a drag released at `proposed` comes to rest before the delegate is asked; paging is
  /// applied before this. Collection views ask their layout.
  virtual Point targetContentOffset(Point proposed, Point velocity) {
    (void)velocity;
    return proposed;
  }
  /// After the offset changed, before the delegate hears of it: lists bring new rows into view.
  virtual void contentOffsetDidChange() {}

 private:
  Point clamped(Point offset) const;
  Point pagedTarget(Point offset, Point velocity) const;

  std::weak_ptr<ScrollViewDelegate> delegate_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  bool scrollsToTop_ = true;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  bool bouncesZoom_ = true;
  double zoomScale_ = 1;
  std::shared_ptr<RefreshControl> refreshControl_;
  std::shared_ptr<GestureRecognizer> pan_;
  bool dragging_ = false;
  bool decelerating_ = false;
  Point dragStart_;
  // Bumped when a new drag starts, so that a pending deceleration of an earlier one is dropped.
  unsigned decelerationGeneration_ = 0;
  struct SizeObserver {
    int id;
    std::function<void(Size)> observer;
  };
  std::vector<SizeObserver> sizeObservers_;
  int nextObserverId_ = 1;
};

}  // namespace platform::ui
