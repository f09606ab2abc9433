// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryContainerViewController.h"

#include <algorithm>
#include <iterator>

#include "app/components/BVTabBarButton.h"
#include "app/components/SideMenuButton.h"
#include "app/components/StatusBarStyle.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/config/CustomIcons.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ApplicationsModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/CategoryModel.h"
#include "app/store/AppInventoryAppsPageViewController.h"
#include "app/store/CategorySelectionViewController.h"
#include "app/store/SearchComponent.h"
#include "app/support/StringHelpers.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/TextCompare.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::ui::BarButtonItem;

namespace {

// Runs the store screen: four list tabs above an embedded pages controller, with navigation items
// that follow the page showing. `loadView` builds the views and items, `viewDidLoad` applies the
// branding and starts listening for a loaded application list, and `prepare` gives the embedded
// pages their container and content type. A loaded list renews categories, tabs and navigation
// items, in that order. A category choice travels through `handSelectionToPages`, while a page
// reports back through `pageDidAppear`, which supplies the search component the navigation items
// depend on. `setCountListType` has to come before the embed segue, because the content type is
// derived there once.
constexpr double kTabRowHeight = 44;
constexpr double kNavigationSearchBarWidth = 200;

// One of the two permissions is enough; a missing session or user counts as no permission. Both
// the visibility of the tabs and the content type chosen in `prepare` depend on this, so they
// agree for the same user.
bool userMaySeeReviewOrDevelopment(const std::shared_ptr<CatalogSession>& session) {
  auto user = session ? session->userModel() : nullptr;
  return user && (user->allowReviewView() || user->allowDevelopmentView());
}

// nullptr without a session, so callers need their own fallback colours and icons.
std::shared_ptr<const Configuration> containerConfiguration(const std::shared_ptr<CatalogSession>& session) {
  return session ? session->brandingConfiguration() : nullptr;
}

// A new item with the custom image, the old item's style and the item's action; nullptr when no
// such image exists.
std::shared_ptr<BarButtonItem> itemWithCustomIcon(const std::optional<std::string>& imageName,
                                                  const std::shared_ptr<BarButtonItem>& old,
                                                  BarButtonItem::Action action) {
  // A missing name and a name without an image end the same way, and the caller then keeps its
  // text item.
  if (!imageName) return nullptr;
  auto image = platform::ui::Image::named(*imageName);
  if (!image) return nullptr;
  return std::make_shared<BarButtonItem>(image, old ? old->style() : BarButtonItem::Style::plain, std::move(action));
}

}  // namespace

// The initializers read the members, as the parameters are already moved from; this works because
// `session_` and `settings_` are declared before `groupAppsByCategory_`. Without settings or a
// session, grouping starts as false.
AppInventoryContainerViewController::AppInventoryContainerViewController(std::shared_ptr<CatalogSession> session,
                                                                         std::shared_ptr<AppSettings> settings)
    : session_(std::move(session)),
      settings_(std::move(settings)),
      groupAppsByCategory_(settings_ && session_ &&
                           settings_->groupAppsByCategory(session_->serverSettingsUseCategories())) {}

AppInventoryContainerViewController::~AppInventoryContainerViewController() = default;

// `updateTabs` pairs this order by index with its titles and list types, so a change here needs
// the same change there. The entries are null until `loadView` has run.
std::vector<std::shared_ptr<BVTabBarButton>> AppInventoryContainerViewController::tabs() const {
  return {allButton_, releaseButton_, reviewButton_, developButton_};
}

void AppInventoryContainerViewController::loadView() {
  ViewController::loadView();
  using namespace platform::ui;
  auto root = view();
  const double width = root->bounds().width();
  tabBarBackground_ = std::make_shared<View>(Rect(0, 0, width, kTabRowHeight));
  tabBarBackground_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  root->addSubview(tabBarBackground_);
  const double tabWidth = width / 4;
  int index = 0;
  // Iterates over the addresses of the members, so each new button lands in its own field. With a
  // width of 400 the tabs are 100 wide and start at 0, 100, 200 and 300.
  for (auto* tab : {&allButton_, &releaseButton_, &reviewButton_, &developButton_}) {
    *tab = BVTabBarButton::make(Rect(tabWidth * index++, 0, tabWidth, kTabRowHeight));
    tabBarBackground_->addSubview(*tab);
  }
  tabBarSeparatorLine_ = std::make_shared<View>(Rect(0, kTabRowHeight, width, 1));
  root->addSubview(tabBarSeparatorLine_);
  // Starts below the tab row and the one-point separator: at 44 + 1 = 45, which leaves 555 of a
  // height of 600.
  pagesContainerView_ =
      std::make_shared<View>(Rect(0, kTabRowHeight + 1, width, root->bounds().height() - kTabRowHeight - 1));
  pagesContainerView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  root->addSubview(pagesContainerView_);

  // The controller owns the items and the items own their actions, so a strong pointer in an
  // action would keep the controller alive for good. `shared_from_this` also requires that a
  // shared pointer already owns the controller.
  std::weak_ptr<AppInventoryContainerViewController> weak =
      std::static_pointer_cast<AppInventoryContainerViewController>(shared_from_this());
  // Turns a member function into an item action that does nothing once the controller is gone.
  auto action = [weak](void (AppInventoryContainerViewController::*handler)()) {
    return [weak, handler] {
      if (auto self = weak.lock()) ((*self).*handler)();
    };
  };
  menuItem_ = std::make_shared<BarButtonItem>("Menu", BarButtonItem::Style::plain,
                                              action(&AppInventoryContainerViewController::menuButtonTaped));
  searchItem_ = std::make_shared<BarButtonItem>(localizedStringForKey("Search"), BarButtonItem::Style::plain,
                                                action(&AppInventoryContainerViewController::searchButtonTaped));
  updateAllItem_ = std::make_shared<BarButtonItem>("", BarButtonItem::Style::plain,
                                                   action(&AppInventoryContainerViewController::updateAllItemPressed));
  // Made without an action at first, because the action has to refer to the finished item.
  categoriesItem_ = std::make_shared<BarButtonItem>("Categories", BarButtonItem::Style::plain, BarButtonItem::Action{});
  std::weak_ptr<BarButtonItem> weakCategories = categoriesItem_;
  // The item is passed as the sender so that `prepare` can anchor the popover on it. It is held
  // weakly, or the item would own itself through its action.
  categoriesItem_->setAction([weak, weakCategories] {
    auto self = weak.lock();
    if (self) self->performSegue(kShowCategoriesPopoverSegue, weakCategories.lock());
  });
  navigationItem()->setLeftBarButtonItems({menuItem_});
}

void AppInventoryContainerViewController::viewDidLoad() {
  hideShadowImageInNavigationBar(*this);
  std::weak_ptr<AppInventoryContainerViewController> weak =
      std::static_pointer_cast<AppInventoryContainerViewController>(shared_from_this());
  // The token is kept in a member, so the observation is tied to this controller and not to this
  // method's scope.
  listLoaded_ = platform::NotificationCenter::defaultCenter().addObserver(
      ApplicationListModel::kApplicationListLoadedNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->applicationListLoaded();
      });
  // The list may have been loaded before the observer existed, so the categories are read once
  // here; later loads arrive through the observer.
  reloadCategories();
  updateAllItem_->setTitle(localizedStringForKey("Update all"));

  const auto configuration = containerConfiguration(session_);
  const auto tint = selectedNavigationItemColor(configuration);
  for (const auto& tab : tabs()) {
    tab->setTintColor(tint);
    // Writes back the state the tab already has, so the selection does not change; the setter
    // merely runs again after the new tint.
    tab->setSelected(tab->selected());
  }
  tabBarBackground_->setBackgroundColor(configuration ? configuration->navBarColor() : colorWithRGBHex(0x3C3C3C));
  // Hidden only under a dark branding; without a branding the line stays visible.
  tabBarSeparatorLine_->setHidden(configuration && configuration->theme() == Theme::dark);
  if (configuration && configuration->customIcons()) {
    const auto& icons = *configuration->customIcons();
    // The replacement goes into the member, where the next `updateNavigationItems` picks it up.
    if (auto item = itemWithCustomIcon(icons.navSearch, searchItem_, [weak] {
          if (auto self = weak.lock()) self->searchButtonTaped();
        })) {
      searchItem_ = item;
    }
    // Created with an empty action for the same reason as in `loadView`: the action must name the
    // new item, since the popover has to point at the one on screen and not at the item it
    // replaces.
    if (auto item = itemWithCustomIcon(icons.navCategories, categoriesItem_, {})) {
      std::weak_ptr<BarButtonItem> weakItem = item;
      item->setAction([weak, weakItem] {
        if (auto self = weak.lock()) self->performSegue(kShowCategoriesPopoverSegue, weakItem.lock());
      });
      categoriesItem_ = item;
    }
  }
}

// Runs on each layout pass, so `updateTabs` must stay repeatable: it sets titles and handlers anew
// and adds no views.
void AppInventoryContainerViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  updateTabs();
}

void AppInventoryContainerViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The style is also handed to the enclosing sliding controller, when there is one.
  if (auto sliding = slidingViewController(*this)) sliding->setStatusBarStyle(preferredStatusBarStyle());
}

void AppInventoryContainerViewController::traitCollectionDidChange(
    const std::optional<platform::ui::TraitCollection>& previous) {
  ViewController::traitCollectionDidChange(previous);
  // The horizontal size class decides on which side "Update all" sits, so the items are laid out
  // again when the traits change.
  updateNavigationItems();
}

platform::ui::StatusBarStyle AppInventoryContainerViewController::preferredStatusBarStyle() const {
  return statusBarStyleForTheme();
}

// Takes effect because `preparePopover` makes this controller the popover's delegate.
platform::ui::ModalPresentationStyle AppInventoryContainerViewController::adaptivePresentationStyle(
    platform::ui::PopoverPresentationController&, const platform::ui::TraitCollection&) {
  return platform::ui::ModalPresentationStyle::none;
}

std::shared_ptr<AppInventoryAppsPageViewController> AppInventoryContainerViewController::appsPageViewController()
    const {
  // Found by type among the children, so there is no field to keep in step. The result is nullptr
  // until the pages are embedded, and callers have to test for it.
  for (const auto& child : childViewControllers()) {
    if (auto pages = std::dynamic_pointer_cast<AppInventoryAppsPageViewController>(child)) return pages;
  }
  return nullptr;
}

// ---- Tabs

void AppInventoryContainerViewController::updateTabs() {
  const char* keys[] = {platform::localizableKey("All"), platform::localizableKey("Release"),
                        platform::localizableKey("Review"), platform::localizableKey("Develop")};
  const auto all = tabs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Looked up on each call and not stored: the key "All", for example, is translated first and
    // then put in upper case.
    const auto title = platform::localizedUppercase(localizedStringForKey(keys[i]));
    all[i]->setButtonTitle(title);
    // The inner button is only weakly referenced by the tab, so its title is set only while it
    // exists.
    if (auto button = all[i]->tabButton.lock()) button->setTitle(title, platform::ui::ControlState::normal);
  }
  auto hideTabs = [&] {
    for (const auto& tab : all) {
      tab->setHidden(true);
      // The handler goes too, so a hidden tab can no longer switch pages.
      tab->buttonPressHandler = nullptr;
    }
  };
  // These two entries show a single list, so they get a title of their own and no tabs, whatever
  // the user's permissions.
  if (countListType_ == CountListTypes::publicAppRequests || countListType_ == CountListTypes::updates) {
    setTitle(localizedStringForKey(countListType_ == CountListTypes::publicAppRequests ? "Request" : "Updates"));
    hideTabs();
    return;
  }
  // Set before the permission check, so a user without tabs gets the title as well.
  setTitle(localizedStringForKey("Apps"));
  if (!userMaySeeReviewOrDevelopment(session_)) {
    hideTabs();
    return;
  }
  std::weak_ptr<AppInventoryContainerViewController> weak =
      std::static_pointer_cast<AppInventoryContainerViewController>(shared_from_this());
  const AppInventoryListType types[] = {AppInventoryListType::all, AppInventoryListType::release,
                                        AppInventoryListType::review, AppInventoryListType::development};
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i]->setHidden(false);
    // The type is copied into the handler because `types` ends with this method. Index 2, for
    // example, ties the review tab to the review list.
    all[i]->buttonPressHandler = [weak, type = types[i]](platform::ui::Button&) {
      if (auto self = weak.lock()) self->showPage(type);
    };
  }
}

void AppInventoryContainerViewController::showPage(AppInventoryListType type) {
  // The tab is highlighted even when no pages controller is embedded yet.
  highlightTab(type);
  if (auto pages = appsPageViewController()) pages->showPage(type);
}

void AppInventoryContainerViewController::highlightTab(AppInventoryListType type) {
  std::shared_ptr<BVTabBarButton> chosen;
  switch (type) {
    case AppInventoryListType::all:
    // The updates list has no tab of its own and shares "All".
    case AppInventoryListType::updates:
      chosen = allButton_;
      break;
    case AppInventoryListType::release:
      chosen = releaseButton_;
      break;
    case AppInventoryListType::review:
      chosen = reviewButton_;
      break;
    case AppInventoryListType::development:
      chosen = developButton_;
      break;
    // Leaves `chosen` null, so the loop below deselects each tab.
    case AppInventoryListType::requestPublicApps:
      break;
  }
  for (const auto& tab : tabs()) {
    // The null check covers a call made before `loadView` has created the tabs.
    if (tab) tab->setSelected(tab == chosen);
  }
}

// ---- Navigation items

bool AppInventoryContainerViewController::updateUpdateAllItem() {
  // Goes by the list type of the page showing, not by the menu entry. The result says whether the
  // item belongs in the bar, not whether it is enabled.
  auto pages = appsPageViewController();
  auto page = pages ? pages->currentPage() : nullptr;
  if (page && page->listType() == AppInventoryListType::updates) {
    if (updateAllItem_) {
      // With no applications on the page the item is disabled, yet the method still returns true
      // and the item stays in view.
      updateAllItem_->setEnabled(pages->currentPageApplicationCount() > 0);
      updateAllItem_->setDisabledReason("no app waits for an update");
    }
    return true;
  }
  if (updateAllItem_) {
    updateAllItem_->setEnabled(false);
    updateAllItem_->setDisabledReason("only the Updates list offers it");
  }
  return false;
}

void AppInventoryContainerViewController::configureNavigationSearchBar(platform::ui::SearchBar& bar) {
  bar.setFrame(platform::ui::Rect(0, 0, kNavigationSearchBarWidth, 0));
  bar.setShowsCancelButton(true);
  bar.setPlaceholder(localizedStringForKey("Search"));
  bar.setBarStyle(platform::ui::SearchBar::BarStyle::black);
}

void AppInventoryContainerViewController::updateNavigationItems() {
  const bool showsUpdateAll = updateUpdateAllItem();
  // Anything other than regular width is treated as compact.
  const bool compact = traitCollection().horizontalSizeClass != platform::ui::UserInterfaceSizeClass::regular;
  std::vector<std::shared_ptr<BarButtonItem>> right;
  // Null until a page has appeared, so earlier calls build the bar without a search entry.
  if (search_) {
    search_->updateSearchBar();
    if (search_->mode() == SearchMode::inNavigationBar) {
      // Created once and reused; only the item wrapped around it is new on each call.
      if (!searchBar_) searchBar_ = std::make_shared<platform::ui::SearchBar>();
      configureNavigationSearchBar(*searchBar_);
      right.push_back(std::make_shared<BarButtonItem>(searchBar_));
      search_->searchBarInNavigationBar = searchBar_;
    }
    if (search_->mode() == SearchMode::scrollable && searchItem_) right.push_back(searchItem_);
  }
  const auto& session = session_;
  // The list of public app requests gets no categories item, even when the session uses
  // categories.
  if (countListType_ != CountListTypes::publicAppRequests && session && session->useCategories() && categoriesItem_) {
    right.push_back(categoriesItem_);
  }
  // On a compact screen "Update all" comes last on the right and the title is dropped. With
  // scrollable search and categories in use the order is search, categories, "Update all".
  if (compact && showsUpdateAll && updateAllItem_) {
    right.push_back(updateAllItem_);
    setTitle(std::nullopt);
  }
  if (!compact) {
    std::vector<std::shared_ptr<BarButtonItem>> left;
    if (menuItem_) left.push_back(menuItem_);
    // On a regular screen the item stands beside the menu instead, and the title stays.
    if (showsUpdateAll && updateAllItem_) left.push_back(updateAllItem_);
    navigationItem()->setLeftBarButtonItems(left);
  }
  navigationItem()->setRightBarButtonItems(right);
}

// ---- Buttons and events

void AppInventoryContainerViewController::menuButtonTaped() { revealSideMenu(*this); }

void AppInventoryContainerViewController::searchButtonTaped() {
  if (auto pages = appsPageViewController()) pages->toggleSearchOnCurrentPage();
}

void AppInventoryContainerViewController::updateAllItemPressed() {
  const auto& session = session_;
  if (session && session->applicationList()) installAllUpdates(*session);
}

// Categories come first because the pages need the new selection. `updateTabs` sets the title and
// `updateNavigationItems` may clear it again on a compact screen, so swapping those two would
// bring the title back.
void AppInventoryContainerViewController::applicationListLoaded() {
  reloadCategories();
  updateTabs();
  updateNavigationItems();
}

void AppInventoryContainerViewController::pageDidAppear(AppInventoryViewController& page) {
  // Stored first, since `updateNavigationItems` reads the search mode from it and may create the
  // search bar.
  search_ = page.search();
  updateNavigationItems();
  // Repeated here for modes in which `updateNavigationItems` does not hand over the bar; it may
  // still be null if none was ever needed.
  search_->searchBarInNavigationBar = searchBar_;
  search_->updateSearchBar();
}

// ---- Categories

void AppInventoryContainerViewController::setAllCategories(std::shared_ptr<const Categories> categories) {
  // The lookup by name has to follow the new catalogue, and the derived list is dropped so that
  // `categories` rebuilds it. References obtained earlier from `categories` are no longer valid
  // after this call.
  catalogue_ = CategoryList(std::move(categories));
  withoutCategory_ = catalogue_.named(kWithoutCategoryName);
  categories_.reset();
}

const AppInventoryContainerViewController::Categories& AppInventoryContainerViewController::categories() const {
  if (categories_) return *categories_;
  const auto& all = catalogue_.categories();
  // Without a "Without category" entry the unnamed categories go, as an absent name equals an absent one.
  const std::string excluded = withoutCategory_ ? withoutCategory_->name() : std::string();
  // Null entries are dropped as well. From Games, "Without category" and Tools, the list keeps
  // Games and Tools.
  const auto kept = [&excluded](const auto& category) { return category && category->name() != excluded; };
  auto& categories = categories_.emplace();
  // Counted beforehand so that the list is allocated once at its exact size.
  categories.reserve(static_cast<std::size_t>(std::count_if(all.begin(), all.end(), kept)));
  std::copy_if(all.begin(), all.end(), std::back_inserter(categories), kept);
  return categories;
}

std::shared_ptr<CategoryModel> AppInventoryContainerViewController::categoryNamed(std::string_view name) const {
  // Searches the full catalogue, so it also finds "Without category", which `categories` leaves
  // out.
  return catalogue_.named(name);
}

void AppInventoryContainerViewController::reloadCategories() {
  const auto& session = session_;
  auto list = session ? session->applicationList() : nullptr;
  // Replaced before the selection is handed on, because `handSelectionToPages` filters this
  // catalogue. An earlier choice by the user does not survive a reload.
  setAllCategories(list ? list->categoryList() : nullptr);
  // Every category of the catalogue chosen, without an entry each.
  categorySelection_ = list ? CategorySelection::all() : CategorySelection();
  handSelectionToPages();
}

void AppInventoryContainerViewController::setCategorySelection(CategorySelection selection) {
  categorySelection_ = std::move(selection);
  handSelectionToPages();
}

void AppInventoryContainerViewController::handSelectionToPages() {
  auto pages = appsPageViewController();
  // Nothing is lost without pages: the selection stays in its member, where `categorySelection`
  // returns it.
  if (!pages) return;
  const auto& all = catalogue_.categories();
  const auto& entries = categorySelection_.entries();
  // Every category chosen: the catalogue's list itself, in its order.
  if (categorySelection_.othersChosen() && entries.empty()) {
    pages->applySelectedCategories(catalogue_);
    return;
  }
  // An entry is an explicit on or off for one category; `othersChosen` decides for those without
  // an entry.
  const auto chosenEntries = static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.second; }));
  Categories selected;
  // When the others are not chosen, the result consists of exactly the entries switched on, so
  // their number is enough.
  selected.reserve(categorySelection_.othersChosen() ? all.size() : chosenEntries);
  // In the catalogue's order, so that equal selections compare equal.
  std::size_t heldEntries = 0;
  for (const auto& category : all) {
    const auto entry = entries.find(category);
    // With Games, Tools and Travel, others chosen and Tools switched off, the result is Games and
    // Travel. With others not chosen and only Travel switched on, it is Travel alone.
    if (entry == entries.end() ? categorySelection_.othersChosen() : entry->second) selected.push_back(category);
    if (entry != entries.end() && entry->second) ++heldEntries;
  }
  // Then the entries chosen that the catalogue does not hold, looked for only where some are left
  // over (the catalogue holds each category once).
  if (heldEntries != chosenEntries) {
    // For example, two entries are on but the catalogue holds only one of them: `heldEntries` is 1
    // against 2, and the other is appended below. The plain pointers are valid here because the
    // catalogue keeps the categories alive during the loop.
    std::vector<const CategoryModel*> held;  // sorted, for lookups without a node each
    held.reserve(all.size());
    for (const auto& category : all) held.push_back(category.get());
    std::sort(held.begin(), held.end());
    for (const auto& [category, on] : entries) {
      if (on && !std::binary_search(held.begin(), held.end(), category.get())) selected.push_back(category);
    }
  }
  // Moved into a shared constant list, so pages can hold on to it while a later selection builds a
  // new one.
  pages->applySelectedCategories(CategoryList(std::make_shared<const Categories>(std::move(selected))));
}

void AppInventoryContainerViewController::setGroupAppsByCategory(bool group) {
  // Set before the pages reload, so a page that asks `groupAppsByCategory` meanwhile gets the new
  // choice.
  groupAppsByCategory_ = group;
  // Without settings the choice lasts only as long as this controller.
  if (settings_) settings_->defaults().setBool(group, "groupAppsByCategory");
  if (auto pages = appsPageViewController()) pages->reloadAllPages();
}

// ---- Segues

void AppInventoryContainerViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  auto self = std::static_pointer_cast<AppInventoryContainerViewController>(shared_from_this());
  if (segue.identifier() == kEmbedAppsPagesView) {
    auto pages = std::dynamic_pointer_cast<AppInventoryAppsPageViewController>(segue.destination());
    if (!pages) return;
    // Handed over before the content type, so the pages controller can already reach its container
    // when the type arrives.
    pages->setContainer(self);
    // The default for a user who may see neither review nor development apps. The menu entry takes
    // precedence over permissions: a reviewer who opens "Updates" gets the updates list, not all
    // apps.
    AppInventoryContentType type = AppInventoryContentType::release;
    if (countListType_ == CountListTypes::publicAppRequests) {
      type = AppInventoryContentType::requestPublicApps;
    } else if (countListType_ == CountListTypes::updates) {
      type = AppInventoryContentType::updates;
    } else if (userMaySeeReviewOrDevelopment(session_)) {
      type = AppInventoryContentType::allApps;
    }
    pages->setContentType(type);
  } else if (segue.identifier() == kShowCategoriesPopoverSegue) {
    // This form of the cast yields nullptr for a different sender type instead of throwing, but
    // the sender must hold exactly this shared pointer type. The second test covers an item that
    // was gone when the action ran.
    if (const auto* item = std::any_cast<std::shared_ptr<BarButtonItem>>(&sender); item && *item) {
      preparePopover(segue.destination(), *item);
    }
  }
}

void AppInventoryContainerViewController::preparePopover(
    const std::shared_ptr<platform::ui::ViewController>& destination, const std::shared_ptr<BarButtonItem>& item) {
  if (!destination) return;
  auto self = std::static_pointer_cast<AppInventoryContainerViewController>(shared_from_this());
  // Set before the popover controller is requested, as that controller belongs to this
  // presentation style.
  destination->setModalPresentationStyle(platform::ui::ModalPresentationStyle::popover);
  auto popover = destination->popoverPresentationController();
  popover->setBarButtonItem(item);
  popover->setDelegate(std::static_pointer_cast<platform::ui::PopoverPresentationControllerDelegate>(self));
  // Only the category screen reports a selection back; another destination is still shown as a
  // popover.
  if (auto selection = std::dynamic_pointer_cast<CategorySelectionViewController>(destination)) {
    selection->categorySelectionDelegate = std::static_pointer_cast<CategorySelectionViewControllerDelegate>(self);
  }
}

}  // namespace brenvold
