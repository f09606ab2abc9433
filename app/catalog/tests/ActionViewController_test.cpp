// SPDX-License-Identifier: Apache-2.0
// The review form driven through its screen against the demo server.
#include <gtest/gtest.h>

#include "app/catalog/ActionViewController.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/tests/CatalogLoaderFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace brenvold::catalogtest {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

// Drives the review form through its own buttons and text view and compares what it shows, and
// what the demo server stores, with the expected outcome. The fixture prepares the session, open()
// builds a form for one version and pushes it into a visible window, and the tests then tap, type
// or wait. Permissions and workflow steps arrive asynchronously, so a test has to pump the run
// loop before it reads them, while the labels of a plain review can be read right after open().
// Form, navigation controller and window are shared members that a further open() replaces.
class ReviewFormTest : public CatalogLoaderTest {
 protected:
  void SetUp() override {
    CatalogLoaderTest::SetUp();
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    session->rights->splitPermissions = true;
    session->installationStatus = 1;  // installed: no note in the comment
  }
  // Work still queued on the main loop runs here, before the base class takes down its part of the
  // fixture, so that no callback of this test is left to run after that.
  void TearDown() override {
    form.reset();
    window.reset();
    platform::RunLoop::main().runUntilIdle();
    CatalogLoaderTest::TearDown();
  }

  // Gives the session a workflow whose results list holds one active entry. It has to run before
  // open(), because the form receives the session when it is built and the tests check its very
  // first state.
  void withWorkflow() { session->workflow = ReviewWorkflowModel::initWithJson({{"results", {{{"active", true}}}}}); }
  /// Opens the form for a version of the loaded catalogue, pushed over a list screen.
  void open(const char* last3, bool approve) {
    // The list is loaded on the first call and kept, so the table test can open several forms in a
    // row on the same catalogue.
    if (!session->list) loadList();
    auto v = version(last3);
    // ASSERT_TRUE returns from the function it stands in, which is why open() returns void.
    ASSERT_TRUE(v);
    form = ActionViewController::initWithApplication(v, approve, session);
    // A plain screen lies below the form, so that the form can be popped; the tests recognise a
    // closed form by the top controller having changed.
    nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Pushed without animation, so the form is already on top when open() returns.
    nav->pushViewController(form, false);
  }
  // Waits for an answer, not for entries: an empty permission list also sets the optional and ends
  // the wait.
  void waitForPermissions() {
    pumpUntil([&] { return form->permissions().has_value(); });
  }
  // Reads a section as the user would see it, through the cells of the table. A name whose first
  // text run is struck through gets a "~" in front, so "~Teachers" in an expectation means the row
  // Teachers, crossed out.
  std::vector<std::string> rows(int section) {
    std::vector<std::string> out;
    for (int row = 0; row < form->tableView->numberOfRows(section); ++row) {
      const auto cell = form->tableView->cellForRow(platform::ui::IndexPath::forRow(row, section));
      const auto& text = cell->textLabel()->attributedText();
      std::string name = cell->textLabel()->text().value_or("");
      if (text && !text->runs().empty() && text->runs().front().attributes.strikethroughStyle) name = "~" + name;
      out.push_back(name);
    }
    return out;
  }
  std::string screen() { return platform::ui::ScreenText::render(*window); }

  std::shared_ptr<ActionViewController> form;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<platform::ui::Window> window;
};

// The arrows run differently for the two decisions. Approving puts the current state on the left
// and the target on the right; rejecting puts the target on the left and the current state on the
// right. The version's icon stays on the side of the current state: version 012 is in review, so
// its icon is on the left when approving towards Production and on the right when rejecting
// towards Archive.
TEST_F(ReviewFormTest, WhatTheFormShowsPerDecision) {
  const struct {
    const char* what;
    const char* version;
    bool approve;
    const char* left;
    const char* right;
    bool versionOnTheLeft;  // the version's icon; the other side a state's picture
    const char* sentence;   // how the sentence ends
    bool commitEnabled;
    const char* hint;
    std::vector<std::string> permissions;
  } rows_[] = {
      {"approve in review",
       "012",
       true,
       "Review",
       "Production",
       true,
       " moves from Review to Production.",
       true,
       "Add a comment (optional)",
       {"Class 7a", "~Teachers", "Class 8b"}},
      {"approve in development",
       "013",
       true,
       "Development",
       "Review",
       true,
       " moves from Development to Review.",
       true,
       "Add a comment (optional)",
       {"Teachers", "Class 7a"}},
      {"reject released",
       "011",
       false,
       "Review",
       "Production",
       false,
       " moves back from Production to Review.",
       true,
       "Add a comment (optional)",
       {"Class 7a", "~Class 8b", "Teachers"}},
      {"reject in review",
       "012",
       false,
       "Archive",
       "Review",
       false,
       " will be archived.",
       false,
       "Give a reason (required)",
       {"~Class 7a", "~Teachers"}},
      {"reject in development",
       "013",
       false,
       "Archive",
       "Development",
       false,
       " will be archived.",
       true,
       "Add a comment (optional)",
       {"~Teachers"}},
  };
  // No row commits its decision, so the catalogue stays as loaded and the same version can appear
  // in two rows.
  for (const auto& row : rows_) {
    SCOPED_TRACE(row.what);
    open(row.version, row.approve);
    EXPECT_EQ(form->leftIconView->label()->text(), row.left);
    EXPECT_EQ(form->rightIconView->label()->text(), row.right);
    const auto& versionIcon = row.versionOnTheLeft ? form->leftIconView : form->rightIconView;
    const auto& stateIcon = row.versionOnTheLeft ? form->rightIconView : form->leftIconView;
    ASSERT_TRUE(form->application()->iconUrl());
    EXPECT_EQ(versionIcon->appUrl(), form->application()->iconUrl());
    EXPECT_EQ(versionIcon->imgView()->mask(), versionIcon->maskView()) << "a remote icon, rounded";
    // The side without the version must not show the app's own icon, or the two states could not
    // be told apart.
    EXPECT_NE(stateIcon->appUrl(), form->application()->iconUrl());
    const std::string sentence = form->descLabel->text().value_or("");
    EXPECT_TRUE(sentence.ends_with(row.sentence)) << sentence;
    EXPECT_EQ(form->commitButton->isEnabled(), row.commitEnabled);
    EXPECT_EQ(form->commentPlaceholderLabel->text(), row.hint);
    // Everything above is known from the version itself and is checked without pumping the loop;
    // the rows below need the server's answer.
    waitForPermissions();
    EXPECT_EQ(form->tableView->numberOfSections(), 1);
    EXPECT_EQ(rows(0), row.permissions);
  }
}

// Rejecting version 012, which is in review, is the one case of the table above that starts with a
// disabled commit button. The test goes from empty to filled and back to empty, so it covers the
// button and the hint in both directions.
TEST_F(ReviewFormTest, ACommentIsNeededOnlyToRejectFromReview) {
  open("012", false);
  EXPECT_FALSE(form->commitButton->isEnabled());
  EXPECT_FALSE(form->commentPlaceholderLabel->isHidden());
  // Typing reaches the form by itself: the button and the hint change with no further call.
  form->commentTextView->enterText("B");
  EXPECT_TRUE(form->commitButton->isEnabled());
  EXPECT_TRUE(form->commentPlaceholderLabel->isHidden());
  // The return key ends editing; it writes no line break.
  form->commentTextView->becomeFirstResponder();
  form->commentTextView->pressReturn();
  EXPECT_EQ(form->commentTextView->text(), "B");
  EXPECT_FALSE(form->commentTextView->isFirstResponder());
  form->commentTextView->setText("");
  // Setting text from code does not notify the delegate the way typing does, so the test makes the
  // call itself.
  form->textViewDidChange(*form->commentTextView);
  EXPECT_FALSE(form->commitButton->isEnabled());
}

// With a workflow the target of an approval is the next step, which the form has to ask the server
// for. Until the answer is there the sentence and the right label stay empty, so these two checks
// must come before the first pump.
TEST_F(ReviewFormTest, WorkflowApprovalWaitsForTheNextStepAndNamesItsAssignee) {
  withWorkflow();
  open("012", true);
  EXPECT_EQ(form->descLabel->text().value_or(""), "");
  EXPECT_EQ(form->rightIconView->label()->text().value_or(""), "");
  pumpUntil([&] { return form->application()->workflowNextStep() != nullptr; });
  EXPECT_EQ(form->leftIconView->label()->text(), "Content check");
  EXPECT_EQ(form->rightIconView->label()->text(), "Ready to release");
  EXPECT_EQ(form->leftIconView->appUrl(), form->application()->iconUrl());
  // Both sides show the app's icon here, because both are steps of the workflow; without one the
  // right side would carry a state's picture.
  EXPECT_EQ(form->rightIconView->appUrl(), form->application()->iconUrl());
  EXPECT_TRUE(form->descLabel->text().value_or("").ends_with(
      " moves from the step \"Content check\" to the step \"Ready to release\"."))
      << form->descLabel->text().value_or("");
  EXPECT_EQ(form->application()->splitPermissionNextStep(), "REVIEW");
  waitForPermissions();
  // The assignee takes a section of their own in front of the permissions, which move to section
  // 1. Without a workflow the same version has a single section.
  ASSERT_EQ(form->tableView->numberOfSections(), 2);
  EXPECT_EQ(rows(0), std::vector<std::string>{"rick.reviewer"});
  EXPECT_EQ(rows(1), (std::vector<std::string>{"Class 7a", "Teachers"}));
}

// Hands the form answers that carry the ids of app 03 and version 032 while it shows version 012.
// The loop is not pumped in between, so the form's own answers cannot have filled the values
// checked below. The empty permission list matters too: had it been accepted, the optional would
// hold a value.
TEST_F(ReviewFormTest, AnswersForAnotherVersionAreIgnored) {
  withWorkflow();
  open("012", true);
  auto foreign = std::make_shared<ReviewWorkflowStepModel>();
  foreign->name = "Other step";
  form->reviewWorkflowStepLoaded(foreign, appUuid("03"), versionUuid("032"));
  form->permissionsLoaded(PermissionList{}, appUuid("03"), versionUuid("032"));
  EXPECT_EQ(form->application()->workflowNextStep(), nullptr);
  EXPECT_FALSE(form->permissions().has_value());
  EXPECT_EQ(form->rightIconView->label()->text().value_or(""), "");
}

// Version 013 is in development, so approving it sends REVIEW as the new status.
TEST_F(ReviewFormTest, AnAcceptedDecisionClosesTheForm) {
  open("013", true);
  form->commentTextView->enterText("Looks good");
  EXPECT_TRUE(form->commitButton->tap());
  // The indicator spins as soon as the tap returns, before the server has answered.
  EXPECT_TRUE(form->activityIndicator->isAnimating());
  pumpUntil([&] { return nav->topViewController() != form; });
  const auto decisions = serverState("decisions");
  ASSERT_EQ(decisions.size(), 1u);
  EXPECT_EQ(decisions[0]["body"], (demo::Json{{"comment", "Looks good"}, {"releaseStatus", "REVIEW"}}));
  // The fixture still holds the form after it was popped, so its version can be read here.
  EXPECT_EQ(form->application()->releaseStatus(), "REVIEW");
  EXPECT_TRUE(session->alerts.empty());
}

// Fails the first attempt on the server, checks that nothing changed on either side, then removes
// the fault and commits again from the same form.
TEST_F(ReviewFormTest, ARefusedDecisionShowsTheErrorAndKeepsTheForm) {
  open("012", false);
  // The rule matches PUT requests whose path ends in /reject, so loading the catalogue and the
  // permissions is not disturbed.
  server->addFault(*demo::FaultRule::parse("status=500@PUT .*/reject"));
  form->commentTextView->enterText("Broken icon");
  EXPECT_TRUE(form->commitButton->tap());
  // The form takes no input while the request runs; the refusal has to release it again.
  EXPECT_FALSE(form->view()->isUserInteractionEnabled());
  pumpUntil([&] { return !form->application()->isActionRunning(); });
  // The end of the action may leave work queued on the loop; it runs before the alert and the form
  // are checked.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(session->alerts,
            std::vector<std::string>{"Error: The review decision could not be saved. Please try again."});
  EXPECT_EQ(nav->topViewController(), form);
  EXPECT_TRUE(form->view()->isUserInteractionEnabled());
  EXPECT_FALSE(form->activityIndicator->isAnimating());
  EXPECT_EQ(form->application()->releaseStatus(), "REVIEW");
  EXPECT_TRUE(serverState("decisions").empty());
  // What a user sees: the form, the comment kept, and the commit button ready again.
  const auto text = screen();
  EXPECT_NE(text.find("TextView #comment \"Broken icon\""), std::string::npos) << text;
  EXPECT_NE(text.find("Button \"Reject\""), std::string::npos) << text;
  // The search above would also match a disabled button, because "disabled" follows the title;
  // this one rules that out.
  EXPECT_EQ(text.find("Button \"Reject\" disabled"), std::string::npos) << text;

  // The second try goes through.
  server->clearFaults();
  session->alerts.clear();
  // No new comment is typed: the one from the first try is still in place and satisfies the rule
  // for rejecting from review.
  EXPECT_TRUE(form->commitButton->tap());
  EXPECT_TRUE(form->application()->isActionRunning());
  pumpUntil([&] { return !form->application()->isActionRunning(); });
  EXPECT_TRUE(session->alerts.empty());
  // The action ends before the form is known to be gone, so closing is waited for separately.
  pumpUntil([&] { return nav->topViewController() != form; });
  EXPECT_EQ(form->application()->releaseStatus(), "ARCHIVE");
}

// Goes to the permissions with the button and back to the information with a swipe, so both ways
// of switching are covered. Cancel then pops the form at once, without a request and without
// pumping the loop.
TEST_F(ReviewFormTest, TabsSwitchBetweenInformationAndPermissions) {
  open("013", true);
  EXPECT_TRUE(form->leftButton->isSelected());
  EXPECT_TRUE(form->tableView->isHidden());
  EXPECT_TRUE(form->rightButton->tap());
  EXPECT_TRUE(form->rightButton->isSelected());
  EXPECT_FALSE(form->leftButton->isSelected());
  EXPECT_FALSE(form->tableView->isHidden());
  EXPECT_TRUE(form->informationView->isHidden());
  form->swipeRight();
  EXPECT_FALSE(form->informationView->isHidden());
  EXPECT_TRUE(form->cancelButton->tap());
  EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());
}

}  // namespace
}  // namespace brenvold::catalogtest
