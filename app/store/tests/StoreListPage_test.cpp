// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/components/BVTabBarButton.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CategoryModel.h"
#include "app/session/DataManager.h"
#include "app/session/ModernDataManager.h"
#include "app/session/PublicAppModel.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/store/AppInventoryAppsPageViewController.h"
#include "app/store/AppInventoryCategorySectionViewCell.h"
#include "app/store/AppInventoryContainerViewController.h"
#include "app/store/AppInventoryViewController.h"
#include "app/store/StoreScenes.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/testing/HeapPeak.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Json = nlohmann::json;

// Maps is in "Tools" and "Travel", Notes in lower-case "tools", Chat in no category; Notes' developer
// and Chat's keywords are searchable.
const char* kCatalogue = R"({"results":[
  {"uuid":"maps","type":"NATIVE","categories":[{"name":"Tools"},{"name":"Travel"}],"versions":[
    {"uuid":"m1","releaseStatus":"RELEASE","name":"Maps","versionName":"1"}]},
  {"uuid":"notes","type":"NATIVE","categories":[{"name":"tools"}],"versions":[
    {"uuid":"n1","releaseStatus":"RELEASE","name":"Notes","developerName":"Quill Works"}]},
  {"uuid":"chat","type":"WEBCLIP","versions":[
    {"uuid":"c1","releaseStatus":"RELEASE","name":"Chat","keywords":"talk messenger"}]}]})";

// A public store hit as a search makes it.
struct Hit : PublicAppModel {
  Hit() { setReleaseStatus("REVIEW"); }
};

// One slot of memory for a hit, used again once its hit is gone: a hit made after the last one
// went lives at the same address (as in a reused heap block).
struct Slot {
  // Raw storage, sized and aligned for a Hit, that make() constructs into. No Hit exists here
  // until then.
  alignas(Hit) unsigned char bytes[sizeof(Hit)];
  // True while a hit lives in the bytes. Tests also read it to learn whether the last holder has
  // let go.
  bool taken = false;

  // Returns null while the slot is in use. The deleter runs the destructor and marks the slot free
  // but releases no memory, and it refers back to the slot, so the slot must outlive every pointer
  // made from it.
  std::shared_ptr<Hit> make() {
    if (taken) return nullptr;
    taken = true;
    return std::shared_ptr<Hit>(new (bytes) Hit(), [this](Hit* hit) {
      hit->~Hit();
      taken = false;
    });
  }
};

// Reduces versions to their names for comparison, with "-" for one that has no name.
std::vector<std::string> names(const std::vector<std::shared_ptr<AppVersionModel>>& versions) {
  std::vector<std::string> out;
  out.reserve(versions.size());
  for (const auto& version : versions) out.push_back(version->name().value_or("-"));
  return out;
}

class StoreListPageTest : public platform::ui::testing::UiTest {
 protected:
  // Swaps the shared keychain and settings for private ones and keeps the old ones for the
  // destructor. The scenes read the session through a function, so a session assigned later would
  // be used too.
  StoreListPageTest() {
    previousKeychain_ = platform::security::Keychain::setShared(keychain_);
    previousSettings_ =
        AppSettings::setInstanceForTesting(std::make_shared<AppSettings>(defaults, platform::Bundle::main()));
    session = catalogtest::makeFakeSession();
    session->list = ApplicationListModel::initWithJson(Json::parse(kCatalogue), session);
    registerStoreScenes({.session = [this] { return session; }, .settings = &AppSettings::instance});
  }
  // Runs pending work while the test's settings and keychain are still installed, and restores the
  // shared ones after that.
  ~StoreListPageTest() override {
    platform::RunLoop::main().runUntilIdle();
    AppSettings::setInstanceForTesting(previousSettings_);
    platform::security::Keychain::setShared(previousKeychain_);
    ImageLoader::resetForTesting();
  }

  // A release page of the given width, shown in a window.
  std::shared_ptr<AppInventoryViewController> page(double width = 375,
                                                   AppInventoryListType type = AppInventoryListType::release) {
    auto page = std::make_shared<AppInventoryViewController>(session);
    page->setListType(type);
    // Fixes the width before the page is shown, since the tile size depends on it.
    page->view()->setFrame(platform::ui::Rect(0, 0, width, 600));
    // The window is kept by the fixture, so the page stays on screen even if the test drops its
    // own pointer.
    windows_.push_back(show(std::make_shared<platform::ui::NavigationController>(page)));
    return page;
  }

  // The store as the menu opens it with a list code.
  std::shared_ptr<AppInventoryContainerViewController> store(CountListType code) {
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        platform::ui::Storyboard::storyboardWithName("AppInventory")->instantiateInitialViewController());
    auto container = std::dynamic_pointer_cast<AppInventoryContainerViewController>(navigation->topViewController());
    // Set before the navigation controller is shown, because the code decides which pages the
    // container offers.
    container->setCountListType(code);
    windows_.push_back(show(navigation));
    container->view()->layoutIfNeeded();
    return container;
  }

  // Backs the settings of this test, so a grouping switch set here is what the pages read.
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  // Tests change its list, workflow and flags directly and then notify or reload the page, as a
  // server answer would.
  std::shared_ptr<catalogtest::FakeCatalogSession> session;

 private:
  std::shared_ptr<AppSettings> previousSettings_;
  std::shared_ptr<platform::security::InMemoryKeychain> keychain_ =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
  std::vector<std::shared_ptr<platform::ui::Window>> windows_;
};

TEST_F(StoreListPageTest, TileSizeFollowsTheRuleOfTheGridWidth) {
  // Below 224 points no whole tile fits the rule in force; one tile then takes the row (200 → 136).
  struct Case {
    double width, tileWidth, tileHeight;
  };
  // At 375 points the figure agrees with two tiles, a gap of 16 and edges of 16: (375 − 48) / 2 =
  // 163.5. At 768 it agrees with four tiles, three gaps of 16 and edges of 32: (768 − 64 − 48) / 4
  // = 164. At 300 a single tile of 300 − 64 = 236 is left, and it is square.
  for (const auto& [width, tileWidth, tileHeight] : std::vector<Case>{{320, 148, 190},
                                                                      {360, 156, 190},
                                                                      {375, 163.5, 190},
                                                                      {414, 183, 190},
                                                                      {768, 164, 190},
                                                                      {1024, 179.2, 190},
                                                                      {300, 236, 236},
                                                                      {200, 136, 190}}) {
    auto grid = page(width)->collectionView();
    // The grid's own width is what counts for the tile, so it is set to the exact value whatever
    // the window did to it.
    grid->setFrame(platform::ui::Rect(0, 0, width, 600));
    auto owner = std::dynamic_pointer_cast<AppInventoryViewController>(grid->dataSource());
    const auto size = owner->cellSize();
    // Compared with a tolerance because a width such as 179.2 has no exact binary form.
    EXPECT_NEAR(size.width, tileWidth, 1e-9) << width;
    EXPECT_EQ(size.height, tileHeight) << width;
  }
}

TEST_F(StoreListPageTest, GroupsByCategoryInCodePointOrderWithAnAppInEveryCategoryItHas) {
  // Set before the page is made, so its first load is already grouped.
  defaults->setBool(true, "groupAppsByCategory");
  auto shown = page();
  EXPECT_TRUE(shown->isGroupedByCategory());
  // Upper-case letters come before lower-case ones by code point, so "tools" sorts last and stays
  // a category apart from "Tools". The group for apps without a category is sorted by its name
  // like the rest.
  EXPECT_THAT(shown->categoryNamesSorted(), ElementsAre("Tools", "Travel", "Without category", "tools"));
  EXPECT_THAT(names(shown->appsInCategory("Tools")), ElementsAre("Maps"));
  EXPECT_THAT(names(shown->appsInCategory("Travel")), ElementsAre("Maps"));
  EXPECT_THAT(names(shown->appsInCategory("Without category")), ElementsAre("Chat"));
  auto& grid = *shown->collectionView();
  // Section 0 holds the search header and each of the four categories has one section after it.
  EXPECT_EQ(grid.numberOfSections(), 5);
  // The first category row has a lower header than the next one, 39 against 51 points.
  EXPECT_EQ(shown->referenceSizeForHeaderInSection(grid, *grid.collectionViewLayout(), 1)->height, 39);
  EXPECT_EQ(shown->referenceSizeForHeaderInSection(grid, *grid.collectionViewLayout(), 2)->height, 51);
  // A category row is a container for tiles, so the row itself cannot be selected.
  EXPECT_FALSE(shown->shouldSelectItemAt(grid, {1, 0}));

  // Without the server's categories the grid is flat.
  session->categoriesUsed = false;
  // The stored switch is still on; the session's answer alone makes the page flat. Two sections
  // remain, the search header and one with the three apps.
  shown->reloadApplications(std::nullopt, true);
  EXPECT_FALSE(shown->isGroupedByCategory());
  EXPECT_EQ(grid.numberOfSections(), 2);
  EXPECT_EQ(grid.numberOfItems(1), 3);
}

TEST_F(StoreListPageTest, SearchFiltersByNameDeveloperOrKeywordsAndTheSameTextDoesNothing) {
  defaults->setBool(false, "groupAppsByCategory");
  auto shown = page();
  struct Case {
    const char* text;
    std::vector<std::string> found;
  };
  // "MAP" finds Maps regardless of case, "quill" matches the developer of Notes, "messenger" a
  // keyword of Chat, and "zzz" nothing, which brings up the empty label.
  for (const auto& [text, found] :
       std::vector<Case>{{"MAP", {"Maps"}}, {"quill", {"Notes"}}, {"messenger", {"Chat"}}, {"zzz", {}}}) {
    shown->searchTextChanged(std::string(text));
    EXPECT_EQ(names(shown->applications()), found) << text;
    EXPECT_EQ(shown->filter(), std::optional<std::string>(text));
  }
  // The last text of the loop is sent once more. An unchanged number of grid updates shows that no
  // reload was started.
  const auto updates = shown->collectionView()->updates().size();
  shown->searchTextChanged(std::string("zzz"));
  EXPECT_EQ(shown->collectionView()->updates().size(), updates);
  EXPECT_FALSE(shown->emptyViewTitleLabel()->isHidden());

  // A missing text removes the filter, and the three apps return in order of name.
  shown->searchTextChanged(std::nullopt);
  EXPECT_THAT(names(shown->applications()), ElementsAre("Chat", "Maps", "Notes"));
  EXPECT_EQ(shown->filter(), std::nullopt);
  EXPECT_TRUE(shown->emptyViewTitleLabel()->isHidden());
}

TEST_F(StoreListPageTest, ReloadKeepsTheSearchHeaderSectionAndBatchesTheChange) {
  defaults->setBool(true, "groupAppsByCategory");
  auto shown = page();
  auto& grid = *shown->collectionView();
  ASSERT_EQ(grid.numberOfSections(), 5);
  const auto before = grid.updates().size();
  // The sections go from 5 to 3: the search header, Tools and Travel.
  shown->searchTextChanged(std::string("Maps"));  // two categories left: Tools and Travel
  EXPECT_EQ(grid.numberOfSections(), 3);
  const auto& updates = grid.updates();
  ASSERT_GT(updates.size(), before);
  // Looks at the batches made by the search alone. Section 0 carries the search header, so a
  // change there would disturb the bar in which the user is typing.
  for (auto at = before; at < updates.size(); ++at) {
    for (int section : updates[at].sections) EXPECT_NE(section, 0) << at;
  }
}

TEST_F(StoreListPageTest, UpdatesAndRequestEntriesShowOnePageWithoutTabs) {
  struct Case {
    CountListType code;
    const char* title;
    AppInventoryListType page;
    bool categoriesItem;
  };
  session->categoriesUsed = true;
  // The code picks the page's list type. The categories item is missing for requests, and the
  // update-all item appears for updates alone.
  for (const auto& [code, title, type, categoriesItem] :
       std::vector<Case>{{CountListTypes::updates, "Updates", AppInventoryListType::updates, true},
                         {CountListTypes::publicAppRequests, "Request", AppInventoryListType::requestPublicApps, false},
                         {CountListTypes::allApps, "Apps", AppInventoryListType::release, true}}) {
    auto container = store(code);
    auto pages = container->appsPageViewController();
    ASSERT_TRUE(pages) << title;
    ASSERT_EQ(pages->pages().size(), 1u) << title;  // no review or development right: release only
    EXPECT_EQ(pages->currentPage()->listType(), type) << title;
    EXPECT_TRUE(container->allButton()->isHidden()) << title;
    EXPECT_TRUE(container->reviewButton()->isHidden()) << title;
    // Called by hand so that the container sets up its bar items for this page before they are
    // read.
    container->pageDidAppear(*pages->currentPage());
    const auto& right = container->navigationItem()->rightBarButtonItems();
    const bool hasCategories = std::find(right.begin(), right.end(), container->categoriesItem()) != right.end();
    EXPECT_EQ(hasCategories, categoriesItem) << title;
    const bool updateAllShown = std::find(right.begin(), right.end(), container->updateAllItem()) != right.end();
    EXPECT_EQ(updateAllShown, type == AppInventoryListType::updates) << title;
    EXPECT_FALSE(container->updateAllItem()->isEnabled()) << title;  // no updates in the catalogue
    // Where the update-all item is shown the container has no title; for the other codes the title
    // is the one in the table.
    EXPECT_EQ(container->title().value_or(""), updateAllShown ? "" : title) << title;
  }
}

TEST_F(StoreListPageTest, CategorySelectionAndGroupingReachEveryPage) {
  session->list = ApplicationListModel::initWithJson(Json::parse(kCatalogue), session);
  defaults->setBool(false, "groupAppsByCategory");
  auto container = store(CountListTypes::allApps);
  auto release = container->appsPageViewController()->currentPage();
  ASSERT_TRUE(release);
  EXPECT_THAT(names(release->applications()), ElementsAre("Chat", "Maps", "Notes"));
  // The group for apps without a category is offered on its own and must not turn up a second time
  // among categories().
  ASSERT_TRUE(container->withoutCategory());
  EXPECT_EQ(container->withoutCategory()->name(), "Without category");
  for (const auto& category : container->categories()) EXPECT_NE(category->name(), "Without category");

  // Only "tools": the category filter keeps Notes alone.
  CategorySelection selection;
  // The selection holds an entry for each category, the one without category included, so leaving
  // one out is written as false.
  for (const auto& category : container->allCategories()) selection[category] = category->name() == "tools";
  container->setCategorySelection(selection);
  EXPECT_THAT(names(release->applications()), ElementsAre("Notes"));
  for (auto& [category, on] : selection) on = false;
  // A selection with everything off shows no apps; it is not taken as the absence of a filter.
  container->setCategorySelection(selection);
  EXPECT_THAT(release->applications(), IsEmpty());

  // A catalogue load selects every category again; the grouping switch is stored and regroups.
  container->applicationListLoaded();
  EXPECT_EQ(release->applications().size(), 3u);
  container->setGroupAppsByCategory(true);
  EXPECT_TRUE(defaults->boolForKey("groupAppsByCategory"));
  EXPECT_TRUE(release->isGroupedByCategory());
  EXPECT_EQ(release->collectionView()->numberOfSections(), 5);

  // Grouped, Travel alone: Maps (in Tools and Travel) makes the Travel row only.
  for (auto& [category, on] : selection) on = category->name() == "Travel";
  container->setCategorySelection(selection);
  EXPECT_THAT(release->categoryNamesSorted(), ElementsAre("Travel"));
  EXPECT_THAT(names(release->appsInCategory("Travel")), ElementsAre("Maps"));
  // Maps does belong to Tools, but a deselected category gets no row and no apps.
  EXPECT_THAT(release->appsInCategory("Tools"), IsEmpty());
}

TEST_F(StoreListPageTest, ACatalogueLoadKeepsTheChosenReviewStepWhileItExists) {
  // Builds a workflow from pairs of uuid and title, in the given order.
  const auto workflow = [](bool active, const std::vector<std::pair<std::string, std::string>>& steps) {
    std::vector<ReviewWorkflowModel::Step> models;
    models.reserve(steps.size());
    for (const auto& [uuid, title] : steps) {
      models.push_back(std::make_shared<ReviewWorkflowStepModel>(
          ReviewWorkflowStepModel::initWithJson({{"uuid", uuid}, {"name", title}})));
    }
    return std::make_shared<ReviewWorkflowModel>(active, models);
  };
  // "Check" holds Maps; "Sign-off" holds nothing.
  const char* catalogue = R"({"results":[{"uuid":"maps","type":"NATIVE","versions":[
      {"uuid":"m2","releaseStatus":"REVIEW","name":"Maps","workflowStep":{"uuid":"s1","name":"Check"}}]}]})";
  struct Case {
    const char* what;
    std::shared_ptr<ReviewWorkflowModel> after;
    std::shared_ptr<const ReviewStep> selected;
  };
  const auto check = std::make_shared<const ReviewStep>("s1", "Check");
  const auto signOff = std::make_shared<const ReviewStep>("s2", "Sign-off");
  // A step that still exists is kept even though its position changed and it is empty. A step that
  // is gone falls back to the one assigned to the user, and a workflow switched off falls back to
  // the one for all.
  for (const auto& [what, after, selected] :
       std::vector<Case>{{"emptied step", workflow(true, {{"s2", "Sign-off"}, {"s1", "Check"}}), check},
                         {"step gone", workflow(true, {{"s2", "Sign-off"}}), ReviewStep::assignedToMe()},
                         {"workflow off", workflow(false, {}), ReviewStep::all()}}) {
    SCOPED_TRACE(what);
    session->workflow = workflow(true, {{"s1", "Check"}, {"s2", "Sign-off"}});
    session->list = ApplicationListModel::initWithJson(Json::parse(catalogue), session);
    // A fresh page for each case, so the step chosen in one does not carry over into the next.
    auto shown = page(375, AppInventoryListType::review);
    shown->reviewStepSelected(check);
    ASSERT_THAT(names(shown->applications()), ElementsAre("Maps"));

    // The next load: Maps has left the step (it went to production).
    session->workflow = after;
    session->list = ApplicationListModel::initWithJson(Json::parse(R"({"results":[]})"), session);
    // The new workflow and list are already in the session, because the page reads them when it
    // hears this.
    platform::NotificationCenter::defaultCenter().post(ApplicationListModel::kApplicationListLoadedNotification);
    ASSERT_TRUE(shown->selectedReviewStep());
    // Compared by key, since the page may hold another object for the same step.
    EXPECT_EQ(shown->selectedReviewStep()->key(), selected->key());
    EXPECT_THAT(shown->applications(), IsEmpty());
    EXPECT_FALSE(shown->emptyViewTitleLabel()->isHidden());
  }
}

TEST_F(StoreListPageTest, AGroupedGridShowsAnInstallInTheCategoryRowAndItsEndInEveryRow) {
  defaults->setBool(true, "groupAppsByCategory");
  auto shown = page();
  auto& grid = *shown->collectionView();
  grid.setFrame(platform::ui::Rect(0, 0, 375, 1200));  // every row visible
  ASSERT_EQ(shown->categoryNamesSorted().back(), "tools");
  // "tools" sorts last, so its row is the last section: 5 − 1 = 4.
  const int notesRow = grid.numberOfSections() - 1;  // not the first row
  const auto notes = shown->appsInCategory("tools").at(0);
  // Lays out the grid and then the row's inner grid, and looks the tile up afresh each time, since
  // a reload may have put another cell there. Null if the row or its tile is not on screen.
  const auto tile = [&] {
    grid.layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<AppInventoryCategorySectionViewCell>(grid.cellForItem({notesRow, 0}));
    if (!row) return std::shared_ptr<AppInventoryCollectionViewCell>();
    row->collectionView->layoutIfNeeded();
    return std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(row->collectionView->cellForItem({0, 0}));
  };
  ASSERT_TRUE(tile());
  ASSERT_FALSE(tile()->installActivityIndicator->isAnimating());

  // The page runs the install; the version is marked and its change told: its row's tile spins.
  shown->performAction(ActionType::install, notes);
  session->markInstallingApp(notes, true);
  notes->postActionTypeChanged();
  EXPECT_TRUE(tile()->installActivityIndicator->isAnimating());
  EXPECT_TRUE(tile()->actionButton->isHidden());

  // The server confirms: the device's installed apps, loaded again, end the spinner in that row.
  session->markInstallingApp(notes, false);
  session->installationStatus = 0;
  // The session now detects this very version on the device. This must be set before
  // validateActionType(), which works the version's action out anew, and before the notification
  // that makes the rows show it.
  session->detections[*notes->uuid()] =
      InstalledVersionDetection{true, InstalledVersionDetection::kByVersionUuid, std::nullopt, notes->uuid()};
  notes->validateActionType();
  platform::NotificationCenter::defaultCenter().post(ModernDataManager::kInstalledAppsLoadedNotification);
  EXPECT_FALSE(tile()->installActivityIndicator->isAnimating());
  EXPECT_FALSE(tile()->actionButton->isHidden());
  // The title is read for the disabled state, which is where "Installed" is set.
  EXPECT_EQ(tile()->actionButton->titleForState(platform::ui::ControlState::disabled), "Installed");
}

TEST_F(StoreListPageTest, AReloadEndsThePagesInstallSpinnersAndARowSpinsOnItsOwnDeadlines) {
  // The version's change told as it is, its actions kept (still Install).
  const auto told = [](const std::shared_ptr<AppVersionModel>& version) {
    platform::NotificationCenter::defaultCenter().post(AppVersionModel::kActionTypeChangedNotification, version.get());
  };
  // Flat: an install reported and then no longer, its main action still Install, spins on its
  // deadline until the list reloads.
  defaults->setBool(false, "groupAppsByCategory");
  auto flat = page();
  auto& grid = *flat->collectionView();
  grid.setFrame(platform::ui::Rect(0, 0, 375, 1200));
  // The first app in list order, which is Chat in this catalogue (Chat, Maps, Notes). It matches
  // the tile at item 0 of section 1, as the assertion below confirms.
  const auto maps = flat->applications().at(0);
  const auto flatTile = [&] {
    grid.layoutIfNeeded();
    return std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(grid.cellForItem({1, 0}));
  };
  ASSERT_TRUE(flatTile());
  ASSERT_EQ(flatTile()->app(), maps);
  ActionTypes install;
  install.set(ActionType::install, "Install");
  // Fixes the main action at Install, so the spinner cannot end because the action became another
  // one.
  maps->setActionTypes(install);
  flat->performAction(ActionType::install, maps);
  session->markInstallingApp(maps, true);
  told(maps);
  session->markInstallingApp(maps, false);
  told(maps);
  // The session no longer reports an install, yet the tile spins on, because the page still has an
  // entry for this uuid.
  EXPECT_TRUE(flatTile()->installActivityIndicator->isAnimating());
  EXPECT_EQ(flat->installingApplications().count(*maps->uuid()), 1u);
  // The reload drops the page's entries, and with them the last reason for the spinner.
  flat->reloadApplications(std::nullopt, true);
  EXPECT_TRUE(flat->installingApplications().empty());
  EXPECT_FALSE(flatTile()->installActivityIndicator->isAnimating());

  // Grouped: a row's tile spins on its row's own deadlines, apart from the page's.
  defaults->setBool(true, "groupAppsByCategory");
  // A new page, so that it groups from its first load; the flat one keeps its own state.
  auto grouped = page();
  auto& rows = *grouped->collectionView();
  rows.setFrame(platform::ui::Rect(0, 0, 375, 1200));
  const int notesRow = rows.numberOfSections() - 1;
  const auto notes = grouped->appsInCategory("tools").at(0);
  const auto row = [&] {
    rows.layoutIfNeeded();
    return std::dynamic_pointer_cast<AppInventoryCategorySectionViewCell>(rows.cellForItem({notesRow, 0}));
  };
  const auto rowTile = [&] {
    auto shown = row();
    if (!shown) return std::shared_ptr<AppInventoryCollectionViewCell>();
    shown->collectionView->layoutIfNeeded();
    return std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(shown->collectionView->cellForItem({0, 0}));
  };
  ASSERT_TRUE(rowTile());
  notes->setActionTypes(install);
  grouped->performAction(ActionType::install, notes);
  session->markInstallingApp(notes, true);
  told(notes);
  EXPECT_TRUE(rowTile()->installActivityIndicator->isAnimating());  // drawn while it installs
  EXPECT_EQ(row()->installingApplications().count(*notes->uuid()), 1u);
  // Empties the page's own entries and leaves the row's. What spins after this can only rest on
  // the deadline the row recorded when it drew the running install.
  grouped->installingApplications().clear();
  session->markInstallingApp(notes, false);
  told(notes);
  EXPECT_TRUE(rowTile()->installActivityIndicator->isAnimating());
  // Past its deadline the tile stops at its next test, and the row lets the deadline go.
  platform::RunLoop::main().advance(platform::Seconds(65));
  EXPECT_FALSE(rowTile()->installActivityIndicator->isAnimating());
  EXPECT_TRUE(row()->installingApplications().empty());
}

TEST_F(StoreListPageTest, AVersionAtTheAddressOfAGoneOneStillRefreshesItsTileWhenItsActionsChange) {
  static Slot slot;  // outlives every holder of its hit
  // Makes a named hit with a single action. The slot gives null while it is taken, so the previous
  // hit has to be released before this is called again.
  const auto hit = [&](ApplicationActionType code, const char* title) {
    auto app = slot.make();
    app->setName("Atlas");
    ActionTypes actions;
    actions.set(code, title);
    app->setActionTypes(actions);
    return app;
  };
  // Lays out the grid and reads the button of the first tile, with a marker text where no such
  // tile is on screen.
  const auto tileTitle = [](AppInventoryViewController& shown) {
    shown.collectionView()->layoutIfNeeded();
    auto tile = std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(shown.collectionView()->cellForItem({1, 0}));
    return tile ? tile->actionButton->titleForState(platform::ui::ControlState::normal).value_or("") : "(no tile)";
  };
  auto shown = page(375, AppInventoryListType::requestPublicApps);

  // A version whose action the page ran: the page follows its action changes.
  auto first = hit(ActionType::request, "Request");
  // Kept for comparison only and never dereferenced, as the hit it points to is about to go.
  const void* address = first.get();
  shown->performAction(ActionType::requested, first);

  // It goes; the next search's hit is made where it was.
  first.reset();
  auto second = hit(ActionType::request, "Request");
  // Without the same address the rest of the test would prove nothing about reuse.
  ASSERT_EQ(second.get(), address);
  session->publicApps = {second};
  shown->requestedPublicApplicationsLoaded();
  ASSERT_EQ(tileTitle(*shown), "Request");

  // Its action runs and is answered: its tile shows the answer.
  shown->performAction(ActionType::requested, second);
  ActionTypes answered;
  answered.set(ActionType::requested, "Requested");
  second->setActionTypes(answered);
  // Posted with the version's address as its object. A page that took the address as already
  // observed, on the strength of the first hit, would not follow this version and the title would
  // stay "Request".
  platform::NotificationCenter::defaultCenter().post(AppVersionModel::kActionTypeChangedNotification, second.get());
  EXPECT_EQ(tileTitle(*shown), "Requested");

  // The page's observation goes with the version it observes (once its tile shows another).
  session->publicApps = {PublicAppModel::initWithJson({{"id", "2"}, {"name", "Birds"}})};
  // The tile shows another app from here on, so the test's pointer is the last holder of the
  // second hit.
  shown->requestedPublicApplicationsLoaded();
  ASSERT_EQ(tileTitle(*shown), "Request");
  // Counted after the tile has changed over, so the drop by one below is the page's observation of
  // this version and not the tile's.
  const auto observers = platform::NotificationCenter::defaultCenter().observerCount();
  second.reset();
  ASSERT_FALSE(slot.taken);
  EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers - 1);
}

// One app in very many categories: the store's own share (its index, selection, pages and the
// grouped grid) stays a small constant per category beside the catalogue's list.
TEST_F(StoreListPageTest, AnAppInManyCategoriesCostsTheStoreASmallConstantPerCategory) {
  constexpr int kCategories = 20000;
  Json categories = Json::array();
  // Starting at 1000000 gives the names equal length, so their code-point order is also their
  // numeric order.
  for (int n = 0; n < kCategories; ++n) categories.push_back({{"name", "c" + std::to_string(1000000 + n)}});
  Json versions = Json::array();
  for (int n = 0; n < 3; ++n) versions.push_back({{"uuid", "v" + std::to_string(n)}, {"releaseStatus", "RELEASE"}});
  // The catalogue is parsed before the measurement starts, so its own size is not charged to the
  // store.
  session->list = ApplicationListModel::initWithJson(
      Json{{"results",
            Json::array({{{"uuid", "h"}, {"type", "NATIVE"}, {"categories", categories}, {"versions", versions}}})}},
      session);
  defaults->setBool(true, "groupAppsByCategory");
  std::optional<std::size_t> peak;
  std::shared_ptr<AppInventoryContainerViewController> container;
  {
    // Lives just long enough to cover opening the store; the peak is read before the later checks
    // allocate anything.
    platform::testing::HeapPeak heap;
    container = store(CountListTypes::allApps);
    peak = heap.peak();
  }
  auto release = container->appsPageViewController()->currentPage();
  ASSERT_TRUE(release);
  EXPECT_TRUE(release->isGroupedByCategory());
  EXPECT_EQ(release->categoryNamesSorted().size(), std::size_t{kCategories});
  // One section per category and one more for the search header.
  EXPECT_EQ(release->collectionView()->numberOfSections(), kCategories + 1);
  // Placed after the checks on grouping and sections, so those still run in a build without heap
  // counting.
  if (!peak) GTEST_SKIP() << "this build cannot count the heap";
  // About 95 bytes a category (the grid's sections and items, the page's filing, the store's index
  // of names and the sorting of them); a copy of the catalogue's list (16 a category) more passes
  // the bound.
  EXPECT_LT(*peak, std::size_t{kCategories} * 110) << *peak / kCategories << " bytes a category";
}

}  // namespace
}  // namespace brenvold
