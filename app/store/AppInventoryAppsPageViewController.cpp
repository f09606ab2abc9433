// SPDX-License-Identifier: Apache-2.0
#include "app/store/AppInventoryAppsPageViewController.h"

#include "app/store/AppInventoryContainerViewController.h"
#include "app/store/AppInventoryViewController.h"
#include "app/store/SearchComponent.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

namespace {

// Runs a horizontally swiped set of app list pages. The content type selects a table of storyboard
// identifiers and list types, buildPages turns it into page controllers, and the order of that
// vector then answers both swipes and jumps by list type. Finished swipes are reported to the
// container so that its tab follows the page. The container is held weakly and handed to the pages
// as their delegate while they are built, so it has to be set before that.
struct PageScene {
  const char* identifier;
  AppInventoryListType listType;
};

// The order of the rows is the swipe order, and the first row is the page shown after a build.
std::vector<PageScene> pageScenesOf(AppInventoryContentType type) {
  using L = AppInventoryListType;
  switch (type) {
    case AppInventoryContentType::allApps:
      return {{"AllAppsPage", L::all},
              {"ReleaseAppsPage", L::release},
              {"ReviewAppsPage", L::review},
              {"DevelopmentAppsPage", L::development}};
    case AppInventoryContentType::release:
      return {{"ReleaseAppsPage", L::release}};
    case AppInventoryContentType::updates:
      return {{"UpdatesAppsPage", L::updates}};
    case AppInventoryContentType::requestPublicApps:
      return {{"RequestPublicAppsPage", L::requestPublicApps}};
  }
  // Reached only for a value outside the enumerators; it yields no pages.
  return {};
}

}  // namespace

AppInventoryAppsPageViewController::AppInventoryAppsPageViewController()
    : platform::ui::PageViewController(TransitionStyle::scroll, NavigationOrientation::horizontal) {}

void AppInventoryAppsPageViewController::setContentType(AppInventoryContentType type) {
  // Compared before the assignment, so setting the same type again keeps the existing pages and
  // their state.
  const bool changed = type != contentType_;
  contentType_ = type;
  if (changed) buildPages();
}

void AppInventoryAppsPageViewController::viewDidLoad() {
  PageViewController::viewDidLoad();
  hideShadowImageInNavigationBar(*this);
  // shared_from_this needs the controller to be owned by a shared_ptr already, which is why this
  // wiring is done here and not in the constructor.
  auto self = std::static_pointer_cast<AppInventoryAppsPageViewController>(shared_from_this());
  setDataSource(std::static_pointer_cast<platform::ui::PageViewControllerDataSource>(self));
  setDelegate(std::static_pointer_cast<platform::ui::PageViewControllerDelegate>(self));
  // Builds afresh even if setContentType has already built pages, so page pointers taken before
  // the view loaded are no longer in pages_.
  buildPages();
}

void AppInventoryAppsPageViewController::buildPages() {
  pages_.clear();
  auto board = storyboard();
  auto owner = container_.lock();
  for (const auto& scene : pageScenesOf(contentType_)) {
    auto page =
        board
            ? std::dynamic_pointer_cast<AppInventoryViewController>(board->instantiateViewController(scene.identifier))
            : nullptr;
    // Without a storyboard, or when the scene is of another class, the page is left out and the
    // later ones move up one index.
    if (!page) continue;
    pages_.push_back(page);
    page->setListType(scene.listType);
    if (owner) page->setDelegate(std::static_pointer_cast<AppInventoryViewControllerDelegate>(owner));
  }
  // With no pages built, the call is skipped and the page view keeps whatever it was showing.
  if (!pages_.empty()) setViewControllers({pages_.front()}, NavigationDirection::forward, false);
}

// Compares by identity, so a controller from an earlier build gives no index even if its list type
// matches.
std::optional<std::size_t> AppInventoryAppsPageViewController::indexOf(const platform::ui::ViewController* page) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].get() == page) return i;
  }
  return std::nullopt;
}

std::shared_ptr<AppInventoryViewController> AppInventoryAppsPageViewController::currentPage() const {
  const auto shown = viewControllers();
  return shown.empty() ? nullptr : std::dynamic_pointer_cast<AppInventoryViewController>(shown.front());
}

std::optional<std::size_t> AppInventoryAppsPageViewController::currentPageIndex() const {
  auto page = currentPage();
  return page ? indexOf(page.get()) : std::nullopt;
}

// Counts the applications the shown page currently holds; 0 when no page is shown.
std::size_t AppInventoryAppsPageViewController::currentPageApplicationCount() const {
  auto page = currentPage();
  return page ? page->applications().size() : 0;
}

void AppInventoryAppsPageViewController::toggleSearchOnCurrentPage() {
  if (auto page = currentPage()) page->search()->toggleSearch(true);
}

void AppInventoryAppsPageViewController::applySelectedCategories(const CategoryList& categories) {
  for (const auto& page : pages_) {
    const auto& shown = page->selectedCategories();
    // Equal contents count as unchanged even when they sit in a different list object, which
    // spares the page a needless reload.
    if (shown.shared() == categories.shared() || shown.categories() == categories.categories()) continue;
    page->setSelectedCategories(categories);
    page->reloadApplications(page->filter(), true);
  }
}

void AppInventoryAppsPageViewController::reloadAllPages() {
  for (const auto& page : pages_) page->reloadApplications(page->filter(), true);
}

void AppInventoryAppsPageViewController::showPage(AppInventoryListType type) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->listType() != type) continue;
    const auto current = currentPageIndex();
    // From index 2 to index 0 slides in reverse, from 2 to 3 forward. When no current index is
    // known, or the page is already shown, the direction is forward.
    const auto direction = current && i < *current ? NavigationDirection::reverse : NavigationDirection::forward;
    setViewControllers({pages_[i]}, direction, true);
    return;
  }
}

std::shared_ptr<platform::ui::ViewController> AppInventoryAppsPageViewController::viewControllerBefore(
    platform::ui::PageViewController&, platform::ui::ViewController& viewController) {
  const auto index = indexOf(&viewController);
  // The index is unsigned, so it is checked against 0 before 1 is subtracted. Null at the first
  // page, or for an unknown controller, means there is nothing to swipe to.
  return index && *index > 0 ? pages_[*index - 1] : nullptr;
}

std::shared_ptr<platform::ui::ViewController> AppInventoryAppsPageViewController::viewControllerAfter(
    platform::ui::PageViewController&, platform::ui::ViewController& viewController) {
  const auto index = indexOf(&viewController);
  // With four pages, index 2 gives page 3, while index 3 fails the test 4 < 4 and gives null.
  return index && *index + 1 < pages_.size() ? pages_[*index + 1] : nullptr;
}

void AppInventoryAppsPageViewController::didFinishAnimating(
    platform::ui::PageViewController&, bool, const std::vector<std::shared_ptr<platform::ui::ViewController>>&,
    bool transitionCompleted) {
  // A swipe that was let go halfway leaves the old page in place, so the highlighted tab must stay
  // as it is.
  if (!transitionCompleted) return;
  auto page = currentPage();
  auto owner = container_.lock();
  if (page && owner) owner->highlightTab(page->listType());
}

}  // namespace brenvold
