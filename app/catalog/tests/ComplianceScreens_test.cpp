// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalog/AppComplianceListCell.h"
#include "app/catalog/AppComplianceViewController.h"
#include "app/catalog/ComplianceContainerViewController.h"
#include "app/catalog/ComplianceScenes.h"
#include "app/catalog/ComplianceViewController.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/tests/CatalogLoaderFixture.h"
#include "app/support/StringHelpers.h"
#include "kit/core/AnswerBounds.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NetworkError.h"
#include "platform/testing/ScratchPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tools/demo-server/LegacyCatalogRoutes.h"

namespace brenvold::catalogtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace platform::ui;

// Drives the compliance storyboard in a window against the demo server and checks the text
// rendered from its screens. Tests go through open(), which shows the scene and waits for its
// first answer, then send driver commands with run() and look for substrings in screen(). Whatever
// starts another load needs settle() before its result can be read, while reading earlier shows
// the state in between. A test picks its device or puts a fault in place before open(), because
// the load starts there.
const std::string kTeacherTablet = "12000000-0000-4000-8000-000000000002";
const std::string kStudentTablet = "12000000-0000-4000-8000-000000000003";

// A null list is recorded too, so an answer without a list still ends the wait in loadCatalogue()
// and is caught by the assertion that follows it.
struct ListAnswers : ApplicationDownloadDelegate {
  std::vector<std::shared_ptr<ApplicationListModel>> answers;
  void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list, const platform::ErrorPtr&) override {
    answers.push_back(list);
  }
};

/// The compliance storyboard in a window, against the demo server, driven as the program's driver
/// drives it.
class ComplianceScreensTest : public CatalogLoaderTest {
 protected:
  // Application, storyboard, device and image state are process-wide, so they are reset for each
  // test. The scenes are registered after the storyboard reset, so the reset cannot drop them
  // again.
  void SetUp() override {
    CatalogLoaderTest::SetUp();
    Application::resetForTesting();
    Storyboard::resetForTesting();
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    Image::resetCatalogForTesting();
    // The callback reads the fixture's session at the time it is called, not at registration.
    registerComplianceScenes({.session = [this] { return session; }});
  }
  // The window is released and the main run loop drained before the base fixture's TearDown, so
  // work still queued runs while the base's state is in place.
  void TearDown() override {
    window.reset();
    platform::RunLoop::main().runUntilIdle();
    CatalogLoaderTest::TearDown();
  }

  /// The catalogue as the session holds it after login, with this device's install actions.
  void loadCatalogue() {
    auto answers = std::make_shared<ListAnswers>();
    // A failed ASSERT returns only from this helper. The calling test goes on, with session->list
    // left as it was.
    ASSERT_TRUE(std::make_shared<ApplicationDownloadHandler>(session->older, session)->loadApplicationList(answers));
    pumpUntil([&] { return !answers->answers.empty(); });
    ASSERT_TRUE(answers->answers[0]);
    session->list = answers->answers[0];
    session->list->validateActionTypes();
  }

  /// Opens the side menu's "Compliance" storyboard and waits for the first answer.
  void open() {
    // A second call replaces navigation, container and window, which AFailedLoadSaysWhatFailed
    // relies on to get a fresh screen for each row.
    auto root = Storyboard::storyboardWithName("Compliance")->instantiateInitialViewController();
    navigation = std::dynamic_pointer_cast<NavigationController>(root);
    ASSERT_TRUE(navigation);
    container = std::dynamic_pointer_cast<ComplianceContainerViewController>(navigation->topViewController());
    ASSERT_TRUE(container);
    window = std::make_shared<Window>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
  }

  /// Waits for the answer of every load started.
  void settle() {
    // Loads and answers are counted in the session. After a dropped cache, for example, there are
    // 2 loads and 1 answer, and the pump runs until both are 2. With nothing outstanding the
    // condition already holds. The idle run afterwards lets work queued by the last answer finish.
    pumpUntil([&] { return session->complianceAnswers == session->complianceLoads; });
    platform::RunLoop::main().runUntilIdle();
  }

  // Each command gets its own driver and its printed output is discarded, so the tests see only
  // whether the command succeeded and read the result through screen().
  bool run(const std::string& command) {
    std::ostringstream out;
    InputDriver driver(out);
    return driver.execute(command);
  }
  std::string screen() const {
    // Layout is forced first so that the text includes changes made since the last layout pass,
    // without the test having to pump the run loop.
    window->layoutIfNeeded();
    return ScreenText::render(*window);
  }

  std::shared_ptr<Window> window;
  std::shared_ptr<NavigationController> navigation;
  std::shared_ptr<ComplianceContainerViewController> container;
};

TEST_F(ComplianceScreensTest, NonCompliantDeviceInstallsItsRequiredAppAndBecomesCompliant) {
  // Only this test loads the catalogue, since it is the one that installs an app from it.
  loadCatalogue();
  open();
  std::string text = screen();
  EXPECT_THAT(text, HasSubstr("NavigationBar [image=\"ic_title_menu.png\"] \"Compliance\""));
  EXPECT_THAT(text, HasSubstr("ImageView \"img_compliance_false\""));
  EXPECT_THAT(text, HasSubstr("Label \"Not compliant\""));
  // The two literals join into one string, so the arrow has to stand on the line directly below
  // row 1.1 and cannot be satisfied by an arrow in another row.
  EXPECT_THAT(text, HasSubstr("Cell 1.1 \"Required and forbidden apps\" status=\"img_compliance_small_false\"\n"
                              "    ImageView \"ic_list_arrow.png\""));
  EXPECT_THAT(text, HasSubstr("Cell 1.2 \"Passcode\" status=\"img_compliance_small_true\"\n"));
  EXPECT_THAT(text, Not(HasSubstr("Connection failed")));

  // The rule's apps: the required catalogue app can be installed, nothing is forbidden.
  ASSERT_TRUE(run("select 1.1"));
  text = screen();
  EXPECT_THAT(text, HasSubstr("NavigationBar [Button image=\"ic_title_back.png\"] \"App rules\"\nSegmentedControl "
                              "[*Required apps*|Forbidden apps]"));
  EXPECT_THAT(text, HasSubstr("Label \"Install these apps on this device.\""));
  EXPECT_THAT(text, HasSubstr("Cell 1.1 \"Canteen Menu\"\n    Button \"INSTALL\""));
  ASSERT_TRUE(run("tap INSTALL"));
  // No pumping happens between the tap and this check, so the install has to reach the session
  // within the tap itself. The size is asserted because the lines below index entry 0.
  ASSERT_EQ(session->installed.size(), 1u);
  EXPECT_EQ(session->installed[0]->appUuid(), appUuid("02"));
  // While the install runs the button shows the spinner; the cell follows the version's changes.
  session->installing.insert(session->installed[0].get());
  // The test edits the installing set directly and then posts the change itself. The cell redraws
  // on that notice, so the post is needed both here and after the set is cleared.
  session->installed[0]->postActionTypeChanged();
  EXPECT_THAT(screen(), HasSubstr("Cell 1.1 \"Canteen Menu\"\n    Button\n      ActivityIndicator animating"));
  session->installing.clear();
  session->installed[0]->postActionTypeChanged();
  EXPECT_THAT(screen(), HasSubstr("Cell 1.1 \"Canteen Menu\"\n    Button \"INSTALL\"\n"));
  ASSERT_TRUE(run("tap Forbidden apps"));
  EXPECT_THAT(screen(), HasSubstr("Label \"No app is forbidden.\""));

  // The server notes the install (its install route's part); back on the status screen a pull
  // asks the server to evaluate the device, empties the list at once and shows the new answer.
  server->inspect([](demo::DemoData& data) { demo::complianceAppInstalled(data, kDevice, appUuid("02")); });
  ASSERT_TRUE(run("back"));
  ASSERT_TRUE(container->statusScreen()->tableView()->scroll(ScrollDirection::up));  // the driver's "scroll up"
  EXPECT_EQ(session->deviceRefreshes, 1);
  // Read before settle() on purpose: the spinner and the emptied list exist only until the answer
  // arrives, and pumping first would miss them.
  text = screen();
  EXPECT_THAT(text, HasSubstr("RefreshControl refreshing"));
  EXPECT_THAT(text, Not(HasSubstr("Cell 1.1")));
  settle();
  text = screen();
  EXPECT_THAT(text, HasSubstr("ImageView \"img_compliance_true\""));
  EXPECT_THAT(text, HasSubstr("Label \"Compliant\""));
  EXPECT_THAT(text, HasSubstr("Cell 1.1 \"Required and forbidden apps\" status=\"img_compliance_small_true\"\n"));
  EXPECT_THAT(text, Not(HasSubstr("ic_list_arrow.png")));  // a resolved rule carries no app lists
}

TEST_F(ComplianceScreensTest, CompliantDeviceShowsItsNoticesWithoutAppPages) {
  // Set before open(), whose load asks for this device's state.
  session->deviceUuid = kTeacherTablet;
  open();
  const auto text = screen();
  EXPECT_THAT(text, HasSubstr("ImageView \"img_compliance_true\""));
  EXPECT_THAT(text, HasSubstr("Label \"Compliant\""));
  EXPECT_THAT(text, HasSubstr("Label \"" + localizedStringForKey("compliance_compliant_info") + "\""));
  EXPECT_THAT(text, HasSubstr("Cell 1.1 \"Encryption\" status=\"img_compliance_smalll_notice\"\n"));
  EXPECT_THAT(text, HasSubstr("Cell 1.2 \"System version\" status=\"img_compliance_smalll_notice\"\n"));
  EXPECT_THAT(text, Not(HasSubstr("ic_list_arrow.png")));
  // The driver reports the selection as carried out even though no page opens, so the size of the
  // navigation stack is what proves it.
  ASSERT_TRUE(run("select 1.1"));
  EXPECT_EQ(navigation->viewControllers().size(), 1u);  // rows without apps open nothing
}

TEST_F(ComplianceScreensTest, StorePagesForRequiredStoreAppsAndNoButtonsForForbiddenApps) {
  session->deviceUuid = kStudentTablet;
  open();
  EXPECT_THAT(screen(), HasSubstr("Cell 1.2 \"Passcode\" status=\"img_compliance_small_pending\"\n"));
  ASSERT_TRUE(run("select 1.1"));
  EXPECT_THAT(screen(), HasSubstr("Cell 1.1 \"Atlas of Birds\"\n    Button \"STORE\""));
  ASSERT_TRUE(run("tap STORE"));
  // ElementsAre also fixes the count: one tap opens exactly one page.
  EXPECT_THAT(session->opened, ::testing::ElementsAre("https://store.example/app/id7000001?mt=8"));

  ASSERT_TRUE(run("tap Forbidden apps"));
  const auto text = screen();
  EXPECT_THAT(text, HasSubstr("Label \"Remove these apps from this device.\""));
  EXPECT_THAT(text, HasSubstr("Cell 1.1 \"Arcade Racer\"\n"));
  EXPECT_THAT(text, HasSubstr("Cell 1.2 \"Chat Anywhere\"\n"));
  // The pattern includes the quote after "Button ", so it matches only buttons with a title. The
  // back button is printed as Button image=... and does not count.
  EXPECT_THAT(text, Not(HasSubstr("Button \"")));
}

TEST_F(ComplianceScreensTest, DroppedCachePopsTheAppPagesAndReloads) {
  open();
  ASSERT_TRUE(run("select 1.1"));
  // Held weakly so that the test does not keep the page alive itself; otherwise the expired()
  // check below could not succeed.
  std::weak_ptr<ViewController> appPages = navigation->topViewController();
  ASSERT_TRUE(std::dynamic_pointer_cast<AppComplianceViewController>(appPages.lock()));
  session->resetComplianceViolations();  // as a push or the activation does
  // The page is already popped when the reset returns. The idle run after this check lets queued
  // work release its last references before the page is expected to be gone.
  EXPECT_EQ(navigation->topViewController(), container);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(appPages.expired());  // its observer went with it
  settle();
  EXPECT_THAT(screen(), HasSubstr("Label \"Not compliant\""));
  // One load came from open() and one from the reset.
  EXPECT_EQ(session->complianceLoads, 2);
  session->resetComplianceViolations();  // only the status screen hears it now: one more load
  // The count rises within the reset call, before any pumping. The settle() below then takes in
  // the third answer before the fixture is torn down.
  EXPECT_EQ(session->complianceLoads, 3);
  settle();
}

TEST_F(ComplianceScreensTest, FailedLoadsShowTheErrorLabelOnlyWhenNothingIsShown) {
  // The part before the @ says what happens to the answer, the part after it is the pattern of the
  // requests concerned. The rule stays in force until clearFaults().
  server->addFault(*demo::FaultRule::parse("status=500@.*/complianceViolations"));
  open();
  std::string text = screen();
  // The doubled backslash is meant: the rendered text shows a label's line break as a backslash
  // followed by n.
  EXPECT_THAT(text, HasSubstr("Connection failed\\nPlease try again"));
  EXPECT_THAT(text, Not(HasSubstr("Cell 1.")));

  server->clearFaults();
  ASSERT_TRUE(run("scroll up"));
  settle();
  text = screen();
  EXPECT_THAT(text, Not(HasSubstr("Connection failed")));
  EXPECT_THAT(text, HasSubstr("Cell 1.1"));

  // A failed answer while a model is shown keeps it.
  container->statusScreen()->reloadContent(nullptr);
  // No settle() is needed, as the null answer was handed straight to the screen without starting a
  // load.
  text = screen();
  EXPECT_THAT(text, Not(HasSubstr("Connection failed")));
  EXPECT_THAT(text, HasSubstr("Label \"Not compliant\""));
}

// The error line says what failed: an answer refused for its size or for what its records would
// cost is told as what it is, not as a failed connection.
TEST_F(ComplianceScreensTest, AFailedLoadSaysWhatFailed) {
  const auto costly = platform::testing::scratchPath("compliance-answer");
  {
    // Grows a list of empty records to just over 1 MiB. The start is 14 characters and each round
    // adds 3, so the loop stops after 349521 rounds at 1048577 characters, which makes 349522
    // records. Their number is what gets this answer refused.
    std::string text = R"({"results":[{})";
    while (text.size() < (std::size_t{1} << 20)) text += ",{}";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server is told to send it.
    std::ofstream(costly, std::ios::binary) << text << "]}";
  }
  // Each row pairs a fault with the reason the label has to give. The pad size is computed from
  // kListAnswer.answerBytes, one above it, so the row keeps exceeding the limit if the limit is
  // changed.
  const struct {
    std::string fault;
    std::string said;
  } rows[] = {
      {"status=500@.*/complianceViolations", localizedStringForKey("Connection failed")},
      {"pad=" + std::to_string(brenvoldkit::kListAnswer.answerBytes + 1) + "@.*/complianceViolations",
       platform::NetworkError(platform::NetworkError::Kind::dataLengthExceedsMaximum).localizedDescription()},
      {"body=" + costly.string() + "@.*/complianceViolations",
       platform::NetworkError::recordsTooCostly({}).localizedDescription()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    // The rows' rules all match the same path, so the previous one has to go before the next is
    // added.
    server->clearFaults();
    server->addFault(*demo::FaultRule::parse(row.fault));
    // Emptied so that open() has to load again and nothing kept in the session can stand in for
    // this row's failure.
    session->complianceCache = nullptr;
    open();
    const std::string text = screen();
    // Matched from the label's opening quote to its closing one, so the label may hold nothing
    // besides the expected reason and the retry line.
    EXPECT_THAT(text, HasSubstr("Label \"\u274C  " + row.said + "\\nPlease try again\""));
    EXPECT_THAT(text, Not(HasSubstr("Cell 1.")));
  }
  std::filesystem::remove(costly);
}

}  // namespace
}  // namespace brenvold::catalogtest
