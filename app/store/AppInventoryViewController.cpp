// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryViewController.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/components/GrayscaleAlertView.h"
#include "app/components/StatusBarStyle.h"
#include "app/config/Configuration.h"
#include "app/config/CustomIcons.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ApplicationsModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/CategoryModel.h"
#include "app/session/NewerSession.h"
#include "app/session/PublicAppModel.h"
#include "app/session/ReviewApplications.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/SessionNotifications.h"
#include "app/store/AppInventoryCategorySectionViewCell.h"
#include "app/store/AppInventoryCollectionViewCell.h"
#include "app/store/AppInventoryDetailViewController.h"
#include "app/store/SearchComponent.h"
#include "app/support/StringHelpers.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/foundation/TextCompare.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::Size;

namespace {

// Runs one list page of the app store: it takes the versions for its list type from the session,
// filters them by category and search text, files them by category and draws them as a flat grid
// or as one row per category. Notifications, local searches and a changed review step all lead to
// reloadApplications(). The grid callbacks read `applications_` and `appsByCategory_`, so both
// must be renewed before the sections are. The list type and a fixed category have to be set
// before the view loads, because loadView() and setUp() read them.
constexpr const char* kDummyHeader = "DummyHeaderReuseableView";
// The group for versions that name no category; groupByCategory() files them under it.
constexpr const char* kWithoutCategoryName = "Without category";
constexpr double kReviewStripHeight = 32;

// What the page's session (the session coordinator in the program) answers; none without one.
bool sessionUsesCategories(const std::shared_ptr<CatalogSession>& session) {
  return session && session->useCategories();
}

std::shared_ptr<ApplicationListModel> sessionApplicationList(const std::shared_ptr<CatalogSession>& session) {
  return session ? session->applicationList() : nullptr;
}

// No session or no workflow model counts as an inactive workflow, so callers need no null checks
// of their own.
bool workflowIsActive(const std::shared_ptr<CatalogSession>& session) {
  auto workflow = session ? session->reviewWorkflowModel() : nullptr;
  return workflow && workflow->workflowActive();
}

// Translates the page's list type into the selector that the session's version lookup takes. The
// switch has no default, so a compiler that warns about unhandled enumerators points here when one
// is added. The return after it serves a value outside the enumeration.
SelectAppListType selectListTypeOf(AppInventoryListType type) {
  switch (type) {
    case AppInventoryListType::all:
      return AppListType::all;
    case AppInventoryListType::release:
      return AppListType::release;
    case AppInventoryListType::review:
      return AppListType::review;
    case AppInventoryListType::development:
      return AppListType::development;
    case AppInventoryListType::updates:
      return AppListType::updates;
    case AppInventoryListType::requestPublicApps:
      return AppListType::requestPublicApp;
  }
  return AppListType::all;
}

const char* listTitleKey(AppInventoryListType type) {
  switch (type) {
    case AppInventoryListType::all:
      return platform::localizableKey("All");
    case AppInventoryListType::release:
      return platform::localizableKey("Release");
    case AppInventoryListType::review:
      return platform::localizableKey("Review");
    case AppInventoryListType::development:
      return platform::localizableKey("Development");
    case AppInventoryListType::updates:
      return platform::localizableKey("Updates");
    case AppInventoryListType::requestPublicApps:
      return platform::localizableKey("RequestPublicApp");
  }
  return platform::localizableKey("All");
}

}  // namespace

// The size rules run from the widest page to the narrowest, with 752, 368 and 320 points as their
// minimum widths. cellSizeClass() takes the first rule that fits, so a new rule has to keep this
// falling order.
AppInventoryViewController::AppInventoryViewController(std::shared_ptr<CatalogSession> session)
    : session_(std::move(session)),
      cellSizeClasses_{{32, 32, 16, 160, 260, 4, 752}, {16, 16, 16, 160, 200, 2, 368}, {8, 8, 8, 148, 156, 2, 320}} {}

AppInventoryViewController::~AppInventoryViewController() = default;

// Entering the review list picks a starting step; setting review again keeps the step the user
// chose. The title, the observers and the public search bar are not renewed here, which is why the
// type belongs before the loading of the view.
void AppInventoryViewController::setListType(AppInventoryListType type) {
  const auto previous = listType_;
  listType_ = type;
  if (type == AppInventoryListType::review && previous != AppInventoryListType::review) resetReviewStep();
}

void AppInventoryViewController::loadView() {
  ViewController::loadView();
  using namespace platform::ui;
  auto root = view();
  const auto bounds = root->bounds();
  tagContainerView_ = std::make_shared<View>(Rect(0, 0, bounds.width(), 0));
  tagContainerView_->setAccessibilityIdentifier("reviewSteps");
  // The strip starts with no height, and showReviewStepStrip() opens it through this constraint's
  // constant.
  tagContainerViewHeightConstraint_ =
      std::make_shared<LayoutConstraint>(tagContainerView_, LayoutAttribute::height, LayoutRelation::equal,
                                         std::weak_ptr<View>(), LayoutAttribute::notAnAttribute, 1.0, 0.0);
  tagContainerView_->setHidden(true);
  root->addSubview(tagContainerView_);

  backgroundImage_ = std::make_shared<ImageView>(nullptr);
  root->addSubview(backgroundImage_);
  emptyViewTitleLabel_ = std::make_shared<Label>();
  emptyViewTitleLabel_->setText(localizedStringForKey("AppInventoryEmptyTitle"));
  emptyViewSubTitleLabel_ = std::make_shared<Label>();
  emptyViewSubTitleLabel_->setText(localizedStringForKey("AppInventoryEmptySubtitle"));
  root->addSubview(emptyViewTitleLabel_);
  root->addSubview(emptyViewSubTitleLabel_);

  // The request page has a fixed search bar of its own. On the other lists the pointer stays null,
  // and setUp() passes it to the search component either way.
  if (listType_ == AppInventoryListType::requestPublicApps) {
    publicAppSearchBar_ = std::make_shared<SearchBar>();
    publicAppSearchBar_->setPlaceholder(localizedStringForKey("Search"));
    root->addSubview(publicAppSearchBar_);
  }

  auto layout = std::make_shared<HidingSearchBarCollectionViewFlowLayout>();
  // The scrolling search header's height: where a drag snaps it in or out.
  layout->setHeaderReferenceSize({bounds.width(), kSearchHeaderHeight});
  // Added to the root last, so the empty-state image and labels lie behind the grid.
  collectionView_ = std::make_shared<CollectionView>(bounds, layout);
  collectionView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  collectionView_->setAccessibilityIdentifier("apps");
  root->addSubview(collectionView_);
}

void AppInventoryViewController::viewDidLoad() {
  if (collectionView_) {
    using platform::ui::CollectionReusableView;
    const auto header = CollectionView::elementKindSectionHeader;
    // The reuse identifiers are registered before the data source is set, because the grid
    // callbacks dequeue cells and headers by them.
    collectionView_->registerCell(AppInventoryCollectionViewCell::kReuseIdentifier,
                                  [] { return AppInventoryCollectionViewCell::fromNib(); });
    collectionView_->registerCell(AppInventoryCategorySectionViewCell::kReuseIdentifier,
                                  [] { return AppInventoryCategorySectionViewCell::fromNib(); });
    collectionView_->registerSupplementaryViewClass<CollectionReusableView>(header, kDummyHeader);
    collectionView_->registerSupplementaryView(header, SearchBarHeaderReuseableView::kReuseIdentifier,
                                               [] { return SearchBarHeaderReuseableView::fromNib(); });
    collectionView_->registerSupplementaryView(header, CategoryHeaderReuseableView::kReuseIdentifier,
                                               [] { return CategoryHeaderReuseableView::fromNib(); });
    auto self = std::static_pointer_cast<AppInventoryViewController>(shared_from_this());
    collectionView_->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  }
  // Comes last: setUp() ends in a first reload, which needs the collection view with its data
  // source in place.
  setUp();
}

void AppInventoryViewController::setUp() {
  // Title
  if (showOnlyAppsInCategoryNamed_) {
    // A category page of the review or development list names both, for example "Games – Review";
    // on the other lists it shows the bare category name.
    const bool withListTitle =
        listType_ == AppInventoryListType::review || listType_ == AppInventoryListType::development;
    setTitle(withListTitle ? *showOnlyAppsInCategoryNamed_ + " \u2013 " + listTypeTitle()
                           : *showOnlyAppsInCategoryNamed_);
  } else {
    setTitle(listTypeTitle());
  }
  if (backgroundImage_) {
    // Without a branded image the view keeps what it had.
    if (auto image = emptyStateImage(listType_)) backgroundImage_->setImage(image);
  }

  // Observers
  observers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The notification centre holds the handlers, so they capture the page weakly; a strong pointer
  // would keep a closed page alive for as long as it is registered.
  std::weak_ptr<AppInventoryViewController> weak =
      std::static_pointer_cast<AppInventoryViewController>(shared_from_this());
  // Registers a handler that needs nothing from the notification. The two detail handlers below
  // are registered by hand because they need its object, the app the answer is for.
  auto on = [&](const char* name, void (AppInventoryViewController::*handler)()) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const platform::Notification&) {
      if (auto self = weak.lock()) ((*self).*handler)();
    }));
  };
  // The request page draws its rows from request answers, so a loaded catalogue must not rebuild
  // it. The other lists are rebuilt by that very event.
  if (listType_ == AppInventoryListType::requestPublicApps) {
    on(kRequestedPublicApplicationsLoadedNotification, &AppInventoryViewController::requestedPublicApplicationsLoaded);
    observers_.push_back(center.addObserver(PublicAppModel::kDetailsLoadedNotification, nullptr,
                                            [weak](const platform::Notification& notification) {
                                              auto self = weak.lock();
                                              if (!self) return;
                                              self->publicApplicationDetailsLoaded(notification.object);
                                            }));
    observers_.push_back(center.addObserver(PublicAppModel::kDetailsFailedNotification, nullptr,
                                            [weak](const platform::Notification& notification) {
                                              auto self = weak.lock();
                                              if (!self) return;
                                              self->publicApplicationDetailsFailed(notification.object);
                                            }));
    // Its pull to refresh reloads the catalogue too: the spinner ends with that load.
    observers_.push_back(center.addObserver(ApplicationListModel::kApplicationListLoadedNotification, nullptr,
                                            [weak](const platform::Notification&) {
                                              auto self = weak.lock();
                                              if (self && self->refresher_) self->refresher_->endRefreshing();
                                            }));
  } else {
    on(ApplicationListModel::kApplicationListLoadedNotification, &AppInventoryViewController::applicationListLoaded);
    on(NewerSession::kInstalledAppsLoadedNotification, &AppInventoryViewController::installedAppsLoaded);
  }

  // Layout
  if (collectionView_) {
    if (auto layout = std::dynamic_pointer_cast<HidingSearchBarCollectionViewFlowLayout>(
            collectionView_->collectionViewLayout())) {
      layout->setDelegate(std::static_pointer_cast<HidingSearchBarCollectionViewFlowLayoutDelegate>(weak.lock()));
      layout->configure();
    }
  }
  // The component must know the fixed bar before updateSearchBar() runs, as the update works on
  // the bars it has been given.
  search()->searchBarHeader = publicAppSearchBar_;
  search()->updateSearchBar();
  installRefreshControl();
  // Forced, because neither a text nor a filter is set yet and the comparison in
  // reloadApplications() would take that for "nothing changed".
  reloadApplications(std::nullopt, true);
}

std::string AppInventoryViewController::listTypeTitle() const { return localizedStringForKey(listTitleKey(listType_)); }

// Finds the branded picture for an empty list. The result is null without a session, a
// configuration, custom icons, an icon set for empty lists, or a name for this type.
platform::ui::ImagePtr AppInventoryViewController::emptyStateImage(AppInventoryListType type) const {
  auto configuration = session_ ? session_->brandingConfiguration() : nullptr;
  if (!configuration || !configuration->customIcons() || !configuration->customIcons()->appIventoryEmpty)
    return nullptr;
  const auto& icons = *configuration->customIcons()->appIventoryEmpty;
  const std::optional<std::string>* name = nullptr;
  switch (type) {
    case AppInventoryListType::all:
      name = &icons.all;
      break;
    case AppInventoryListType::release:
      name = &icons.releaseState;
      break;
    case AppInventoryListType::review:
      name = &icons.review;
      break;
    case AppInventoryListType::development:
      name = &icons.development;
      break;
    case AppInventoryListType::updates:
      name = &icons.updates;
      break;
    case AppInventoryListType::requestPublicApps:
      name = &icons.requestPublicApps;
      break;
  }
  // Two cases meet here: a type outside the enumeration leaves the pointer null, and an icon that
  // was not configured leaves the optional empty.
  if (!name || !*name) return nullptr;
  return platform::ui::Image::named(**name);
}

// Makes the search component on first use and hands out the same one afterwards. It cannot be made
// in the constructor, where shared_from_this() does not work yet, and it is given
// `collectionView_`, so the first call belongs after loadView().
std::shared_ptr<SearchComponent> AppInventoryViewController::search() {
  if (!search_) {
    std::weak_ptr<AppInventoryViewController> weak =
        std::static_pointer_cast<AppInventoryViewController>(shared_from_this());
    search_ = SearchComponent::create(
        weak,
        [weak](const std::optional<std::string>& text) {
          if (auto self = weak.lock()) self->searchTextChanged(text);
        },
        collectionView_);
    // Looked at once, when the component is made: with a search item present, the search does not
    // claim the navigation bar. An item set later does not change this flag here.
    search_->shouldSupportInNavigationBar = searchItem_.expired();
  }
  return search_;
}

// The request page passes the text to the session and is redrawn when the notification about
// loaded requests arrives. The other lists filter the versions they can already get from the
// session, at once and unforced, so an unchanged text costs nothing.
void AppInventoryViewController::searchTextChanged(const std::optional<std::string>& text) {
  if (listType_ == AppInventoryListType::requestPublicApps) {
    if (session_) session_->requestPublicApplications(text);
    return;
  }
  reloadApplications(text, false);
}

void AppInventoryViewController::installRefreshControl() {
  if (!collectionView_) return;
  refresher_ = std::make_shared<platform::ui::RefreshControl>();
  std::weak_ptr<AppInventoryViewController> weak =
      std::static_pointer_cast<AppInventoryViewController>(shared_from_this());
  refresher_->addTarget(platform::ui::ControlEvent::valueChanged, [weak] {
    if (auto self = weak.lock()) self->refresh();
  });
  collectionView_->setRefreshControl(refresher_);
  // A reload may already be running when the page opens. The spinner then joins it and ends with
  // the same notification as after a pull.
  if (session_ && session_->isApplicationListReloading()) refresher_->beginRefreshing();
}

void AppInventoryViewController::refresh() {
  // The running reload ends the spinner through its notification, so a second one is not started.
  if (session_ && session_->isApplicationListReloading()) return;
  // When no reload could be started there is no load to wait for, so the spinner has to be stopped
  // here. The session test comes first in the condition and guards the call after it.
  if (!session_ || !session_->reloadAppsAndInstalledApps()) {
    if (refresher_) refresher_->endRefreshing();
    search()->clearSearch(true, false);
  }
}

// ---- Appearing

void AppInventoryViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  search()->updateSearchBar();
  // A search in the scrolling header does not outlast leaving the page, while the other modes keep
  // their text.
  if (search()->mode() == SearchMode::scrollable) search()->clearSearch(false, true);
  if (auto sliding = slidingViewController(*this)) sliding->setStatusBarStyle(preferredStatusBarStyle());
  // The item is held weakly, so it may be gone. A category page without one clears the right side
  // of the bar; a main page without one leaves the bar as it finds it.
  if (auto item = searchItem_.lock()) {
    navigationItem()->setRightBarButtonItems({item});
  } else if (showOnlyAppsInCategoryNamed_) {
    navigationItem()->setRightBarButtonItem(nullptr);
  }
  if (showOnlyAppsInCategoryNamed_) {
    showShadowImageInNavigationBar(*this);
  } else {
    hideShadowImageInNavigationBar(*this);
  }
}

void AppInventoryViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (auto delegate = delegate_.lock()) delegate->pageDidAppear(*this);
}

// Tile widths and header sizes follow from the view's width, so both layouts are computed again
// whenever the subviews are laid out, for instance after a rotation.
void AppInventoryViewController::viewWillLayoutSubviews() {
  if (collectionView_) collectionView_->collectionViewLayout()->invalidateLayout();
  if (reviewStepViewController_ && reviewStepViewController_->collectionView()) {
    reviewStepViewController_->collectionView()->collectionViewLayout()->invalidateLayout();
  }
}

void AppInventoryViewController::traitCollectionDidChange(
    const std::optional<platform::ui::TraitCollection>& previous) {
  ViewController::traitCollectionDidChange(previous);
  search()->updateSearchBar();
}

void AppInventoryViewController::searchButtonTaped() { search()->toggleSearch(true); }

platform::ui::StatusBarStyle AppInventoryViewController::preferredStatusBarStyle() const {
  return statusBarStyleForTheme();
}

// Answers true when a search text is present and no refresh is running. It reads `search_`
// directly, so asking does not create the component.
bool AppInventoryViewController::shouldSnapSearchBar() const {
  if (refresher_ && refresher_->isRefreshing()) return false;
  auto bar = search_ ? search_->searchBar() : nullptr;
  return bar && !bar->text().empty();
}

// ---- The list

std::vector<std::shared_ptr<AppVersionModel>> AppInventoryViewController::sourceApplications() const {
  if (!session_) return {};
  // Review is the one list narrowed by a chosen step, so it does not go through the selector that
  // serves the others.
  if (listType_ == AppInventoryListType::review) return reviewAppVersions(*session_, selectedReviewStep_.get());
  return AppListType::appVersions(*session_, selectListTypeOf(listType_));
}

// Rebuilds the page from the session's data: filter, group, then redraw. `force` is for changed
// data or a changed step; without it, a text equal to the current filter ends the call early.
void AppInventoryViewController::reloadApplications(const std::optional<std::string>& searchText, bool force) {
  if (!sessionApplicationList(session_)) {
    applications_.clear();
    groupByCategory();
    return;
  }
  // No text and an empty text mean the same here. With the filter "map", a second "map" returns at
  // once, and so does "" while no filter is set.
  if (!force && searchText.value_or("") == filter_.value_or("")) return;
  auto list = sessionApplicationList(session_);
  // A choice of steps makes sense from two entries on; with one or none the strip stays closed.
  showReviewStepStrip(listType_ == AppInventoryListType::review && list->reviewApplications().entries().size() > 1);
  // The order matters: the filing is built from `applications_`, and updateSections() counts the
  // sections from that filing.
  applications_ = filteredApplications(sourceApplications(), searchText);
  groupByCategory();
  // A tile that still installs notes its deadline again as the sections reload.
  installingApplications_.clear();
  updateEmptyState();
  updateSections();
}

// Hiding alone would leave the strip's space in the layout, so its height changes along with it:
// 32 points when shown, 0 when not.
void AppInventoryViewController::showReviewStepStrip(bool show) {
  if (tagContainerView_) tagContainerView_->setHidden(!show);
  if (tagContainerViewHeightConstraint_) tagContainerViewHeightConstraint_->setConstant(show ? kReviewStripHeight : 0);
}

// Works in two passes, first by category and then by text, and keeps the order of `source`. It
// also records the text in `filter_`, which reloadApplications() compares against next time.
std::vector<std::shared_ptr<AppVersionModel>> AppInventoryViewController::filteredApplications(
    const std::vector<std::shared_ptr<AppVersionModel>>& source, const std::optional<std::string>& searchText) {
  std::vector<std::shared_ptr<AppVersionModel>> kept;
  auto container = delegate_.lock();
  // The container's category selection applies if there is a container and the session uses
  // categories; the request page is exempt.
  const bool bySelection =
      container && sessionUsesCategories(session_) && listType_ != AppInventoryListType::requestPublicApps;
  const auto keeps = [&](const std::vector<std::string>& categories) {
    // The fixed category of a category page goes before the selection: the container's choice is
    // not consulted there.
    if (showOnlyAppsInCategoryNamed_) {
      return std::find(categories.begin(), categories.end(), *showOnlyAppsInCategoryNamed_) != categories.end();
    }
    if (!bySelection) return true;
    const auto& selection = container->currentCategorySelection();
    for (const auto& name : categories) {
      const auto category = container->categoryNamed(name);
      // Names the container does not know are passed over. One chosen category is enough: a
      // version in "Games" and "Tools" stays when just "Tools" is chosen.
      if (!category) continue;
      if (selection.isChosen(category)) return true;
    }
    return false;
  };
  // The versions of an app share its list of category names: each list is looked through once, so
  // many versions in many categories cost the versions plus the names.
  std::unordered_map<const std::vector<std::string>*, bool> keptLists;
  for (const auto& version : source) {
    if (!version) continue;
    const auto& categories = version->categories();
    // The key is the list's address, not its content. The false is a placeholder that is filled in
    // at once for a new list, so ten versions sharing one list call keeps() a single time.
    const auto [list, added] = keptLists.try_emplace(&categories, false);
    if (added) list->second = keeps(categories);
    if (list->second) kept.push_back(version);
  }
  // An empty text is stored as no filter, so that clearing the field and never having typed leave
  // the same state.
  if (!searchText || searchText->empty()) {
    filter_.reset();
    return kept;
  }
  filter_ = searchText;
  std::vector<std::shared_ptr<AppVersionModel>> found;
  for (const auto& version : kept) {
    // A hit in the name, the developer name or the keywords is enough, and absent fields are
    // skipped. The break keeps a version that matches in two fields from being listed twice.
    for (const auto* field : {&version->name(), &version->developerName(), &version->keywords()}) {
      if (*field && platform::localizedCaseInsensitiveContains(**field, *searchText)) {
        found.push_back(version);
        break;
      }
    }
  }
  return found;
}

// Files the current versions under their category names. Whether the grid then groups them depends
// on the user's setting, for which the server's setting is passed along, and on
// isGroupedByCategory().
void AppInventoryViewController::groupByCategory() {
  groupingChosen_ = sessionUsesCategories(session_) &&
                    AppSettings::instance()->groupAppsByCategory(session_->serverSettingsUseCategories());
  // An earlier filing is left in place here, but `groupingChosen_` is false by now, so the grid
  // does not use it.
  if (!sessionUsesCategories(session_)) return;
  // The chosen names in byte order, as their list holds them: the filing walks them beside its own.
  const auto& chosen = selectedCategories_;
  // A view over the chosen names, not a copy: the lambda refers to `selectedCategories_` and
  // `kept` is a local, so it is meant for the construction below and must not be held longer.
  const CategoryFiling::SortedNames kept{
      chosen.namedCount(), [&chosen](std::size_t at) { return std::string_view(chosen.byName(at)->name()); }};
  // One shared list serves the versions without a category, so no list has to be allocated for
  // each of them.
  static const auto withoutCategory =
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{kWithoutCategoryName});
  // The filing is replaced as a whole and is constant once built; a change to the versions or the
  // chosen names needs another call of this method.
  appsByCategory_ = std::make_shared<const CategoryFiling>(
      applications_,
      [](const AppVersionModel& version) {
        return version.categories().empty() ? withoutCategory : version.categoryList();
      },
      chosen.namedCount() == 0 ? nullptr : &kept);
}

// Gives the names in the filing's own order, the order of the category sections: place 0 is
// section 1.
std::vector<std::string> AppInventoryViewController::categoryNamesSorted() const {
  std::vector<std::string> names;
  for (std::size_t place = 0; place < categoryCount(); ++place) names.push_back(appsByCategory_->name(place));
  return names;
}

std::size_t AppInventoryViewController::categoryCount() const { return appsByCategory_ ? appsByCategory_->size() : 0; }

CategoryFiling::Versions AppInventoryViewController::appsInCategory(std::string_view name) const {
  return appsByCategory_ ? appsByCategory_->versionsOf(name) : CategoryFiling::Versions{};
}

// Decides between category rows and the flat grid. The counts, cells, headers and sizes all ask
// here, which keeps them in agreement. A single category is not worth a heading, so it is drawn
// flat, and a category page is flat by definition.
bool AppInventoryViewController::isGroupedByCategory() const {
  return groupingChosen_ && categoryCount() > 1 && !showOnlyAppsInCategoryNamed_;
}

void AppInventoryViewController::updateEmptyState() {
  const bool empty = applications_.empty();
  if (emptyViewTitleLabel_) emptyViewTitleLabel_->setHidden(!empty);
  if (emptyViewSubTitleLabel_) emptyViewSubTitleLabel_->setHidden(!empty);
  // The image is faded rather than hidden: at 0 it cannot be seen behind the tiles, and at 0.6 it
  // stays pale behind the labels.
  if (backgroundImage_) backgroundImage_->setAlpha(empty ? 0.6 : 0);
}

// Brings the collection view from its old section count to the new one in a single batch. From 5
// to 3 sections it reloads 1 and 2 and deletes 3 and 4; from 2 to 4 it reloads 1 and inserts 2 and
// 3. The data must be complete before the call, as the new count is taken from it.
void AppInventoryViewController::updateSections() {
  if (!collectionView_) return;
  const int old = collectionView_->numberOfSections();
  const int now = numberOfSections(*collectionView_);
  const int common = std::min(old, now);
  collectionView_->performBatchUpdates([&] {
    std::vector<int> reload;
    // Starts at 1 because section 0 holds the search header, which must not be redrawn while the
    // user types in it.
    for (int s = 1; s < common; ++s) reload.push_back(s);
    if (!reload.empty()) collectionView_->reloadSections(reload);
    std::vector<int> changed;
    if (now < old) {
      for (int s = common; s < old; ++s) changed.push_back(s);
      if (!changed.empty()) collectionView_->deleteSections(changed);
    } else {
      for (int s = common; s < now; ++s) changed.push_back(s);
      if (!changed.empty()) collectionView_->insertSections(changed);
    }
  });
}

// ---- Review step

void AppInventoryViewController::resetReviewStep() {
  // With an active workflow the reviewer starts at the versions assigned to them, otherwise at all
  // of them.
  setSelectedReviewStep(workflowIsActive(session_) ? ReviewStep::assignedToMe() : ReviewStep::all());
}

// Stores the step and reloads the list if it really changed. The first step ever set is only
// stored, as it may come from setListType() before there is a view to redraw.
void AppInventoryViewController::setSelectedReviewStep(std::shared_ptr<const ReviewStep> step) {
  auto previous = std::move(selectedReviewStep_);
  selectedReviewStep_ = std::move(step);
  if (!previous || (selectedReviewStep_ && *selectedReviewStep_ == *previous) || (!selectedReviewStep_ && !previous)) {
    return;
  }
  if (selectedReviewStep_ && reviewStepViewController_) reviewStepViewController_->select(selectedReviewStep_);
  // Forced, since the text is the same and only the step differs. The argument is `filter_` itself
  // by reference, so the filtering must not reset it before its last use of the text.
  reloadApplications(filter_, true);
}

// ---- Actions

void AppInventoryViewController::performAction(ApplicationActionType code,
                                               const std::shared_ptr<AppVersionModel>& version) {
  // Two actions are settled on this page: adding to the home screen has its own screen, and
  // approving a version that is already ready to release shows a message while the workflow is
  // active. The rest goes to the session's action handler.
  if (!version) return;
  if (code == ActionType::addHomeScreen) {
    showAddToHomeScreen(version);
    return;
  }
  if (code == ActionType::approve && workflowIsActive(session_) && version->isStatusReadyToRelease()) {
    showReadyToReleaseMessage(*version);
    return;
  }
  std::weak_ptr<AppInventoryViewController> weak =
      std::static_pointer_cast<AppInventoryViewController>(shared_from_this());
  // The observer is registered with the version itself, so it holds the version weakly; a strong
  // pointer could keep the version alive through its own observer.
  std::weak_ptr<AppVersionModel> weakVersion = version;
  // Registered before the handler runs, so that a change made during handleAction() is not missed.
  version->addActionTypeChangedObserver(weak.lock(), [weak, weakVersion](const platform::Notification&) {
    auto self = weak.lock();
    auto changed = weakVersion.lock();
    if (self && changed) self->applicationActionTypeChanged(*changed);
  });
  if (auto handler = session_ ? session_->applicationActionHandler() : nullptr) {
    handler->handleAction(code, version, shared_from_this(), true);
  }
}

// In a const method shared_from_this() gives a pointer to const, while the caller gets a page it
// may change; hence the cast.
std::shared_ptr<AppInventoryListPage> AppInventoryViewController::actionPage() const {
  return std::const_pointer_cast<AppInventoryViewController>(
      std::static_pointer_cast<const AppInventoryViewController>(shared_from_this()));
}

std::weak_ptr<AppInventoryViewControllerDataSource> AppInventoryViewController::weakDataSource() {
  return std::static_pointer_cast<AppInventoryViewController>(shared_from_this());
}

// ---- Catalogue events

void AppInventoryViewController::applicationListLoaded() {
  if (refresher_) refresher_->endRefreshing();
  auto list = sessionApplicationList(session_);
  // The chosen step survives a reload if the new list still has it. A list implies a session, so
  // the test of `list` must stay ahead of the use of `*session_`.
  if (!selectedReviewStep_ || !list || !containsReviewStep(*session_, *selectedReviewStep_)) resetReviewStep();
  search()->clearSearch(true, false);
  // Forced, because the versions are new even when the text was empty before and after.
  reloadApplications(std::nullopt, true);
}

// The set of versions has not changed, only what is installed, so the sections are redrawn without
// filtering or counting again. Section 0 with the search header is left out.
void AppInventoryViewController::installedAppsLoaded() {
  if (!collectionView_) return;
  std::vector<int> sections;
  for (int s = 1; s < collectionView_->numberOfSections(); ++s) sections.push_back(s);
  if (!sections.empty()) collectionView_->reloadSections(sections);
}

void AppInventoryViewController::applicationActionTypeChanged(const AppVersionModel& version) {
  // Told while the install runs: its tiles spin from now on, also those drawn only after the answer
  // came (a category row is drawn anew with the list, after the tap's own screen). Each row that
  // shows the version notes it in its own deadlines.
  const bool installing = session_ && session_->isInstallingApp(version);
  const auto held = std::const_pointer_cast<AppVersionModel>(version.shared_from_this());
  if (installing) noteInstalling(held);
  reloadTiles(version);
  if (!collectionView_) return;
  // In the grouped view the tiles sit inside category rows, which this page's own reloadTiles() is
  // followed up for here. A version in two categories can be on show in two rows, so the loop does
  // not stop at the first.
  for (const auto& cell : collectionView_->visibleCells()) {
    auto* row = dynamic_cast<AppInventoryCategorySectionViewCell*>(cell.get());
    if (!row) continue;
    // Compared by uuid, so a row that holds another object for the same version is found too.
    if (installing && std::ranges::any_of(row->applications(),
                                          [&](const auto& shown) { return shown && shown->uuid() == version.uuid(); }))
      row->noteInstalling(held);
    row->reloadTiles(version);
  }
}

void AppInventoryViewController::requestedPublicApplicationsLoaded() { reloadApplications(std::nullopt, true); }

// Finishes the tap that didSelectItemAt() began on an app without details. The pointer serves as
// an identity and is never dereferenced.
void AppInventoryViewController::publicApplicationDetailsLoaded(const void* publicApp) {
  if (!collectionView_ || !publicApp) return;
  const auto selected = collectionView_->indexPathsForSelectedItems();
  if (selected.empty()) return;
  const auto indexPath = selected.front();
  // The list may have been reloaded since the tap, so the selected place may lie beyond its end.
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(applications_.size())) return;
  const auto& version = applications_[indexPath.item];
  // An answer for an app other than the selected one must not open a page, for example when the
  // user has tapped another tile meanwhile.
  if (version.get() != publicApp || !std::dynamic_pointer_cast<PublicAppModel>(version)) return;
  auto tile = std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(collectionView_->cellForItem(indexPath));
  if (!tile) return;
  performSegue(kAppDetailViewSegue, tile);
  if (tile->appIconRefresher) tile->appIconRefresher->stopAnimating();
}

void AppInventoryViewController::publicApplicationDetailsFailed(const void* publicApp) {
  if (!collectionView_ || !publicApp) return;
  // Searches the visible tiles instead of the selection: the failed app's tile has to stop
  // spinning even if another one was tapped since.
  for (const auto& indexPath : collectionView_->indexPathsForVisibleItems()) {
    auto tile = std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(collectionView_->cellForItem(indexPath));
    if (!tile || !tile->app() || static_cast<const void*>(tile->app().get()) != publicApp) continue;
    if (tile->appIconRefresher) tile->appIconRefresher->stopAnimating();
    // Deselected so that the tile can be tapped again for another try.
    collectionView_->deselectItem(indexPath, false);
    // The screen's own failure text: its request form tells an unanswered request so.
    std::make_shared<GrayscaleAlertView>(localizedStringForKey("Hint"), localizedStringForKey("RequestFailed"),
                                         std::weak_ptr<platform::ui::AlertViewDelegate>(), localizedStringForKey("OK"))
        ->show();
    return;
  }
}

bool AppInventoryViewController::imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) {
  iconLoaded(image, url);
  return true;
}

// ---- Segues

void AppInventoryViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  if (segue.identifier() == kEmbedReviewStepView) {
    if (auto strip = std::dynamic_pointer_cast<ReviewStepsCollectionViewController>(segue.destination())) {
      strip->setDelegate(std::static_pointer_cast<AppInventoryViewController>(shared_from_this()));
      reviewStepViewController_ = strip;
    }
  } else if (segue.identifier() == kShowCategorySegue) {
    auto page = std::dynamic_pointer_cast<AppInventoryViewController>(segue.destination());
    if (!page) return;
    // The type and the category must be set before loadViewIfNeeded() below, since loading builds
    // the title, the search bar and the observers from them.
    page->setListType(listType_);
    // The pointer form of any_cast gives null for another type instead of throwing. It matches the
    // exact type, so the sender has to be passed as this very shared pointer type.
    if (const auto* header = std::any_cast<std::shared_ptr<CategoryHeaderReuseableView>>(&sender)) {
      if (*header && (*header)->categoryName()) page->setShowOnlyAppsInCategoryNamed((*header)->categoryName());
    }
    page->loadViewIfNeeded();
  } else if (segue.identifier() == kAppDetailViewSegue) {
    auto detail = std::dynamic_pointer_cast<AppInventoryDetailViewController>(segue.destination());
    // Both performSegue() calls in this file pass the tile as this exact pointer type. A null tile
    // gets as far as here and ends the preparation.
    const auto* tile = std::any_cast<std::shared_ptr<AppInventoryCollectionViewCell>>(&sender);
    if (!detail || !tile || !*tile || !(*tile)->app()) return;
    const auto& version = (*tile)->app();
    // A public app is wrapped into an app of its own, while a catalogue version is looked up by
    // its app's uuid. If that lookup finds nothing, the detail page is given no app here.
    if (auto publicApp = std::dynamic_pointer_cast<PublicAppModel>(version)) {
      detail->setApp(App::forPublicApp(publicApp));
    } else if (auto list = sessionApplicationList(session_); list && version->appUuid()) {
      const auto& apps = list->apps().apps();
      if (auto app = apps.find(*version->appUuid()); app != apps.end()) detail->setApp(app->second);
    }
    detail->setBackButtonTitle(title().value_or(""));
    if (auto status = releaseStatusFromText(version->releaseStatus())) detail->setSelectedReleaseStatus(*status);
  }
}

// ---- The grid

int AppInventoryViewController::numberOfSections(CollectionView&) {
  // Section 0 is for the search header. Three categories therefore give 4 sections, and the flat
  // grid has 2, even when the list is empty.
  return isGroupedByCategory() ? static_cast<int>(categoryCount()) + 1 : 2;
}

int AppInventoryViewController::numberOfItemsInSection(CollectionView&, int section) {
  if (section == 0) return 0;
  // A category is a single wide cell, which shows the category's apps itself.
  if (isGroupedByCategory()) return 1;
  return section == 1 ? static_cast<int>(applications_.size()) : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> AppInventoryViewController::cellForItemAt(
    CollectionView& collectionView, IndexPath indexPath) {
  if (!isGroupedByCategory()) {
    return tile(collectionView, indexPath, std::static_pointer_cast<AppInventoryViewController>(shared_from_this()));
  }
  auto cell = collectionView.dequeueReusableCell(AppInventoryCategorySectionViewCell::kReuseIdentifier, indexPath);
  auto row = std::dynamic_pointer_cast<AppInventoryCategorySectionViewCell>(cell);
  // A cell of an unexpected class is replaced by a fresh row, so the code below has a row to fill.
  if (!row) row = AppInventoryCategorySectionViewCell::fromNib();
  // Section 1 is category 0. A section of 0 would wrap round to a huge index and fail the range
  // check below.
  const auto index = static_cast<std::size_t>(indexPath.section - 1);
  if (index < categoryCount()) {
    row->show(appsByCategory_->name(index), appsByCategory_->versionsAt(index),
              std::static_pointer_cast<AppInventoryViewController>(shared_from_this()), session_);
  }
  return row;
}

std::shared_ptr<platform::ui::CollectionReusableView> AppInventoryViewController::viewForSupplementaryElementOfKind(
    CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
  if (kind == CollectionView::elementKindSectionHeader && indexPath.section == 0) {
    auto view = collectionView.dequeueReusableSupplementaryView(kind, SearchBarHeaderReuseableView::kReuseIdentifier,
                                                                indexPath);
    if (auto header = std::dynamic_pointer_cast<SearchBarHeaderReuseableView>(view)) {
      // The header view is dequeued, so its search bar may be a different one each time and is
      // handed to the component again.
      search()->searchBarScrollable = header->searchBar;
      search()->updateSearchBar();
    }
    return view;
  }
  if (kind == CollectionView::elementKindSectionHeader && isGroupedByCategory()) {
    auto view =
        collectionView.dequeueReusableSupplementaryView(kind, CategoryHeaderReuseableView::kReuseIdentifier, indexPath);
    if (auto header = std::dynamic_pointer_cast<CategoryHeaderReuseableView>(view)) {
      header->setDelegate(std::static_pointer_cast<AppInventoryViewController>(shared_from_this()));
      const auto index = static_cast<std::size_t>(indexPath.section - 1);
      header->setCategoryName(index < categoryCount() ? std::optional(appsByCategory_->name(index)) : std::nullopt);
      // The first category needs no line above it, as there is no category before it.
      if (header->separator) header->separator->setHidden(indexPath.section == 1);
      const auto branding = session_ ? session_->brandingConfiguration() : nullptr;
      header->applyBranding(branding.get());
    }
    return view;
  }
  // The remaining headers still need a view; in the flat grid referenceSizeForHeaderInSection()
  // gives them no size.
  return collectionView.dequeueReusableSupplementaryView(kind, kDummyHeader, indexPath);
}

// A grouped cell is a whole category row, so selecting it would mean no particular app.
bool AppInventoryViewController::shouldSelectItemAt(CollectionView&, IndexPath) { return !isGroupedByCategory(); }

void AppInventoryViewController::didSelectItemAt(CollectionView& collectionView, IndexPath indexPath) {
  if (isGroupedByCategory()) return;
  auto tile = std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(collectionView.cellForItem(indexPath));
  // A public app needs its details before its page can open. The tile spins and stays selected
  // meanwhile, because publicApplicationDetailsLoaded() goes by the selection to open the page.
  if (auto publicApp = tile ? std::dynamic_pointer_cast<PublicAppModel>(tile->app()) : nullptr;
      publicApp && !publicApp->detailsLoaded()) {
    if (tile->appIconRefresher) tile->appIconRefresher->startAnimating();
    publicApp->loadDetails();
    return;
  }
  performSegue(kAppDetailViewSegue, tile);
}

// Takes the first rule whose minimum width is reached: 800 points give the first, 700 the second
// and 330 the third. Below 320, or without a collection view, the widest rule stands in.
const CellSizeClass& AppInventoryViewController::cellSizeClass() const {
  const double width = collectionView_ ? collectionView_->frame().width() : 0;
  for (const auto& rule : cellSizeClasses_) {
    if (rule.minWidthForApplying <= width) return rule;
  }
  return cellSizeClasses_.front();
}

// Divides the row evenly among as many tiles as fit at their minimum width. At 768 points the free
// width is 768 - 32 - 32 + 16 = 720, which holds 4 tiles of 160 with their gaps, and each becomes
// 720 / 4 - 16 = 164 wide.
Size AppInventoryViewController::cellSize() {
  if (!collectionView_) return {0, 0};
  const double width = collectionView_->frame().width();
  double tileWidth = 0;
  // The cache holds one tile width per exact page width. It is not renewed here if the size rules
  // change.
  if (auto cached = appCellWidthForCurrentWidthCache_.find(width); cached != appCellWidthForCurrentWidthCache_.end()) {
    tileWidth = cached->second;
  } else {
    const auto& rule = cellSizeClass();
    // One gap is added because a row of n tiles has n - 1 gaps; with it, each tile can be counted
    // together with a gap.
    const double free = width - rule.insetL - rule.insetR + rule.minInterimSpacing;
    // Below 224 points no whole tile fits a row: one tile takes the row.
    const double count = std::max(1.0, std::floor(free / (rule.minInterimSpacing + rule.minCellWidth)));
    tileWidth = std::min(rule.maxCellWidth, free / count - rule.minInterimSpacing);
    appCellWidthForCurrentWidthCache_[width] = tileWidth;
  }
  const bool regular = traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::regular;
  // A tile is never lower than it is wide, and its least height depends on the horizontal size
  // class, so the height is worked out outside the cache.
  return {tileWidth, std::max(tileWidth, regular ? defaultRegularHeightCellHeight_ : defaultCompactHeightCellHeight_)};
}

std::optional<Size> AppInventoryViewController::sizeForItemAt(CollectionView& collectionView,
                                                              platform::ui::CollectionViewLayout&,
                                                              IndexPath indexPath) {
  // Section 0 has no items, so its size does not matter to the grid.
  if (indexPath.section == 0) return Size{0, 0};
  if (isGroupedByCategory())
    return Size{collectionView.frame().width(), AppInventoryCategorySectionViewCell::rowHeight};
  return cellSize();
}

std::optional<double> AppInventoryViewController::minimumInteritemSpacingForSectionAt(
    CollectionView&, platform::ui::CollectionViewLayout&, int) {
  return cellSizeClass().minInterimSpacing;
}

std::optional<platform::ui::EdgeInsets> AppInventoryViewController::insetForSectionAt(
    CollectionView&, platform::ui::CollectionViewLayout&, int) {
  // Category rows reach from edge to edge, so they get no side insets; the flat grid takes the
  // same insets that cellSize() subtracted.
  if (isGroupedByCategory()) return platform::ui::EdgeInsets{2, 0, 2, 0};
  const bool regular = traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::regular;
  const double vertical = regular ? defaultRegularHeightVerticalInsets_ : defaultCompactHeightVerticalInsets_;
  const auto& rule = cellSizeClass();
  return platform::ui::EdgeInsets{vertical, rule.insetL, vertical, rule.insetR};
}

std::optional<Size> AppInventoryViewController::referenceSizeForHeaderInSection(CollectionView& collectionView,
                                                                                platform::ui::CollectionViewLayout&,
                                                                                int section) {
  const double width = collectionView.frame().width();
  // The search header takes up room only while the search scrolls with the list. In the other
  // modes the section stays, with a height of 0, so the numbering of the sections does not shift.
  if (section == 0) return Size{width, search()->mode() == SearchMode::scrollable ? kSearchHeaderHeight : 0};
  if (!isGroupedByCategory()) return Size{0, 0};
  return Size{
      width, section == 1 ? CategoryHeaderReuseableView::firstHeaderHeight : CategoryHeaderReuseableView::headerHeight};
}

}  // namespace brenvold
