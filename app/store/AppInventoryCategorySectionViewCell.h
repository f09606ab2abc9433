// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/store/AppInventoryViewControllerDataSource.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvold {

/// One category of a grouped list page: a cell holding a horizontal row of app tiles.
class AppInventoryCategorySectionViewCell : public platform::ui::CollectionViewCell,
                                            public AppInventoryViewControllerDataSource,
                                            public platform::ui::CollectionViewDataSource,
                                            public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kReuseIdentifier = "AppInventoryCategorySectionViewCell";
  static constexpr const char* kDetailSegue = "AppDetailViewSegue";
  static constexpr double rowHeight = 198;

  /// A row as its interface file builds it, `awakeFromNib` run.
  static std::shared_ptr<AppInventoryCategorySectionViewCell> fromNib();
  static void registerNib();

  AppInventoryCategorySectionViewCell();
  void awakeFromNib();

  /// What the list page sets each time it provides the row, with the session its tiles show;
  /// reloads the tiles.
  void show(std::optional<std::string> categoryName, std::vector<std::shared_ptr<AppVersionModel>> apps,
            const std::shared_ptr<AppInventoryListPage>& containingPage, std::shared_ptr<CatalogSession> session);

  std::shared_ptr<platform::ui::CollectionView> collectionView;
  std::optional<std::string> selectedCategoryName;
  std::vector<std::shared_ptr<AppVersionModel>> rowApplications;
  /// Held weakly: the page owns the grid that owns this row.
  std::weak_ptr<AppInventoryListPage> containingAppInventoryViewController;

  // AppInventoryViewControllerDataSource
  /// The row's own, apart from the page's: they stay with the row as it shows other categories.
  InstallDeadlines& installingApplications() override { return installing_; }
  const std::vector<std::shared_ptr<AppVersionModel>>& applications() const override { return rowApplications; }
  std::shared_ptr<platform::ui::CollectionView> tilesCollectionView() const override { return collectionView; }
  std::shared_ptr<AppInventoryListPage> actionPage() const override {
    return containingAppInventoryViewController.lock();
  }
  std::weak_ptr<AppInventoryViewControllerDataSource> weakDataSource() override;
  std::shared_ptr<CatalogSession> catalogSession() const override { return session_; }
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;

  // Inner collection view
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;

 private:
  InstallDeadlines installing_;
  std::shared_ptr<CatalogSession> session_;
};

}  // namespace brenvold
