// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "app/components/ExtendedTouchScrollView.h"
#include "app/components/ScrollableTabButton.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// What a page of the paged container may answer; pages that do not derive from it hear nothing.
class PagedContent {
 public:
  virtual ~PagedContent() = default;
  virtual void viewWillGetActive() {}
  virtual void viewWillGetInactive() {}
  /// The page's own scroll view, which scrolls to top on a status-bar tap while the page is current.
  virtual std::shared_ptr<platform::ui::ScrollView> scrollView() { return nullptr; }
};

/// Pages side by side under a strip of tabs with their titles. Pages and tabs form a ring: after
/// the last page comes the first, in both directions. Slot 0 of the content shows the last page
/// while the user scrolls before the first; page i lives in slot i + 1. With two or more pages the
/// strip holds three sets of tabs and stays in the middle one.
class PageViewController : public platform::ui::ViewController,
                           public platform::ui::ScrollViewDelegate,
                           public ContentResetting {
 public:
  using Pages = std::vector<std::shared_ptr<platform::ui::ViewController>>;

  /// The light-theme flag from the configuration.
  PageViewController();
  explicit PageViewController(bool forceLightTheme);

  const Pages& viewControllers() const { return viewControllers_; }
  void setViewControllers(Pages pages);
  /// The page at `pageIndex`, or nullptr.
  std::shared_ptr<platform::ui::ViewController> currentViewController() const;
  int pageIndex() const { return pageIndex_; }
  /// Moves to page `index` without animation and without activation messages.
  void selectIndex(int index);
  /// Back to the first page; every page resets its content too.
  void resetContentAnimated(bool animated) override;
  bool forceLightTheme() const { return forceLightTheme_; }
  void setForceLightTheme(bool force) { forceLightTheme_ = force; }

  const std::shared_ptr<platform::ui::View>& tabBackgroundView() const { return tabBackgroundView_; }
  const std::shared_ptr<ExtendedTouchScrollView>& tabScrollView() const { return tabScrollView_; }
  const std::shared_ptr<platform::ui::ScrollView>& contentScrollView() const { return contentScrollView_; }
  const std::vector<std::shared_ptr<platform::ui::View>>& borderViews() const { return borderViews_; }
  const std::vector<std::shared_ptr<ScrollableTabButton>>& buttons() const { return buttons_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate) override;

 private:
  int count() const { return static_cast<int>(viewControllers_.size()); }
  double contentWidth() const;
  double tabWidth() const;
  platform::ui::Rect frameViewRect(int index) const;
  void buildPagesAndTabs();
  void resetScrollsToTop();
  void contentScrolled();
  void tabStripScrolled();
  void onSelect(ScrollableTabButton& button);
  platform::ui::ScrollView* otherArea(const platform::ui::ScrollView& area) const;

  std::shared_ptr<platform::ui::View> tabBackgroundView_;
  std::shared_ptr<ExtendedTouchScrollView> tabScrollView_;
  std::shared_ptr<platform::ui::ScrollView> contentScrollView_;
  int pageIndex_ = -1;
  bool ignoreContentScroll_ = false;
  bool ignoreTabScroll_ = false;
  bool forceLightTheme_ = false;
  platform::ui::Size viewSize_;
  Pages viewControllers_;
  std::vector<std::shared_ptr<platform::ui::View>> borderViews_;
  std::vector<std::shared_ptr<ScrollableTabButton>> buttons_;
};

}  // namespace brenvold
