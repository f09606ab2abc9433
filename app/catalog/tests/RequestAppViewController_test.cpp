// SPDX-License-Identifier: Apache-2.0
// The public store request form against the demo server.
#include <gtest/gtest.h>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/RequestAppViewController.h"
#include "app/components/GrayscaleAlertView.h"
#include "app/session/PublicAppModel.h"
#include "app/session/tests/CatalogLoaderFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold::catalogtest {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

/// The request sheet's part: a screen that embeds the form and shows its sending state.
class SheetScreen : public ViewController,
                    public ApplicationActionEmbeddingView,
                    public RequestAppViewControllerEmbeddingView {
 public:
  std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>();
  // Keeps every state in order instead of just the latest, so a test can tell one clean true,
  // false pair from repeated or missing calls.
  std::vector<bool> sendingStates;
  // The base call comes first because it provides the view() that the container is added to.
  void loadView() override {
    ViewController::loadView();
    view()->addSubview(container);
  }
  // The latest state counts; before the first call to setIsSending() the answer is false.
  bool isSending() const override { return !sendingStates.empty() && sendingStates.back(); }
  void setIsSending(bool sending) override { sendingStates.push_back(sending); }
  std::shared_ptr<platform::ui::View> containerView() const override { return container; }
};

// Pushes the form onto a navigation stack above an empty root screen, so the stack holds two
// controllers while the form is open and one after it has closed. Sending ends through the run
// loop, which is why tests pump until isSending() turns false.
class RequestFormTest : public CatalogLoaderTest {
 protected:
  void SetUp() override {
    CatalogLoaderTest::SetUp();
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  // Alerts are tracked outside the fixture, so one left visible would be picked up by the next
  // test's shownHint().
  void TearDown() override {
    GrayscaleAlertView::cancelVisibleAlertViews();
    platform::RunLoop::main().runUntilIdle();
    CatalogLoaderTest::TearDown();
  }

  // The model gets only an id and a name. The push is not animated, so the form is on top as soon
  // as this returns.
  std::shared_ptr<RequestAppViewController> open(const char* id, const char* name) {
    auto app = PublicAppModel::initWithJson({{"id", id}, {"name", name}}, session);
    auto form = RequestAppViewController::initWithPublicApplication(app);
    nav->pushViewController(form, false);
    return form;
  }
  // False means that at least one of the two buttons is disabled.
  static bool barButtonsEnabled(RequestAppViewController& form) {
    return form.navigationItem()->leftBarButtonItem()->isEnabled() &&
           form.navigationItem()->rightBarButtonItem()->isEnabled();
  }
  // Takes the last alert in the list. Nullopt stands for no alert at all, which is what a row
  // without a hint expects.
  std::optional<std::string> shownHint() {
    const auto alerts = GrayscaleAlertView::visibleAlertViews();
    if (alerts.empty()) return std::nullopt;
    return alerts.back()->message();
  }

  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
  std::shared_ptr<NavigationController> nav;
};

// Takes one form per row through a whole request: free, locked while sending, then free again
// whether the request succeeded, was refused or failed. A form closes itself only after success;
// otherwise it stays with a hint and the test cancels it.
TEST_F(RequestFormTest, EveryEndingOfARequestEndsItsSendingState) {
  const struct {
    const char* what;
    const char* id;
    const char* name;
    const char* comment;
    // Empty means no fault rule, so the answer comes from the demo server's own data, as in the
    // "refused earlier" row.
    const char* fault;
    bool closes;
    const char* hint;         // the alert's text when the form stays
    std::int64_t kept;        // the result kept for the store app; 0 for none
    const char* actionAfter;  // the header's action once answered
  } cases[] = {
      {"requested", "7000001", "Atlas of Birds", "For class 7a", "", true, nullptr, ActionType::requested, nullptr},
      {"refused earlier", "7000003", "C++ Primer Cards", "", "", false, "A request for this app was rejected.",
       ActionType::rejected, "REJECTED"},
      {"server error", "7000002", "R&D Notebook", "", "status=500@POST .*/apps/requests", false,
       "The request could not be sent. Please try again.", 0, "REQUEST"},
      {"connection dropped", "7000002", "R&D Notebook", "", "drop@POST .*/apps/requests", false,
       "The request could not be sent. Please try again.", 0, "REQUEST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server->clearFaults();
    if (*c.fault) server->addFault(*demo::FaultRule::parse(c.fault));
    // Two rows use the same app id, so a result kept from one would otherwise show up in the next.
    session->publicAppInfos.clear();
    const auto form = open(c.id, c.name);
    EXPECT_FALSE(form->publicAppModel()->showRequestButton());  // hidden in lists while the form is open
    form->commentTextView->enterText(c.comment);
    EXPECT_TRUE(form->navigationItem()->rightBarButtonItem()->tap());
    // Checked before the run loop is pumped: the form has to be locked by the time the tap
    // returns.
    EXPECT_TRUE(form->isSending());
    EXPECT_FALSE(barButtonsEnabled(*form));
    EXPECT_FALSE(form->view()->isUserInteractionEnabled());
    // The sending state may end before the pop or the alert is done, so the loop is also run until
    // idle before the checks.
    pumpUntil([&] { return !form->isSending(); });
    platform::RunLoop::main().runUntilIdle();

    EXPECT_TRUE(barButtonsEnabled(*form));
    EXPECT_TRUE(form->view()->isUserInteractionEnabled());
    EXPECT_FALSE(form->activityIndicator->isAnimating());
    // The test's own reference keeps the form alive after it is popped, so its views can still be
    // inspected below.
    EXPECT_EQ(nav->topViewController() != form, c.closes);
    EXPECT_EQ(shownHint(), c.hint ? std::optional<std::string>(c.hint) : std::nullopt);
    EXPECT_EQ(form->topHeaderView->appLabel()->text(), c.name);
    if (c.actionAfter) {
      // A request that failed on the way leaves REQUEST in place, so the user can try again; a
      // refusal changes it to REJECTED.
      EXPECT_EQ(form->topHeaderView->actionButton()->titleForState(platform::ui::ControlState::normal), c.actionAfter);
    }
    const auto kept = session->publicAppInfos.find(c.id);
    // A missing entry is read as 0, matching the table's value for nothing kept.
    EXPECT_EQ(kept == session->publicAppInfos.end() ? 0 : kept->second, c.kept);
    GrayscaleAlertView::cancelVisibleAlertViews();
    // A form that closed itself is already off the stack. The others are cancelled here, so each
    // row ends with only the root screen.
    if (!c.closes) form->onCancel();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(form->publicAppModel()->showRequestButton());
  }
  // The comment goes along only when one was written.
  const auto bodies = serverState("storeRequestBodies");
  // Only the first two bodies are looked at, from the rows without a fault: the first wrote a
  // comment, the second left it empty. At least two is enough, so the check does not depend on
  // whether faulted requests are recorded.
  ASSERT_GE(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["comment"], "For class 7a");
  EXPECT_FALSE(bodies[1].contains("comment"));
}

TEST_F(RequestFormTest, ARequestThatCannotStartLeavesTheFormFree) {
  const auto form = open("7000001", "Atlas of Birds");
  // Removed only after the form is open, so it is the start of the request that fails. Nothing is
  // pumped afterwards: the form has to be free when onSave() returns.
  session->older->server = std::nullopt;
  form->onSave();
  EXPECT_FALSE(form->isSending());
  EXPECT_TRUE(barButtonsEnabled(*form));
}

TEST_F(RequestFormTest, TheEmbeddedFormTellsItsScreenWhileSending) {
  auto sheet = std::make_shared<SheetScreen>();
  nav->present(sheet, false);
  ApplicationActionHandler handler{session, nullptr};
  auto app = PublicAppModel::initWithJson({{"id", "7000002"}, {"name", "R&D Notebook"}}, session);
  handler.handleAction(ActionType::request, app, sheet, true);
  // Here the form is embedded as a child of the sheet and not pushed, so it is found among the
  // sheet's children.
  ASSERT_EQ(sheet->childViewControllers().size(), 1u);
  const auto form = std::dynamic_pointer_cast<RequestAppViewController>(sheet->childViewControllers()[0]);
  ASSERT_TRUE(form);
  // What a user sees of the form.
  const auto text = platform::ui::ScreenText::render(*window);
  EXPECT_NE(text.find("Cell #cell \"R&D Notebook\" \"Free\""), std::string::npos) << text;
  EXPECT_NE(text.find("TextView #comment \"\""), std::string::npos) << text;
  EXPECT_NE(text.find("Label \"Why do you need this app? (optional)\""), std::string::npos) << text;

  form->commentTextView->enterText("Lab");
  EXPECT_TRUE(form->commentPlaceholderLabel->isHidden());
  form->onSave();
  pumpUntil([&] { return !form->isSending(); });
  platform::RunLoop::main().runUntilIdle();
  // Exactly one start and one end; a repeated call with the same state would fail here.
  EXPECT_EQ(sheet->sendingStates, (std::vector<bool>{true, false}));
  EXPECT_EQ(nav->presentedViewController(), nullptr);  // the sheet closes with the form
}

}  // namespace
}  // namespace brenvold::catalogtest
