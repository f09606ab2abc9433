// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/BVTabBarButton.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/store/AppInventoryActionViewController.h"
#include "app/store/AppInventoryAddToHomescreenViewController.h"
#include "app/store/AppInventoryScreenshotViewController.h"
#include "app/store/ScreenshotCollectionViewCell.h"
#include "app/store/tests/DetailTestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

namespace brenvold::storetest {
namespace {

namespace A = ActionType;
using platform::ui::AlertController;
using platform::ui::NavigationController;

// Drives the app detail screen through its buttons, segues and notifications and checks what it
// presents, where it navigates and which version it shows. Tests either build a version by hand
// with chosen actions or log in and take the timetable app from the demo catalogue. The fixture's
// show puts the screen up, and the main run loop is drained where the effect arrives later, before
// the result is read. The constraint helpers read the layout of the status strip from the button's
// superview.
class DetailActionsTest : public DetailFixture {
 protected:
  // Finds the active constraint that ties the button's width to another item and returns its
  // multiplier. Requiring a second item leaves out fixed widths. With no match the result is 0,
  // which differs from the 0.333 and 0.5 the tests expect. The button must have a superview.
  static double widthMultiplier(const std::shared_ptr<BVTabBarButton>& button) {
    for (const auto& constraint : button->superview()->constraints()) {
      if (constraint->firstItem() == button && constraint->firstAttribute() == platform::ui::LayoutAttribute::width &&
          constraint->secondItem() && constraint->isActive()) {
        return constraint->multiplier();
      }
    }
    return 0;
  }
  // Looks for the button as the second item of the constraint, whereas widthMultiplier looks for
  // it as the first, so swapping the items where the constraint is made would break this check.
  static bool centred(const std::shared_ptr<BVTabBarButton>& button) {
    for (const auto& constraint : button->superview()->constraints()) {
      if (constraint->secondItem() == button &&
          constraint->firstAttribute() == platform::ui::LayoutAttribute::centerX && constraint->isActive()) {
        return true;
      }
    }
    return false;
  }
  // Reads the controller anew on each call, so a test can call it again after one sheet has given
  // way to another.
  std::shared_ptr<platform::ui::ViewController> presented() { return detail->presentedViewController(); }
};

TEST_F(DetailActionsTest, ButtonsFollowTheActionTableAndTheMoreThreshold) {
  struct Case {
    const char* name;
    bool tablet;
    std::initializer_list<ApplicationActionType> codes;
    bool secondary, tertiary, more;
  };
  // The more button depends on the device: three actions bring it up on a phone, while a tablet
  // shows three without it and needs a fourth. The secondary and tertiary buttons depend on the
  // count alone.
  const Case cases[] = {
      {"one action", false, {A::install}, false, false, false},
      {"two actions", false, {A::install, A::store}, true, false, false},
      {"three actions on a phone", false, {A::open, A::reject, A::approve}, true, true, true},
      {"three actions on a tablet", true, {A::open, A::reject, A::approve}, true, true, false},
      {"four actions on a tablet", true, {A::open, A::reject, A::approve, A::store}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the screen is made, and set in each round so that a phone case does not inherit a
    // tablet. An empty value stands for the phone cases.
    platform::DeviceInfo::setCurrentForTesting(c.tablet ? std::optional(platform::DeviceInfo::tablet()) : std::nullopt);
    auto version = detailVersion("RELEASE", c.codes);
    App app;
    app.add(version);
    auto screen = show(app);
    EXPECT_EQ(screen->mainActionButton->titleForState(0), version->actionTypes()->entries()[0].second);
    EXPECT_FALSE(screen->mainActionButton->isHidden());
    EXPECT_EQ(screen->secondaryActionButton->isHidden(), !c.secondary);
    EXPECT_EQ(screen->tertiaryActionButton->isHidden(), !c.tertiary);
    EXPECT_EQ(screen->moreActionsButton->isHidden(), !c.more);
    // The one-action case has no second entry to index.
    if (c.secondary) {
      EXPECT_EQ(screen->secondaryActionButton->titleForState(0), version->actionTypes()->entries()[1].second);
    }
  }
}

// An empty action list is the lower edge of the table above. The main button is hidden and its tap
// reports that nothing was run.
TEST_F(DetailActionsTest, VersionWithoutActionsHidesTheMainButton) {
  auto version = detailVersion("RELEASE", {});
  App app;
  app.add(version);
  auto screen = show(app);
  EXPECT_TRUE(screen->mainActionButton->isHidden());
  EXPECT_TRUE(screen->secondaryActionButton->isHidden());
  EXPECT_FALSE(screen->mainActionButton->tap());
}

// The first two actions, open and store, have buttons of their own, so the sheet starts at the
// third. It keeps the version's order and puts Cancel last.
TEST_F(DetailActionsTest, MoreSheetListsTheRestAndRunsTheChoice) {
  auto version = detailVersion("RELEASE", {A::open, A::store, A::reject, A::approve});
  App app;
  app.add(version);
  auto screen = show(app);
  ASSERT_TRUE(screen->moreActionsButton->tap());
  auto sheet = std::dynamic_pointer_cast<AlertController>(presented());
  ASSERT_TRUE(sheet);
  std::vector<std::string> titles;
  for (const auto& action : sheet->actions()) titles.push_back(action->title().value_or(""));
  EXPECT_EQ(titles, (std::vector<std::string>{std::string(actionTypeString(A::reject)),
                                              std::string(actionTypeString(A::approve)), "Cancel"}));
  // Reject from the sheet opens the review form with the version and the action.
  ASSERT_TRUE(sheet->chooseAction(std::string(actionTypeString(A::reject))));
  // Lets the sheet's choice run its course, so that the next look at the presented controller
  // finds the form instead of the sheet.
  platform::RunLoop::main().runUntilIdle();
  auto form = std::dynamic_pointer_cast<NavigationController>(presented());
  ASSERT_TRUE(form);
  auto review = std::dynamic_pointer_cast<AppInventoryActionViewController>(form->viewControllers().front());
  ASSERT_TRUE(review);
  EXPECT_EQ(review->app, version);
  EXPECT_EQ(review->action, A::reject);
  // The pending action has been handed to the form and cleared, so a later segue cannot pick it up
  // again.
  EXPECT_EQ(screen->selectedAction(), std::nullopt);
}

// Two outcomes are accepted, depending on the demo data: a message when the version is ready and
// the workflow is active, otherwise the review form. Both conditions must hold for the message.
TEST_F(DetailActionsTest, ApproveOfAReadyVersionOnlyShowsTheReadyMessageWhileTheWorkflowRuns) {
  openTimetableForReview();
  loginReviewer();
  ASSERT_TRUE(manager->models().reviewWorkflowModel());
  auto app = catalogueApp(kTimetableApp);
  ASSERT_TRUE(app && app->reviewVersion);
  auto screen = show(app, ReleaseStatus::review);
  // Read before the action, so the expected branch rests on the status the screen started with.
  const bool ready = app->reviewVersion->isStatusReadyToRelease();
  screen->performAction(A::approve, app->reviewVersion);
  platform::RunLoop::main().runUntilIdle();
  if (ready && manager->models().reviewWorkflowModel()->workflowActive()) {
    EXPECT_TRUE(std::dynamic_pointer_cast<AlertController>(presented()));
  } else {
    auto form = std::dynamic_pointer_cast<NavigationController>(presented());
    ASSERT_TRUE(form);
    auto review = std::dynamic_pointer_cast<AppInventoryActionViewController>(form->viewControllers().front());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->action, A::approve);
  }
}

// Calls the action directly instead of tapping a button. The page sheet style is checked on the
// navigation controller, since that is what gets presented, with the home screen form inside it.
TEST_F(DetailActionsTest, AddToHomeScreenOpensItsSheetWithTheVersion) {
  auto version = detailVersion("RELEASE", {A::open, A::addHomeScreen}, "WEBCLIP");
  App app;
  app.add(version);
  auto screen = show(app);
  screen->performAction(A::addHomeScreen, version);
  auto sheet = std::dynamic_pointer_cast<NavigationController>(presented());
  ASSERT_TRUE(sheet);
  auto addToHome = std::dynamic_pointer_cast<AppInventoryAddToHomescreenViewController>(sheet->topViewController());
  ASSERT_TRUE(addToHome);
  EXPECT_EQ(addToHome->app, version);
  EXPECT_EQ(sheet->modalPresentationStyle(), platform::ui::ModalPresentationStyle::pageSheet);
}

// The version does offer approve, but no action was chosen before the segue. The form must then
// open without app or action, which shows that the hand-over depends on the pending action and not
// on the version shown.
TEST_F(DetailActionsTest, PerformActionSegueWithoutPendingActionHandsNothingOver) {
  auto version = detailVersion("REVIEW", {A::approve});
  App app;
  app.add(version);
  auto screen = show(app, ReleaseStatus::review);
  screen->performSegue(AppInventoryDetailViewController::kPerformActionSegue, screen);
  auto form = std::dynamic_pointer_cast<NavigationController>(presented());
  ASSERT_TRUE(form);
  auto review = std::dynamic_pointer_cast<AppInventoryActionViewController>(form->viewControllers().front());
  ASSERT_TRUE(review);
  EXPECT_EQ(review->app, nullptr);
  EXPECT_EQ(review->action, std::nullopt);
  EXPECT_EQ(screen->selectedAction(), std::nullopt);
}

// Follows one tap from the button to the deployment request in the server log. The request counts
// as the proof of the install, while the spinner is checked on condition.
TEST_F(DetailActionsTest, InstallRunsThroughTheActionHandlerAgainstTheServer) {
  loginReviewer();
  auto app = catalogueApp(kTimetableApp);
  ASSERT_TRUE(app && app->releaseVersion);
  auto screen = show(app);
  const std::string deployment =
      "POST /brenvold/api/v1/apps/" + kTimetableApp + "/versions/" + kTimetableRelease + "/deployments";
  ASSERT_EQ(screen->mainActionButton->titleForState(0), "Install");
  ASSERT_TRUE(screen->mainActionButton->tap());
  // The request leaves asynchronously, so the test pumps until it is logged. On a timeout the
  // logged lines are printed to show what was sent instead.
  ASSERT_TRUE(pumpUntil([&] { return log.count(deployment) == 1; })) << ::testing::PrintToString(log.lines());
  pumpUntil([&] { return idle(); });
  // A second later the screen refreshes: the version is now being installed, so the spinner runs.
  clock->advance(platform::Seconds(1));
  platform::RunLoop::main().runUntilIdle();
  // The installer may no longer count the app as installing at this point, so the spinner is
  // checked while it does. The button's title is then clear, leaving the spinner visible in its
  // place.
  if (manager->installer().isInstallingApp(*app->releaseVersion)) {
    EXPECT_TRUE(screen->installationActivityIndicatorView->isAnimating());
    EXPECT_EQ(screen->mainActionButton->titleColorForState(0), platform::Color::clear());
  }
  // Counted again at the end: the refresh must not send a second deployment.
  EXPECT_EQ(log.count(deployment), 1u);
}

TEST_F(DetailActionsTest, StatusStripSwitchesVersionsForReviewers) {
  openTimetableForReview();
  loginReviewer();
  auto app = catalogueApp(kTimetableApp);
  ASSERT_TRUE(app && app->releaseVersion && app->reviewVersion && app->developmentVersion);
  auto screen = show(app);
  EXPECT_FALSE(screen->tabBar->isHidden());
  for (const auto& button :
       {screen->firstReleaseStatusButton, screen->secondReleaseStatusButton, screen->thirdReleaseStatusButton}) {
    EXPECT_FALSE(button->isHidden());
    EXPECT_DOUBLE_EQ(widthMultiplier(button), 0.333);
  }
  EXPECT_TRUE(screen->firstReleaseStatusButton->selected());
  EXPECT_EQ(screen->secondReleaseStatusButton->buttonTitle(), "REVIEW");

  // The button of the status shown changes nothing.
  screen->contentView->layer().transitions.clear();
  screen->firstReleaseStatusButton->buttonPressed();
  EXPECT_TRUE(screen->contentView->layer().transitions.empty());

  // Review lies to the right of release, so the content enters from the right; going back to
  // release below reverses it.
  screen->secondReleaseStatusButton->buttonPressed();
  EXPECT_EQ(screen->selectedReleaseStatus(), ReleaseStatus::review);
  EXPECT_EQ(screen->lastSelectedAppVersionUuid(), kTimetableReview);
  // Stops the test here if the key is missing, because at() on the next line would throw.
  ASSERT_EQ(screen->contentView->layer().transitions.count(platform::ui::kTransitionKey), 1u);
  EXPECT_EQ(screen->contentView->layer().transitions.at(platform::ui::kTransitionKey).subtype, "fromRight");
  EXPECT_TRUE(screen->secondReleaseStatusButton->selected());

  screen->firstReleaseStatusButton->buttonPressed();
  EXPECT_EQ(screen->contentView->layer().transitions.at(platform::ui::kTransitionKey).subtype, "fromLeft");
  EXPECT_EQ(screen->selectedAppVersion(), app->releaseVersion);
}

// Unlike the test before, this one does not open the timetable for review, so one version remains.
// The strip is hidden as a whole while its first button stays unhidden, at half width and centred.
TEST_F(DetailActionsTest, StripCentresASingleVersionAndHidesForUsersWithoutReviewRights) {
  loginReviewer();  // the demo catalogue shows the reviewer release versions only
  auto app = catalogueApp(kTimetableApp);
  ASSERT_TRUE(app && app->releaseVersion);
  auto screen = show(app);
  EXPECT_TRUE(screen->tabBar->isHidden());
  EXPECT_FALSE(screen->firstReleaseStatusButton->isHidden());
  EXPECT_TRUE(screen->secondReleaseStatusButton->isHidden());
  EXPECT_DOUBLE_EQ(widthMultiplier(screen->firstReleaseStatusButton), 0.5);
  EXPECT_TRUE(centred(screen->firstReleaseStatusButton));
}

// The notification makes the screen look its app up again. Finding none, it unwinds once to the
// store and gives back the opaque bar.
TEST_F(DetailActionsTest, CatalogueReloadLeavesWhenTheAppVanished) {
  loginReviewer();
  auto version = detailVersion("RELEASE", {A::install});  // app "app-1" is not in the catalogue
  App app;
  app.appUuid = "app-1";
  app.add(version);
  auto screen = show(app);
  platform::NotificationCenter::defaultCenter().post(ApplicationListModel::kApplicationListLoadedNotification);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(store->unwinds, 1);
  EXPECT_EQ(nav->topViewController(), store);
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
}

TEST_F(DetailActionsTest, CatalogueReloadFollowsAVersionThatChangedStatus) {
  loginReviewer();
  // The screen shows the timetable's version under review; the reloaded catalogue has it released.
  auto inReview = detailVersion("REVIEW", {A::approve});
  // Sharing the uuid of the catalogue's release version makes the two the same version in
  // different statuses, which is what the reload has to detect.
  inReview->uuid_ = kTimetableRelease;
  inReview->setAppUuid(kTimetableApp);
  App app;
  app.appUuid = kTimetableApp;
  app.add(inReview);
  auto screen = show(app, ReleaseStatus::review);
  // Removes what showing the screen may have added, so the check at the end sees the reload alone.
  screen->contentView->layer().transitions.clear();
  platform::NotificationCenter::defaultCenter().post(ApplicationListModel::kApplicationListLoadedNotification);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(store->unwinds, 0);
  // The screen was opened on review, so this status can come from following the version. The
  // object shown is now the catalogue's own, not the hand-made one.
  EXPECT_EQ(screen->selectedReleaseStatus(), ReleaseStatus::release);
  EXPECT_EQ(screen->selectedAppVersion(), catalogueApp(kTimetableApp)->releaseVersion);
  EXPECT_TRUE(screen->contentView->layer().transitions.empty());  // switched without transition
}

TEST_F(DetailActionsTest, ActionChangesOfOtherAppsLeaveTheScreenAlone) {
  auto shown = detailVersion("RELEASE", {A::install});
  auto other = detailVersion("RELEASE", {A::open});
  other->setAppUuid("app-2");
  App app;
  app.appUuid = "app-1";
  app.add(shown);
  auto screen = show(app);
  // Only the shown version is observed; its own change refreshes the buttons.
  ActionTypes opened;
  opened.set(A::open, "Open");
  // The data changes ahead of the notification, so from here on a refresh would turn the title to
  // "Open". The title staying at install therefore shows that the other version's notification was
  // ignored.
  shown->setActionTypes(opened);
  other->postActionTypeChanged();
  EXPECT_EQ(screen->mainActionButton->titleForState(0), std::string(actionTypeString(A::install)));
  // The sender is the shown version, which is what the screen's observation is tied to.
  platform::NotificationCenter::defaultCenter().post(AppVersionModel::kActionTypeChangedNotification, shown.get());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->mainActionButton->titleForState(0), "Open");
}

// Both ways out must end alike: opaque bar, store on top and a transition from the left. The loop
// shows a new screen for each, on the same navigation controller.
TEST_F(DetailActionsTest, BackButtonAndEdgePanRestoreTheThemedBarAndUnwind) {
  auto version = detailVersion("RELEASE", {A::install});
  App app;
  app.add(version);
  for (const bool pan : {false, true}) {
    SCOPED_TRACE(pan ? "edge pan" : "back button");
    auto screen = show(app);
    auto custom = screen->navigationItem()->leftBarButtonItem()->customView();
    auto back = std::dynamic_pointer_cast<platform::ui::Button>(custom);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleForState(0), "  Apps");
    EXPECT_TRUE(nav->navigationBar()->isTranslucent());
    if (pan) {
      // The pan is simulated through the first recogniser of the screen's view, so adding another
      // one ahead of it would break this test.
      ASSERT_FALSE(screen->view()->gestureRecognizers().empty());
      screen->view()->gestureRecognizers().front()->recognize(platform::ui::GestureRecognizer::State::began);
    } else {
      ASSERT_TRUE(back->tap());
    }
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(nav->navigationBar()->isTranslucent());
    EXPECT_EQ(nav->topViewController(), store);
    // Transitions are stored by key, so the second round replaces the first one's entry and the
    // count stays at 1.
    ASSERT_EQ(nav->view()->layer().transitions.count(platform::ui::kTransitionKey), 1u);
    EXPECT_EQ(nav->view()->layer().transitions.at(platform::ui::kTransitionKey).subtype, "fromLeft");
  }
  // The store is shared by both rounds, hence one unwind for each.
  EXPECT_EQ(store->unwinds, 2);
}

TEST_F(DetailActionsTest, ScreenshotTapOpensTheViewerAtTheFirstMatchingUrl) {
  auto version = detailVersion("RELEASE", {A::install});
  // The same URL appears at 0 and 2 on purpose. The viewer is opened by URL and not by position,
  // so tapping item 2 starts it at index 0.
  version->editDetails().screenshotUrls = {"s1", "s2", "s1"};
  App app;
  app.add(version);
  auto screen = show(app);
  auto& strip = *screen->screenshotsCollectionView;
  // Lays the strip out so that its cells exist before one is fetched.
  strip.layoutIfNeeded();
  auto third = std::dynamic_pointer_cast<ScreenshotCollectionViewCell>(strip.cellForItem({0, 2}));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->screenshotIdentifier, "s1");
  EXPECT_TRUE(third->activityIndicator->isAnimating());  // not loaded: spins
  ASSERT_TRUE(strip.tapItem({0, 2}));
  auto viewerNav = std::dynamic_pointer_cast<NavigationController>(presented());
  ASSERT_TRUE(viewerNav);
  auto viewer = std::dynamic_pointer_cast<AppInventoryScreenshotViewController>(viewerNav->viewControllers().front());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->screenshotsUrl, version->screenshotUrls());
  EXPECT_EQ(viewer->startScreenshot, 0);
  EXPECT_EQ(viewerNav->navigationBar()->tintColor(), screen->actionColor());

  // A cell whose URL left the list opens the viewer without hand-over.
  auto emptyViewer = std::make_shared<AppInventoryScreenshotViewController>();
  // The segue is built by hand so that the test can look at its target after prepare, without
  // presenting it.
  platform::ui::StoryboardSegue segue(AppInventoryDetailViewController::kShowScreenshotSegue, screen,
                                      std::make_shared<NavigationController>(emptyViewer));
  // This URL is not in the version's list, so the lookup fails and the viewer keeps its empty list
  // and start index 0.
  third->screenshotIdentifier = "gone";
  screen->prepare(segue, std::shared_ptr<platform::ui::CollectionViewCell>(third));
  EXPECT_TRUE(emptyViewer->screenshotsUrl.empty());
  EXPECT_EQ(emptyViewer->startScreenshot, 0);
}

}  // namespace
}  // namespace brenvold::storetest
