// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ApplicationsModel.h"
#include "app/shell/tests/ProgramFixture.h"
#include "app/store/AppInventoryAppsPageViewController.h"
#include "app/store/AppInventoryContainerViewController.h"
#include "platform/ui/SearchBar.h"

#include <set>

namespace brenvold {
namespace {

using testing::printed;

// The shipped demo server: the reviewer may read the review and development versions.
class StoreProgramTest : public testing::ProgramFixture {
 protected:
  static constexpr const char* kSignIn =
      "tap Agree\n"
      "tap Next\n"
      "tap Login with School account\n"
      "tap Sign in as rick.reviewer\n";
};

// The app names of the tiles on a screen, each once, sorted.
std::set<std::string> tileNames(const std::string& screen) {
  std::set<std::string> names;
  const std::string marker = "Label #appName \"";
  for (auto at = screen.find(marker); at != std::string::npos; at = screen.find(marker, at + 1)) {
    const auto start = at + marker.size();
    names.insert(screen.substr(start, screen.find('"', start) - start));
  }
  return names;
}

std::set<std::string> namesOf(const std::vector<std::shared_ptr<AppVersionModel>>& versions) {
  std::set<std::string> names;
  for (const auto& version : versions) names.insert(version->name().value_or(""));
  return names;
}

// The list page on screen: the store container's current page, found in the key window.
std::shared_ptr<AppInventoryViewController> pageOnScreen(const std::shared_ptr<platform::ui::ViewController>& from) {
  if (!from) return nullptr;
  if (auto container = std::dynamic_pointer_cast<AppInventoryContainerViewController>(from)) {
    auto pages = container->appsPageViewController();
    return pages ? pages->currentPage() : nullptr;
  }
  for (const auto& child : from->childViewControllers()) {
    if (auto page = pageOnScreen(child)) return page;
  }
  return nullptr;
}

std::shared_ptr<AppInventoryViewController> pageOnScreen() {
  auto window = platform::ui::Application::shared().keyWindow();
  return window ? pageOnScreen(window->rootViewController()) : nullptr;
}

// The first search bar in a view tree.
std::shared_ptr<platform::ui::SearchBar> searchBarIn(const std::shared_ptr<platform::ui::View>& view) {
  if (auto bar = std::dynamic_pointer_cast<platform::ui::SearchBar>(view)) return bar;
  for (const auto& subview : view->subviews()) {
    if (auto bar = searchBarIn(subview)) return bar;
  }
  return nullptr;
}

TEST_F(StoreProgramTest, AppsShowsTheCatalogueTheReviewTabItsReviewListAndUpdatesItsUpdates) {
  start();
  ASSERT_EQ(send(std::string(kSignIn) + "menu\nselect 1.2\nmenu\nselect 1.1\n"), 0) << out.str();
  auto allPage = pageOnScreen();
  ASSERT_TRUE(allPage);
  EXPECT_EQ(allPage->listType(), AppInventoryListType::all);
  const auto allApps = namesOf(allPage->applications());
  ASSERT_EQ(send("tap REVIEW\n"), 0) << out.str();
  const auto list = coordinator()->models().applicationList();
  ASSERT_TRUE(list);

  // "Apps": four tabs over the whole catalogue, one row per category.
  const std::string apps = screenAfter("select 1.1");
  for (const char* part :
       {"NavigationBar [\"Menu\"] \"Apps\" [\"Categories\"] [\"Search\"]", "Button #tabButton \"ALL\"",
        "Button #tabButton \"REVIEW\"", "Button #tabButton \"DEVELOP\"", "Label #categoryName \"School\""}) {
    EXPECT_TRUE(printed(apps, part)) << part << " missing in\n" << apps;
  }
  // The rows in view show catalogue apps; the page holds the whole catalogue.
  const auto catalogue = namesOf(list->apps().allAppsSorted());
  EXPECT_FALSE(tileNames(apps).empty());
  for (const auto& name : tileNames(apps)) EXPECT_TRUE(catalogue.count(name)) << name;
  EXPECT_EQ(allApps, catalogue);

  // The review tab: the step strip and the versions of the default step (the workflow is active).
  const std::string review = screenAfter("tap REVIEW");
  EXPECT_TRUE(printed(review, "Label #reviewStep \"Content check\"")) << review;
  const auto reviewVersions =
      reviewAppVersions(*coordinator()->user()->catalogSession(), ReviewStep::assignedToMe().get());
  EXPECT_FALSE(reviewVersions.empty());
  EXPECT_EQ(tileNames(review), namesOf(reviewVersions)) << review;

  // "Updates": no tabs, the catalogue's update list (none for this user) and a disabled "Update all".
  const std::string updates = screenAfter("select 1.2");
  EXPECT_TRUE(printed(updates, "[\"Update all\" disabled]")) << updates;
  EXPECT_FALSE(printed(updates, "#tabButton")) << updates;
  EXPECT_EQ(tileNames(updates), namesOf(list->updateApplications())) << updates;
  EXPECT_TRUE(printed(updates, "Label \"No apps\"")) << updates;
}

TEST_F(StoreProgramTest, AReviewStepEmptiedByAReloadStaysSelectedAndShowsItsEmptyState) {
  start();
  // The review tab, narrowed to the workflow's first step, which holds one version.
  ASSERT_EQ(send(std::string(kSignIn) + "menu\nselect 1.1\ntap REVIEW\nselect 3\n"), 0) << out.str();
  auto page = pageOnScreen();
  ASSERT_TRUE(page && page->selectedReviewStep());
  ASSERT_EQ(page->selectedReviewStep()->title(), "Content check");
  ASSERT_FALSE(tileNames(screenAfter("select 3")).empty()) << out.str();

  // Meanwhile the version moves on to the next step; the reviewer pulls to refresh.
  server->inspect([](demo::DemoData& data) {
    data["legacyCatalog"]["versions"]["0f000000-0000-4000-8000-000000000012"]["workflowStep"] =
        "14000000-0000-4000-8000-000000000002";
  });
  ASSERT_EQ(send("scroll up\n"), 0) << out.str();
  const std::string reloaded = screenAfter("scroll up");
  EXPECT_EQ(page->selectedReviewStep()->title(), "Content check");
  EXPECT_TRUE(tileNames(reloaded).empty()) << reloaded;
  EXPECT_TRUE(printed(reloaded, "Label \"No apps\"")) << reloaded;
}

TEST_F(StoreProgramTest, TheRequestPagesPullToRefreshEndsWithTheLoad) {
  start();
  ASSERT_EQ(send(std::string(kSignIn) + "menu\nselect 1.3\nscroll up\n"), 0) << out.str();
  EXPECT_EQ(log.requests({"/brenvold/api/v1/apps?"}).size() + log.count("GET /brenvold/api/v1/apps"), 2u)
      << "the pull reloads the catalogue";
  const std::string pulled = screenAfter("scroll up");
  EXPECT_FALSE(printed(pulled, "RefreshControl refreshing")) << pulled;

  // A failed load ends it too.
  server->addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/apps"));
  ASSERT_EQ(send("scroll up\n"), 0) << out.str();
  const std::string failed = screenAfter("scroll up", 2);
  EXPECT_FALSE(printed(failed, "RefreshControl refreshing")) << failed;
}

TEST_F(StoreProgramTest, TheScrollingSearchHeaderSnapsInOrOutWhenADragEnds) {
  start();
  ASSERT_EQ(send(std::string(kSignIn) + "menu\nselect 1.1\ntype search i\n"), 0) << out.str();
  auto page = pageOnScreen();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->search()->mode(), SearchMode::scrollable);
  auto grid = page->collectionView();
  const double header = AppInventoryViewController::kSearchHeaderHeight;
  struct Case {
    double from, to, rests;
  };
  // Up by less than a fifth of the header stays shown; up by more hides it; down by less than
  // four fifths of the header hides it again, by more shows it.
  for (const auto& c : {Case{0, 0.1 * header, 0}, Case{0, 0.3 * header, header}, Case{header, 0.9 * header, header},
                        Case{header, 0.3 * header, 0}}) {
    grid->setContentOffset({0, c.from});
    ASSERT_TRUE(grid->drag({0, c.to}, {0, 0}));
    ASSERT_EQ(send("screen\n"), 0);
    EXPECT_EQ(grid->contentOffset().y, c.rests) << c.from << " -> " << c.to;
  }

  // Without a search text a drag ends where it ends.
  ASSERT_EQ(send("type search \n"), 0) << out.str();
  grid->setContentOffset({0, 0});
  ASSERT_TRUE(grid->drag({0, 0.3 * header}, {0, 0}));
  ASSERT_EQ(send("screen\n"), 0);
  EXPECT_EQ(grid->contentOffset().y, 0.3 * header);
}

TEST_F(StoreProgramTest, ClearingTheRequestSearchDropsTheRunningSearch) {
  start();
  ASSERT_EQ(send(std::string(kSignIn) + "menu\nselect 1.3\n"), 0) << out.str();
  auto page = pageOnScreen();
  ASSERT_TRUE(page);
  auto bar = searchBarIn(page->view());
  ASSERT_TRUE(bar);
  // The user types a term and clears the field before the store answers.
  ASSERT_TRUE(bar->enterText("atlas"));
  ASSERT_TRUE(bar->enterText(""));
  ASSERT_EQ(send("screen\n"), 0) << out.str();
  const std::string cleared = screenAfter("screen", 2);
  EXPECT_TRUE(tileNames(cleared).empty()) << cleared;
  EXPECT_TRUE(page->applications().empty());
  EXPECT_TRUE(coordinator()->models().requestedPublicApps().empty());

  // A search that is not cleared still shows its hits.
  ASSERT_EQ(send("type Search atlas\n"), 0) << out.str();
  EXPECT_EQ(tileNames(screenAfter("type Search atlas")), std::set<std::string>{"Atlas of Birds"});
}

TEST_F(StoreProgramTest, TheRequestSearchInTheTabletsNavigationBarTakesTyping) {
  start({"--device", "tablet"});
  // On the tablet the reviewer's menu opens with the teacher's section: the request page by its title.
  ASSERT_EQ(send(std::string(kSignIn) + "menu\ntap Request\n"), 0) << out.str();
  ASSERT_EQ(send("type Search atlas\n"), 0) << out.str();
  const std::string found = screenAfter("type Search atlas");
  EXPECT_TRUE(printed(found, "[SearchBar \"atlas\"")) << found;
  EXPECT_EQ(tileNames(found), std::set<std::string>{"Atlas of Birds"}) << found;
}

TEST_F(StoreProgramTest, TheReviewFormShowsTheAppsIconAndTheRequestFormTheAppsRow) {
  start();
  // Library 1.3, in review: the approval form shows its icon going to production.
  ASSERT_EQ(send(std::string(kSignIn) +
                 "menu\nselect 1.1\ntap REVIEW\ntap Categories\ntap Group apps by category\nback\nselect 1.1\n"
                 "select 2.3\ntap Approve\n"),
            0)
      << out.str();
  const std::string review = screenAfter("tap Approve");
  EXPECT_TRUE(printed(review, "ImageView \"AppIconShadow.png\"\n  Button image=16x16 disabled\nLabel \"Review\"\n"))
      << review;
  EXPECT_TRUE(printed(review, "  Button image=\"ic_move_store.png\" disabled\nLabel \"Production\"\n")) << review;

  // A public store app's request form is headed by the app's row: name and price.
  ASSERT_EQ(send("tap Cancel #1\nmenu\nselect 1.3\ntype Search atlas\ntap Request\n"), 0) << out.str();
  const std::string request = screenAfter("tap Request");
  EXPECT_TRUE(
      printed(request, "NavigationBar [\"Cancel\"] \"Request\" [\"Send\"]\nCell #cell \"Atlas of Birds\" \"Free\"\n"))
      << request;
}

}  // namespace
}  // namespace brenvold
