// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ApplicationsModel.h"
#include "app/shell/tests/ProgramFixture.h"
#include "app/store/AppInventoryAppsPageViewController.h"
#include "app/store/AppInventoryContainerViewController.h"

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

TEST_F(StoreProgramTest, AppsShowsTheCatalogueTheReviewTabItsReviewListAndUpdatesItsUpdates) {
  start();
  ASSERT_EQ(send(std::string(kSignIn) + "menu\nselect 1.2\nmenu\nselect 1.1\n"), 0) << out.str();
  auto allPage = pageOnScreen();
  ASSERT_TRUE(allPage);
  EXPECT_EQ(allPage->listType(), AppInventoryListType::all);
  const auto allApps = namesOf(allPage->applications());
  ASSERT_EQ(send("tap REVIEW\n"), 0) << out.str();
  const auto list = coordinator()->applicationList();
  ASSERT_TRUE(list);

  // "Apps": four tabs over the whole catalogue, one row per category.
  const std::string apps = screenAfter("select 1.1");
  for (const char* part : {"NavigationBar [\"Menu\"] \"Apps\" [\"Categories\"] [\"Search\"]", "Button #tabButton \"ALL\"",
                           "Button #tabButton \"REVIEW\"", "Button #tabButton \"DEVELOP\"",
                           "Label #categoryName \"School\""}) {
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
  const auto reviewVersions = reviewAppVersions(ReviewStep::assignedToMe().get());
  EXPECT_FALSE(reviewVersions.empty());
  EXPECT_EQ(tileNames(review), namesOf(reviewVersions)) << review;

  // "Updates": no tabs, the catalogue's update list (none for this user) and a disabled "Update all".
  const std::string updates = screenAfter("select 1.2");
  EXPECT_TRUE(printed(updates, "[\"Update all\" disabled]")) << updates;
  EXPECT_FALSE(printed(updates, "#tabButton")) << updates;
  EXPECT_EQ(tileNames(updates), namesOf(list->updateApplications())) << updates;
  EXPECT_TRUE(printed(updates, "Label \"No apps\"")) << updates;
}

}  // namespace
}  // namespace brenvold
