// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/components/MenuListModeScreen.h"
#include "app/store/AppInventoryListType.h"
#include "app/store/AppInventoryViewController.h"
#include "app/store/CategoryList.h"
#include "app/store/CategorySelectionViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class BarButtonItem;
class SearchBar;
class View;
}  // namespace platform::ui

namespace brenvold {

class AppInventoryAppsPageViewController;
class AppSettings;
class CatalogSession;
class BVTabBarButton;
class SearchComponent;

/// The app store: a row of list tabs over the swipeable list pages, with the navigation bar's menu,
/// search, categories and "Update all" items. One storyboard serves the menu's "Apps" (list code
/// 2), "Updates" (5) and "RequestPublicApp" (8). Owns the category selection and the grouping
/// choice of all its pages.
class AppInventoryContainerViewController : public platform::ui::ViewController,
                                            public MenuListModeScreen,
                                            public CategorySelectionViewControllerDelegate,
                                            public AppInventoryViewControllerDelegate,
                                            public platform::ui::PopoverPresentationControllerDelegate {
 public:
  static constexpr const char* kEmbedAppsPagesView = "EmbedAppsPagesView";
  static constexpr const char* kShowCategoriesPopoverSegue = "ShowCategoriesPopoverSegue";
  static constexpr const char* kWithoutCategoryName = "Without category";

  /// The store of `session`; the choice to group by category is kept in `settings`.
  AppInventoryContainerViewController(std::shared_ptr<CatalogSession> session, std::shared_ptr<AppSettings> settings);
  ~AppInventoryContainerViewController() override;

  // Menu entry
  CountListType countListType() const { return countListType_; }
  void setCountListType(CountListType type) override { countListType_ = type; }

  // Categories
  using Categories = std::vector<std::shared_ptr<CategoryModel>>;
  const Categories& allCategories() const { return catalogue_.categories(); }
  /// The catalogue's categories, a list the store keeps as it is (the app list's own).
  void setAllCategories(std::shared_ptr<const Categories> categories);
  /// The categories the popover offers: all but "Without category" (without one, all but the
  /// unnamed), made when first asked after a catalogue is set.
  const Categories& categories() const override;
  std::shared_ptr<CategoryModel> withoutCategory() const override { return withoutCategory_; }
  std::shared_ptr<CategoryModel> categoryNamed(std::string_view name) const override;
  const CategorySelection& categorySelection() const override { return categorySelection_; }
  const CategorySelection& currentCategorySelection() const override { return categorySelection_; }
  void setCategorySelection(CategorySelection selection) override;
  bool groupAppsByCategory() const override { return groupAppsByCategory_; }
  void setGroupAppsByCategory(bool group) override;

  // Outlets
  const std::shared_ptr<BVTabBarButton>& allButton() const { return allButton_; }
  const std::shared_ptr<BVTabBarButton>& releaseButton() const { return releaseButton_; }
  const std::shared_ptr<BVTabBarButton>& reviewButton() const { return reviewButton_; }
  const std::shared_ptr<BVTabBarButton>& developButton() const { return developButton_; }
  const std::shared_ptr<platform::ui::View>& tabBarBackground() const { return tabBarBackground_; }
  const std::shared_ptr<platform::ui::View>& tabBarSeparatorLine() const { return tabBarSeparatorLine_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& categoriesItem() const { return categoriesItem_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& updateAllItem() const { return updateAllItem_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& searchItem() const { return searchItem_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& menuItem() const { return menuItem_; }
  const std::shared_ptr<platform::ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<SearchComponent>& search() const { return search_; }

  std::shared_ptr<AppInventoryAppsPageViewController> appsPageViewController() const;

  void updateTabs();
  void showPage(AppInventoryListType type);
  void highlightTab(AppInventoryListType type);
  void updateNavigationItems();
  bool updateUpdateAllItem();
  void reloadCategories();
  void applicationListLoaded();
  void menuButtonTaped();
  void searchButtonTaped();
  void updateAllItemPressed();

  // AppInventoryViewControllerDelegate
  void pageDidAppear(AppInventoryViewController& page) override;

  // View controller
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void traitCollectionDidChange(const std::optional<platform::ui::TraitCollection>& previous) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  /// The popover stays a popover on a phone.
  platform::ui::ModalPresentationStyle adaptivePresentationStyle(
      platform::ui::PopoverPresentationController& controller, const platform::ui::TraitCollection& traits) override;

  /// The view the pages are embedded in.
  const std::shared_ptr<platform::ui::View>& pagesContainerView() const { return pagesContainerView_; }

 private:
  void handSelectionToPages();
  void preparePopover(const std::shared_ptr<platform::ui::ViewController>& destination,
                      const std::shared_ptr<platform::ui::BarButtonItem>& item);
  void configureNavigationSearchBar(platform::ui::SearchBar& bar);
  std::vector<std::shared_ptr<BVTabBarButton>> tabs() const;

  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<AppSettings> settings_;
  /// The catalogue's categories, indexed by name (no copy of a name, no node per category).
  CategoryList catalogue_;
  mutable std::optional<Categories> categories_;
  std::shared_ptr<CategoryModel> withoutCategory_;
  CategorySelection categorySelection_;
  bool groupAppsByCategory_;
  CountListType countListType_ = CountListTypes::allApps;
  std::shared_ptr<SearchComponent> search_;
  std::shared_ptr<BVTabBarButton> allButton_, releaseButton_, reviewButton_, developButton_;
  std::shared_ptr<platform::ui::View> tabBarBackground_;
  std::shared_ptr<platform::ui::View> tabBarSeparatorLine_;
  std::shared_ptr<platform::ui::View> pagesContainerView_;
  std::shared_ptr<platform::ui::BarButtonItem> categoriesItem_, updateAllItem_, searchItem_, menuItem_;
  std::shared_ptr<platform::ui::SearchBar> searchBar_;
  platform::NotificationCenter::ObserverToken listLoaded_;
};

}  // namespace brenvold
