// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/store/AppInventoryListType.h"
#include "app/store/CategoryList.h"
#include "platform/ui/PageViewController.h"

namespace brenvold {

class AppInventoryContainerViewController;
class AppInventoryViewController;

/// Which pages the app store shows.
enum class AppInventoryContentType { allApps = 0, release = 1, updates = 2, requestPublicApps = 3 };

/// The app store's swipeable list pages; its own data source and delegate.
class AppInventoryAppsPageViewController : public platform::ui::PageViewController,
                                           public platform::ui::PageViewControllerDataSource,
                                           public platform::ui::PageViewControllerDelegate {
 public:
  AppInventoryAppsPageViewController();

  const std::vector<std::shared_ptr<AppInventoryViewController>>& pages() const { return pages_; }
  AppInventoryContentType contentType() const { return contentType_; }
  /// A change rebuilds the pages.
  void setContentType(AppInventoryContentType type);
  std::shared_ptr<AppInventoryContainerViewController> container() const { return container_.lock(); }
  void setContainer(std::weak_ptr<AppInventoryContainerViewController> container) { container_ = std::move(container); }

  /// Makes the pages of the content type from this controller's storyboard and shows the first.
  void buildPages();
  std::shared_ptr<AppInventoryViewController> currentPage() const;
  std::optional<std::size_t> currentPageIndex() const;
  std::size_t currentPageApplicationCount() const;
  void toggleSearchOnCurrentPage();
  /// Pages whose selection differs take the categories (one list they share) and reload.
  void applySelectedCategories(const CategoryList& categories);
  void reloadAllPages();
  /// Shows the first page of the list type (no page of it: nothing), sliding towards it.
  void showPage(AppInventoryListType type);

  void viewDidLoad() override;

  std::shared_ptr<platform::ui::ViewController> viewControllerBefore(
      platform::ui::PageViewController& pageViewController, platform::ui::ViewController& viewController) override;
  std::shared_ptr<platform::ui::ViewController> viewControllerAfter(
      platform::ui::PageViewController& pageViewController, platform::ui::ViewController& viewController) override;
  void didFinishAnimating(platform::ui::PageViewController& pageViewController, bool finished,
                          const std::vector<std::shared_ptr<platform::ui::ViewController>>& previousViewControllers,
                          bool transitionCompleted) override;

 private:
  std::optional<std::size_t> indexOf(const platform::ui::ViewController* page) const;

  std::vector<std::shared_ptr<AppInventoryViewController>> pages_;
  AppInventoryContentType contentType_ = AppInventoryContentType::allApps;
  std::weak_ptr<AppInventoryContainerViewController> container_;
};

}  // namespace brenvold
