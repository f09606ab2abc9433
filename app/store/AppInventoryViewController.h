// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/ApplicationActionType.h"
#include "app/session/CategoryFiling.h"
#include "app/session/ReviewStep.h"
#include "app/store/AddToHomeScreenDisplayer.h"
#include "app/store/AppInventoryCollectionViewCellDelegate.h"
#include "app/store/AppInventoryListType.h"
#include "app/store/AppInventoryViewControllerDataSource.h"
#include "app/store/CategoryHeaderReuseableView.h"
#include "app/store/CategoryList.h"
#include "app/store/CategorySelectionViewControllerDelegate.h"
#include "app/store/CellSizeClass.h"
#include "app/store/HidingSearchBarCollectionViewFlowLayout.h"
#include "app/store/ReadyToReleaseMessageDisplayer.h"
#include "app/store/ReviewStepsCollectionViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class BarButtonItem;
class ImageView;
class Label;
class LayoutConstraint;
class RefreshControl;
class SearchBar;
class View;
}  // namespace platform::ui

namespace brenvold {

class AppInventoryViewController;
class CatalogSession;
class CategoryModel;

/// The container, told when one of its pages has appeared.
class AppInventoryViewControllerDelegate {
 public:
  virtual ~AppInventoryViewControllerDelegate() = default;
  virtual void pageDidAppear(AppInventoryViewController& page) = 0;
  /// The container's category of that name (the last of those sharing it), or none; and which
  /// categories are selected (the filter of the pages).
  virtual std::shared_ptr<CategoryModel> categoryNamed(std::string_view name) const = 0;
  virtual const CategorySelection& currentCategorySelection() const = 0;
};

/// One page of the app store: a list of the catalogue as a grid of tiles, flat or one row per
/// category, filtered by the container's categories and the search text. Also the single-category
/// page behind a category header's more button.
///
/// Segue senders: "AppDetailViewSegue" takes `std::shared_ptr<AppInventoryCollectionViewCell>`,
/// "ShowCategorySegue" `std::shared_ptr<CategoryHeaderReuseableView>`.
class AppInventoryViewController : public platform::ui::ViewController,
                                   public AppInventoryViewControllerDataSource,
                                   public AppInventoryListPage,
                                   public ReviewStepsCollectionViewControllerDelegate,
                                   public CategoryHeaderReuseableViewDelegate,
                                   public HidingSearchBarCollectionViewFlowLayoutDelegate,
                                   public platform::ui::CollectionViewDataSource,
                                   public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kAppDetailViewSegue = "AppDetailViewSegue";
  static constexpr const char* kEmbedReviewStepView = "EmbedReviewStepView";
  static constexpr const char* kShowCategorySegue = "ShowCategorySegue";
  static constexpr double kSearchHeaderHeight = 44;

  /// A page that shows and acts on the catalogue of `session`.
  explicit AppInventoryViewController(std::shared_ptr<CatalogSession> session);
  ~AppInventoryViewController() override;

  // Outlets
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<platform::ui::View>& tagContainerView() const { return tagContainerView_; }
  const std::shared_ptr<platform::ui::Label>& emptyViewTitleLabel() const { return emptyViewTitleLabel_; }
  const std::shared_ptr<platform::ui::Label>& emptyViewSubTitleLabel() const { return emptyViewSubTitleLabel_; }
  const std::shared_ptr<platform::ui::ImageView>& backgroundImage() const { return backgroundImage_; }
  const std::shared_ptr<platform::ui::LayoutConstraint>& tagContainerViewHeightConstraint() const {
    return tagContainerViewHeightConstraint_;
  }
  std::shared_ptr<platform::ui::BarButtonItem> searchItem() const { return searchItem_.lock(); }
  void setSearchItem(const std::shared_ptr<platform::ui::BarButtonItem>& item) { searchItem_ = item; }

  // State
  AppInventoryListType listType() const { return listType_; }
  /// Changing to review from another type selects the default review step.
  void setListType(AppInventoryListType type);
  const std::optional<std::string>& filter() const { return filter_; }
  std::shared_ptr<AppInventoryViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AppInventoryViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<ReviewStepsCollectionViewController>& reviewStepViewController() const {
    return reviewStepViewController_;
  }
  const std::shared_ptr<platform::ui::RefreshControl>& refresher() const { return refresher_; }
  const std::vector<std::shared_ptr<AppVersionModel>>& applications() const override { return applications_; }
  /// The versions of the category row `name`, made at each call (the rows keep no list each).
  CategoryFiling::Versions appsInCategory(std::string_view name) const;
  /// The names of the category rows in byte order, made at each call from the rows' filing.
  std::vector<std::string> categoryNamesSorted() const;
  const std::optional<std::string>& showOnlyAppsInCategoryNamed() const { return showOnlyAppsInCategoryNamed_; }
  void setShowOnlyAppsInCategoryNamed(std::optional<std::string> name) {
    showOnlyAppsInCategoryNamed_ = std::move(name);
  }
  InstallDeadlines& installingApplications() override { return installingApplications_; }
  std::shared_ptr<const ReviewStep> selectedReviewStep() const override { return selectedReviewStep_; }
  void setSelectedReviewStep(std::shared_ptr<const ReviewStep> step);
  /// The categories the page shows, a list the store's pages share.
  const CategoryList& selectedCategories() const { return selectedCategories_; }
  void setSelectedCategories(CategoryList categories) { selectedCategories_ = std::move(categories); }
  const std::vector<CellSizeClass>& cellSizeClassesSortedByMinWidthDesc() const { return cellSizeClasses_; }

  // Operations
  void setUp();
  void reloadApplications(const std::optional<std::string>& searchText, bool force);
  void searchTextChanged(const std::optional<std::string>& text);
  bool isGroupedByCategory() const;
  void performAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version) override;
  void resetReviewStep();
  void refresh();
  platform::ui::Size cellSize();
  /// The rule in force for the grid's width.
  const CellSizeClass& cellSizeClass() const;
  /// The configuration's empty-state image of a list type; none without configuration or image.
  platform::ui::ImagePtr emptyStateImage(AppInventoryListType type) const;
  std::shared_ptr<platform::ui::ViewController> sheetPresenter() override { return shared_from_this(); }
  bool showsAllActions() const override { return false; }

  // AppInventoryViewControllerDataSource
  std::shared_ptr<platform::ui::CollectionView> tilesCollectionView() const override { return collectionView_; }
  std::shared_ptr<AppInventoryListPage> actionPage() const override;
  std::weak_ptr<AppInventoryViewControllerDataSource> weakDataSource() override;
  std::shared_ptr<CatalogSession> catalogSession() const override { return session_; }

  // HidingSearchBarCollectionViewFlowLayoutDelegate
  platform::ui::Size itemSize() override { return cellSize(); }
  std::shared_ptr<SearchComponent> search() override;
  bool shouldSnapSearchBar() const override;

  // ReviewStepsCollectionViewControllerDelegate, CategoryHeaderReuseableViewDelegate
  void reviewStepSelected(const std::shared_ptr<const ReviewStep>& step) override { setSelectedReviewStep(step); }
  std::shared_ptr<platform::ui::ViewController> categoryHeaderSegueSource() override { return shared_from_this(); }

  // Catalogue events
  void applicationListLoaded();
  /// Reloads the apps' sections: the flat list, or every category row of a grouped grid.
  void installedAppsLoaded();
  void requestedPublicApplicationsLoaded();
  /// The notification's object: the public app whose details arrived.
  void publicApplicationDetailsLoaded(const void* publicApp);
  /// The details of the tapped hit did not come: its tile stops waiting and the user is told.
  void publicApplicationDetailsFailed(const void* publicApp);
  /// Reloads the version's visible tiles, also inside the category rows of a grouped grid.
  void applicationActionTypeChanged(const AppVersionModel& version);
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;

  // View controller
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void traitCollectionDidChange(const std::optional<platform::ui::TraitCollection>& previous) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;
  /// The detail screen returns here with "unwindToInventoryWithSegue:".
  bool canPerformUnwindSegueAction(const std::string& action, platform::ui::ViewController&, const std::any&) override {
    return action == "unwindToInventoryWithSegue:";
  }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  void searchButtonTaped();

  // The grid
  int numberOfSections(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& collectionView, const std::string& kind,
      platform::ui::IndexPath indexPath) override;
  bool shouldSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::Size> sizeForItemAt(platform::ui::CollectionView& collectionView,
                                                  platform::ui::CollectionViewLayout& layout,
                                                  platform::ui::IndexPath indexPath) override;
  std::optional<double> minimumInteritemSpacingForSectionAt(platform::ui::CollectionView& collectionView,
                                                            platform::ui::CollectionViewLayout& layout,
                                                            int section) override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAt(platform::ui::CollectionView& collectionView,
                                                            platform::ui::CollectionViewLayout& layout,
                                                            int section) override;
  std::optional<platform::ui::Size> referenceSizeForHeaderInSection(platform::ui::CollectionView& collectionView,
                                                                    platform::ui::CollectionViewLayout& layout,
                                                                    int section) override;

 private:
  std::vector<std::shared_ptr<AppVersionModel>> filteredApplications(
      const std::vector<std::shared_ptr<AppVersionModel>>& source, const std::optional<std::string>& searchText);
  std::vector<std::shared_ptr<AppVersionModel>> sourceApplications() const;
  void groupByCategory();
  /// How many category rows the filing holds (none before the first grouping).
  std::size_t categoryCount() const;
  void showReviewStepStrip(bool show);
  void updateEmptyState();
  void updateSections();
  void installRefreshControl();
  std::string listTypeTitle() const;

  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<platform::ui::View> tagContainerView_;
  std::shared_ptr<platform::ui::Label> emptyViewTitleLabel_;
  std::shared_ptr<platform::ui::SearchBar> publicAppSearchBar_;
  std::shared_ptr<platform::ui::Label> emptyViewSubTitleLabel_;
  std::shared_ptr<platform::ui::ImageView> backgroundImage_;
  std::shared_ptr<platform::ui::LayoutConstraint> tagContainerViewHeightConstraint_;
  std::shared_ptr<SearchComponent> search_;
  std::weak_ptr<platform::ui::BarButtonItem> searchItem_;
  std::optional<std::string> filter_;
  std::weak_ptr<AppInventoryViewControllerDelegate> delegate_;
  std::shared_ptr<ReviewStepsCollectionViewController> reviewStepViewController_;
  std::shared_ptr<platform::ui::RefreshControl> refresher_;
  double defaultRegularHeightVerticalInsets_ = 8;
  double defaultCompactHeightVerticalInsets_ = 8;
  double defaultCompactHeightCellHeight_ = 190;
  double defaultRegularHeightCellHeight_ = 190;
  std::vector<std::shared_ptr<AppVersionModel>> applications_;
  /// The category rows: the filing's names, each with its versions.
  std::shared_ptr<const CategoryFiling> appsByCategory_;
  /// The grouping setting as of the last grouping: read once, not at each of the grid's questions.
  bool groupingChosen_ = false;
  std::optional<std::string> showOnlyAppsInCategoryNamed_;
  InstallDeadlines installingApplications_;
  AppInventoryListType listType_ = AppInventoryListType::all;
  std::shared_ptr<const ReviewStep> selectedReviewStep_;
  CategoryList selectedCategories_;
  std::vector<CellSizeClass> cellSizeClasses_;
  std::map<double, double> appCellWidthForCurrentWidthCache_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace brenvold
