// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/PageControl.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class PageViewController;

/// The pages around the one shown. nullptr ends the paging in that direction.
class PageViewControllerDataSource {
 public:
  virtual ~PageViewControllerDataSource() = default;
  virtual std::shared_ptr<ViewController> viewControllerBefore(PageViewController& pageViewController,
                                                               ViewController& viewController) = 0;
  virtual std::shared_ptr<ViewController> viewControllerAfter(PageViewController& pageViewController,
                                                              ViewController& viewController) = 0;
  /// The number of dots of the page control; nullopt shows no page control.
  virtual std::optional<int> presentationCount(PageViewController& pageViewController) {
    (void)pageViewController;
    return std::nullopt;
  }
  virtual std::optional<int> presentationIndex(PageViewController& pageViewController) {
    (void)pageViewController;
    return std::nullopt;
  }
};

class PageViewControllerDelegate {
 public:
  virtual ~PageViewControllerDelegate() = default;
  virtual void willTransitionTo(PageViewController& pageViewController,
                                const std::vector<std::shared_ptr<ViewController>>& pendingViewControllers) {
    (void)pageViewController;
    (void)pendingViewControllers;
  }
  /// After a swipe of the user; not after `setViewControllers`.
  virtual void didFinishAnimating(PageViewController& pageViewController, bool finished,
                                  const std::vector<std::shared_ptr<ViewController>>& previousViewControllers,
                                  bool transitionCompleted) {
    (void)pageViewController;
    (void)finished;
    (void)previousViewControllers;
    (void)transitionCompleted;
  }
};

/// Shows one page (a child controller) at a time. Code sets the page with `setViewControllers`;
/// the user's swipe (`swipe`, or the driver's "scroll left" / "scroll right") asks the data source
/// for the neighbour and tells the delegate. With a data source that gives a presentation count,
/// a page control below the page shows the count and the index (asked when pages are set in code;
/// swipes move the dot).
class PageViewController : public ViewController {
 public:
  enum class TransitionStyle { pageCurl, scroll };
  enum class NavigationOrientation { horizontal, vertical };
  enum class NavigationDirection { forward, reverse };
  using Completion = std::function<void(bool finished)>;

  explicit PageViewController(TransitionStyle style = TransitionStyle::scroll,
                              NavigationOrientation orientation = NavigationOrientation::horizontal);

  TransitionStyle transitionStyle() const { return style_; }
  NavigationOrientation navigationOrientation() const { return orientation_; }
  std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  std::shared_ptr<PageViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  /// The page shown (one controller, or none).
  std::vector<std::shared_ptr<ViewController>> viewControllers() const;
  /// Shows the first of `controllers`. The completion runs on the main run loop.
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                          NavigationDirection direction, bool animated, Completion completion = {});
  /// The user's swipe to the next (forward) or previous page. False when there is none.
  bool swipe(NavigationDirection direction);
  const std::shared_ptr<PageControl>& pageControl() const { return pageControl_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  void show(const std::shared_ptr<ViewController>& page, bool animated);
  void updatePageControl();

  TransitionStyle style_;
  NavigationOrientation orientation_;
  std::weak_ptr<PageViewControllerDataSource> dataSource_;
  std::weak_ptr<PageViewControllerDelegate> delegate_;
  std::shared_ptr<ViewController> page_;
  std::shared_ptr<PageControl> pageControl_ = std::make_shared<PageControl>();
};

}  // namespace platform::ui
