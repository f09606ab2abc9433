// SPDX-License-Identifier: Apache-2.0
// The store's secondary screens opened as their segues open them, against the demo server with
// the session coordinator signed in as the reviewer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/catalog/ActionViewController.h"
#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/RequestAppViewController.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/CategoryModel.h"
#include "app/session/PublicAppModel.h"
#include "app/session/tests/DataManagerFixture.h"
#include "app/store/AppInventoryActionViewController.h"
#include "app/store/AppInventoryAddToHomescreenViewController.h"
#include "app/store/AppInventoryChangelogContinueReadingViewController.h"
#include "app/store/AppInventoryDescriptionContinueReadingViewController.h"
#include "app/store/AppInventoryRequestAppViewController.h"
#include "app/store/SheetScenes.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold {
namespace {

using platform::ui::NavigationController;
using platform::ui::Storyboard;
using platform::ui::ViewController;
using ::testing::HasSubstr;

// The version the reviewer can decide on. It has to match an entry of the demo server's catalogue,
// otherwise catalogueVersion() returns null and the tests stop at their assertions.
const std::string kReviewVersion = "0f000000-0000-4000-8000-000000000012";
// A catalogue version that carries a link URL, which the home screen sheet opens.
const std::string kWebClipVersion = "0f000000-0000-4000-8000-000000000221";

class SecondaryScreensTest : public testing::DataManagerTest {
 protected:
  // The handler factory is set before the base SetUp() runs, so it is in place from the start. The
  // scenes get a function that looks up the catalogue session when called, because nobody has
  // signed in yet at this point.
  void SetUp() override {
    makeActionHandler = [](UserSession& user) {
      return std::make_shared<ApplicationActionHandler>(user.catalogSession(), user.settings());
    };
    DataManagerTest::SetUp();
    Storyboard::resetForTesting();
    registerSheetScenes([this] { return manager->user()->catalogSession(); });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // Lets go of the window before the base takes down the session that the screens were built on.
  void TearDown() override {
    window.reset();
    DataManagerTest::TearDown();
  }

  // An ASSERT in a helper leaves the helper and not the calling test, so a failed sign-in shows up
  // again in the test's own checks.
  void signInAsReviewer() {
    loginWithPassword("rick.reviewer", "demo-rick-2024");
    ASSERT_TRUE(manager->models().applicationList());
  }
  // Walks the categories in order and returns the first version with this uuid, so one filed under
  // several categories is found once. Returns null if there is none, which callers assert on
  // before use.
  std::shared_ptr<AppVersionModel> catalogueVersion(const std::string& uuid) {
    for (const auto& category : manager->models().applicationList()->categories()) {
      for (const auto& version : category->applications()) {
        if (version->uuid() == uuid) return version;
      }
    }
    return nullptr;
  }

  /// The scene in a navigation controller, presented from the store, as the detail's segues do.
  template <class Screen>
  std::shared_ptr<Screen> present(const std::string& scene, const std::function<void(Screen&)>& set = {}) {
    // The setter runs before the screen is presented, so app, action or text are in place when its
    // view appears. Running the loop until idle then completes the presentation. A scene of
    // another class fails the test and yields null.
    auto screen = std::dynamic_pointer_cast<Screen>(
        Storyboard::storyboardWithName("AppInventory")->instantiateViewController(scene));
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    if (set) set(*screen);
    root->present(std::make_shared<NavigationController>(screen), true);
    platform::RunLoop::main().runUntilIdle();
    return screen;
  }
  // Stays true as long as root presents something, so it tells whether a sheet has closed itself.
  bool sheetShown() const { return root->presentedViewController() != nullptr; }
  std::string screen() {
    window->layoutIfNeeded();
    return platform::ui::ScreenText::render(*window);
  }
  // Copies the entry out inside inspect(), so the result can be examined after the server's data
  // is no longer being visited.
  demo::Json legacyState(const char* key) {
    demo::Json out;
    server->inspect([&](demo::DemoData& data) { out = data["legacyCatalog"][key]; });
    return out;
  }

  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
};

/// The forms the handler placed in the action or request screen's container.
template <class Form>
std::vector<std::shared_ptr<Form>> embeddedForms(ViewController& screen, const platform::ui::View& container) {
  std::vector<std::shared_ptr<Form>> forms;
  for (const auto& child : screen.childViewControllers()) {
    auto form = std::dynamic_pointer_cast<Form>(child);
    // Counts a child only if its view sits directly in the container. Asking with viewIfLoaded()
    // keeps the check from loading a view that the screen itself never showed.
    if (form && form->viewIfLoaded() && form->viewIfLoaded()->superview().get() == &container) forms.push_back(form);
  }
  return forms;
}

TEST_F(SecondaryScreensTest, ApproveScreenEmbedsTheReviewFormWhoseDecisionReachesTheServerAndClosesIt) {
  signInAsReviewer();
  const auto version = catalogueVersion(kReviewVersion);
  ASSERT_TRUE(version && version->name());
  const auto screenShown = present<AppInventoryActionViewController>("AppInventoryActionViewController", [&](auto& s) {
    s.app = version;
    s.action = ActionType::approve;
  });
  EXPECT_EQ(screenShown->title(), "Approve " + *version->name());
  auto forms = embeddedForms<ActionViewController>(*screenShown, *screenShown->containerView());
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_TRUE(forms[0]->approve());
  EXPECT_TRUE(forms[0]->isEmbeddedAsChildView());
  // The form works on the very version object given to the screen, not on an equal one.
  EXPECT_EQ(forms[0]->application(), version);

  // Shown again (after a sheet over it), the screen holds one fresh form, not two.
  screenShown->viewDidAppear(false);
  // Read again because the reappearance put a new form in place; the pointer from before refers to
  // the one taken out.
  forms = embeddedForms<ActionViewController>(*screenShown, *screenShown->containerView());
  ASSERT_EQ(forms.size(), 1u);
  // The replaced form must also be gone as a child controller, which looking at the container's
  // views alone would not show.
  EXPECT_EQ(screenShown->childViewControllers().size(), 1u);

  // Lets requests still under way finish before the commit, so the wait that follows is for the
  // decision.
  pumpUntil([&] { return idle(); });
  forms[0]->commitButton->tap();
  // The sheet closes itself after the commit, so the loop is pumped until that happens and the
  // server's record is read afterwards.
  ASSERT_TRUE(pumpUntil([&] { return !sheetShown(); }));
  const auto decisions = legacyState("decisions");
  ASSERT_EQ(decisions.size(), 1u);
  EXPECT_EQ(decisions[0]["action"], "approve");
  EXPECT_EQ(decisions[0]["versionUuid"], kReviewVersion);
}

TEST_F(SecondaryScreensTest, ActionScreenTitleFollowsTheActionAndWithoutActionTheContainerStaysEmpty) {
  signInAsReviewer();
  const auto version = catalogueVersion(kReviewVersion);
  ASSERT_TRUE(version);
  const auto reject = present<AppInventoryActionViewController>("AppInventoryActionViewController", [&](auto& s) {
    s.app = version;
    s.action = ActionType::reject;
  });
  EXPECT_EQ(reject->title(), "Reject " + *version->name());
  // The size is asserted first because the next line indexes the result.
  ASSERT_EQ(embeddedForms<ActionViewController>(*reject, *reject->containerView()).size(), 1u);
  EXPECT_FALSE(embeddedForms<ActionViewController>(*reject, *reject->containerView())[0]->approve());
  reject->cancelButtonPressed();
  EXPECT_FALSE(sheetShown());

  // No action is set here. The screen then leaves the title it was given alone and embeds nothing,
  // neither a view nor a child controller.
  const auto bare = present<AppInventoryActionViewController>("AppInventoryActionViewController", [&](auto& s) {
    s.app = version;
    s.setTitle("Untouched");
  });
  EXPECT_EQ(bare->title(), "Untouched");
  EXPECT_TRUE(bare->containerView()->subviews().empty());
  EXPECT_TRUE(bare->childViewControllers().empty());
}

// Needs no sign-in: these screens show just the text given to them, plain for the description and
// attributed for the changelog.
TEST_F(SecondaryScreensTest, ReadingScreensShowTheirTextAndTheChangelogStaysAtItsTop) {
  const auto description = present<AppInventoryDescriptionContinueReadingViewController>(
      "AppInventoryDescriptionContinueReadingViewController",
      [](auto& s) { s.descriptionText = "Line one\nLine two"; });
  EXPECT_EQ(description->title(), "Description");
  EXPECT_EQ(description->descriptionTextView->text(), "Line one\nLine two");
  EXPECT_FALSE(description->descriptionTextView->attributedText());
  EXPECT_FALSE(description->descriptionTextView->isEditable());
  description->cancelButtonPressed();
  EXPECT_FALSE(sheetShown());

  // Presented without a setter, so the text was never given; the view then shows an empty string.
  const auto emptyDescription = present<AppInventoryDescriptionContinueReadingViewController>(
      "AppInventoryDescriptionContinueReadingViewController");
  EXPECT_EQ(emptyDescription->descriptionTextView->text(), "");
  emptyDescription->cancelButtonPressed();

  platform::AttributedString styled("Fixes\nFaster start");
  // Covers the five characters of "Fixes", so the comparison below fails if the styling is lost
  // while the letters stay the same.
  styled.addAttributes({.font = platform::Font::boldSystemFont(15)}, 0, 5);
  const auto changelog = present<AppInventoryChangelogContinueReadingViewController>(
      "AppInventoryChangelogContinueReadingViewController", [&](auto& s) { s.changelogText = styled; });
  EXPECT_EQ(changelog->title(), "Changelog");
  EXPECT_EQ(changelog->changelogTextView->attributedText(), styled);
  // Scrolls away from the top and forces a layout pass. The layout puts the offset back to 0;
  // without setNeedsLayout() there might be no pass to do so.
  changelog->changelogTextView->setContentOffset({0, 120});
  changelog->view()->setNeedsLayout();
  changelog->view()->layoutIfNeeded();
  EXPECT_EQ(changelog->changelogTextView->contentOffset(), (platform::ui::Point{0, 0}));
  changelog->cancelButtonPressed();

  const auto emptyChangelog =
      present<AppInventoryChangelogContinueReadingViewController>("AppInventoryChangelogContinueReadingViewController");
  EXPECT_EQ(emptyChangelog->changelogTextView->text(), "");
  EXPECT_FALSE(emptyChangelog->changelogTextView->attributedText());
}

TEST_F(SecondaryScreensTest, AddToHomeScreenOpensTheWebLinkOnlyWithAVersion) {
  signInAsReviewer();
  // The link is opened through the shared application, which has to know the scheme as openable
  // for the tap to be recorded.
  platform::ui::Application::shared().registerOpenableScheme("https");
  // This sheet has a storyboard of its own whose initial scene already is a navigation controller,
  // so it does not go through present(), which would wrap it in another.
  auto navigation = std::dynamic_pointer_cast<NavigationController>(
      Storyboard::storyboardWithName("AddToHomeScreen")->instantiateInitialViewController());
  ASSERT_TRUE(navigation);
  auto sheet = std::dynamic_pointer_cast<AppInventoryAddToHomescreenViewController>(navigation->topViewController());
  ASSERT_TRUE(sheet);
  root->present(navigation, true);
  EXPECT_EQ(sheet->title(), "Add icon to home screen");
  // The two trailing spaces are part of the title.
  EXPECT_EQ(sheet->openSafariButton->titleForState(platform::ui::ControlState::normal), "Open in browser  ");
  EXPECT_EQ(sheet->scrollDownLabel->text(), "Scroll down and tap\n\"Add to Home Screen\"");
  EXPECT_EQ(sheet->addHomeScreenView->layer().borderWidth, 0.5);
  EXPECT_EQ(sheet->addView->layer().borderWidth, 2.0);
  EXPECT_EQ(sheet->addView->layer().cornerRadius, 5);

  // The application is shared, so openings are compared with the count from before the tap and not
  // with zero.
  const auto openedBefore = platform::ui::Application::shared().openedUrls().size();
  sheet->openSafariButton->tap();
  EXPECT_EQ(platform::ui::Application::shared().openedUrls().size(), openedBefore);

  const auto webClip = catalogueVersion(kWebClipVersion);
  ASSERT_TRUE(webClip && webClip->linkUrl());
  // The same button opened nothing while app was unset. Setting the version after the sheet is on
  // screen is enough, so the button reads it at the tap.
  sheet->app = webClip;
  sheet->openSafariButton->tap();
  ASSERT_EQ(platform::ui::Application::shared().openedUrls().size(), openedBefore + 1);
  EXPECT_EQ(platform::ui::Application::shared().openedUrls().back(), *webClip->linkUrl());

  sheet->doneButtonPressed();
  EXPECT_FALSE(sheetShown());
}

TEST_F(SecondaryScreensTest, RequestSheetSendsTheVisibleFormAndClosesWhenTheRequestIsAnswered) {
  signInAsReviewer();
  // Built from JSON and not taken from the catalogue; its id is what the server is expected to
  // receive.
  const auto app =
      PublicAppModel::initWithJson({{"id", "7000001"}, {"name", "Atlas of Birds"}}, manager->user()->catalogSession());
  const auto sheet = present<AppInventoryRequestAppViewController>("AppInventoryRequestAppViewController",
                                                                   [&](auto& s) { s.app = app; });
  EXPECT_EQ(sheet->title(), "Request Atlas of Birds");
  ASSERT_EQ(embeddedForms<RequestAppViewController>(*sheet, *sheet->containerView()).size(), 1u);
  // Fetched before the second appearance on purpose: the comment typed into this pointer arrives
  // at the server, which shows that the form was kept and not replaced.
  const auto form = sheet->requestAppViewController();
  ASSERT_TRUE(form);
  sheet->viewDidAppear(false);  // shown again: still the one form the user typed into
  EXPECT_EQ(sheet->childViewControllers().size(), 1u);

  form->commentTextView->enterText("For the biology field trip");
  ASSERT_TRUE(sheet->navigationItem()->rightBarButtonItem()->tap());
  // While the request runs a spinner stands in place of Send and the sheet stays.
  const auto spinner = sheet->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(spinner && spinner->customView());
  EXPECT_EQ(spinner->customView()->kind(), "ActivityIndicator");
  EXPECT_TRUE(sheet->isSending());
  EXPECT_TRUE(sheetShown());

  ASSERT_TRUE(pumpUntil([&] { return !sheetShown(); }));
  EXPECT_FALSE(sheet->isSending());
  const auto bodies = legacyState("storeRequestBodies");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["id"], "7000001");
  EXPECT_EQ(bodies[0]["comment"], "For the biology field trip");
}

TEST_F(SecondaryScreensTest, ARefusedRequestKeepsTheSheetWithSendBackAndTheReasonShown) {
  signInAsReviewer();
  // Put into the server's data before the sheet sends, so the request for this id is refused.
  server->inspect([](demo::DemoData& data) { data["legacyCatalog"]["storeRequests"]["7000001"] = "2004"; });
  const auto app =
      PublicAppModel::initWithJson({{"id", "7000001"}, {"name", "Atlas of Birds"}}, manager->user()->catalogSession());
  const auto sheet = present<AppInventoryRequestAppViewController>("AppInventoryRequestAppViewController",
                                                                   [&](auto& s) { s.app = app; });
  // Kept to compare by identity later: after the refusal the bar must hold this same item again in
  // place of the spinner.
  const auto send = sheet->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(send->tap());
  ASSERT_TRUE(pumpUntil([&] { return !sheet->isSending(); }));
  // Sending has ended, but work queued by the answer may still be waiting. It runs first, so a
  // sheet about to close would be noticed.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(sheetShown());
  EXPECT_EQ(sheet->navigationItem()->rightBarButtonItem(), send);
  EXPECT_FALSE(GrayscaleAlertView::visibleAlertViews().empty());
}

TEST_F(SecondaryScreensTest, RequestSheetForAVersionThatIsNoStoreAppHostsNoFormAndSendOnlyCloses) {
  signInAsReviewer();
  // A catalogue version and not a public store app, so the sheet has nothing to request and embeds
  // no form.
  const auto version = catalogueVersion(kReviewVersion);
  const auto sheet = present<AppInventoryRequestAppViewController>("AppInventoryRequestAppViewController",
                                                                   [&](auto& s) { s.app = version; });
  EXPECT_FALSE(sheet->requestAppViewController());
  EXPECT_TRUE(sheet->containerView()->subviews().empty());
  // Requests still running from the sign-in end first, so that only a request sent by Send
  // could add to the log.
  ASSERT_TRUE(platform::testing::finishActiveLoads());
  const auto before = log.lines().size();
  sheet->sendButtonPressed();
  EXPECT_FALSE(sheetShown());
  // Gives a request started by Send the chance to finish and be logged; comparing straight away
  // could miss it.
  ASSERT_TRUE(platform::testing::finishActiveLoads());
  EXPECT_EQ(log.lines().size(), before);

  const auto unnamed =
      present<AppInventoryRequestAppViewController>("AppInventoryRequestAppViewController", [&](auto& s) {
        s.app = PublicAppModel::initWithJson({{"id", "7000003"}}, manager->user()->catalogSession());
      });
  // With no name the title is the prefix alone, its trailing space included.
  EXPECT_EQ(unnamed->title(), "Request ");
}

}  // namespace
}  // namespace brenvold
