// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <thread>

#include "app/components/GrayscaleAlertView.h"
#include "app/components/ShowAlert.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::RunLoop;
using platform::Seconds;
using platform::ui::AlertController;
using platform::ui::AlertView;
using platform::ui::ViewController;

// Checks alerts from showing to dismissal: blocked alerts, cancelling the visible ones, a button
// tap and the showAlert helper. The fixture puts a root controller on screen and gives its alerts
// one shared delegate log, whose lines the tests compare with the expected order of calls.
// Blocking and the list of visible alerts are reached through static functions, so they outlast a
// single alert and the fixture resets them after each test.
class AlertDelegateLog : public platform::ui::AlertViewDelegate {
 public:
  void clickedButtonAtIndex(AlertView& alert, long index) override { record(alert, "clicked", index); }
  void willDismissWithButtonIndex(AlertView& alert, long index) override { record(alert, "will", index); }
  void didDismissWithButtonIndex(AlertView& alert, long index) override { record(alert, "did", index); }
  std::vector<std::string> calls;

 private:
  // Writes one line per call as title, event and button index, such as "Tapped clicked 1". The
  // title lets a test tell apart alerts that share the log.
  void record(AlertView& alert, const char* event, long index) {
    calls.push_back(alert.title().value_or("") + " " + event + " " + std::to_string(index));
  }
};

class AlertsTest : public platform::ui::testing::UiTest {
 protected:
  // The root is already created here although it is declared further down, because default member
  // initializers run before the constructor body.
  AlertsTest() { show(root); }
  // Undoes the state shared between tests. The root and the log are still alive at this point,
  // since members are destroyed after this body, so cancelling can still reach them.
  ~AlertsTest() override {
    GrayscaleAlertView::unblockAlertViews();
    GrayscaleAlertView::cancelVisibleAlertViews();
  }
  // The tests expect index 0 for "Cancel" and index 1 for "Retry".
  std::shared_ptr<GrayscaleAlertView> makeAlert(const std::string& title) {
    return std::make_shared<GrayscaleAlertView>(title, "message", log, "Cancel", std::vector<std::string>{"Retry"});
  }

  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<AlertDelegateLog> log = std::make_shared<AlertDelegateLog>();
};

TEST_F(AlertsTest, ABlockedAlertStaysOffScreenAndCancelsItselfShortlyAfter) {
  GrayscaleAlertView::blockAlertViews();
  auto alert = makeAlert("Blocked");
  alert->show();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // A blocked alert counts as visible although nothing is presented.
  EXPECT_EQ(GrayscaleAlertView::visibleAlertViews(), (std::vector{alert}));
  // The delay is checked in two halves: nothing has been reported after 0.005 seconds, and the
  // cancel has come by 0.01 seconds.
  RunLoop::main().advance(Seconds(0.005));
  EXPECT_TRUE(log->calls.empty());
  RunLoop::main().advance(Seconds(0.005));
  // No "did" line is expected here, unlike for an alert that was on screen.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Blocked will 0", "Blocked clicked 0"}));
  EXPECT_TRUE(GrayscaleAlertView::visibleAlertViews().empty());

  GrayscaleAlertView::unblockAlertViews();
  alert = makeAlert("Shown");
  alert->show();
  EXPECT_EQ(root->presentedViewController(), alert->alertController());
}

TEST_F(AlertsTest, CancellingVisibleAlertsReportsTheCancelIndexAndEmptiesTheList) {
  auto first = makeAlert("First");
  first->show();
  auto second = makeAlert("Second");  // over the first one
  second->show();
  EXPECT_EQ(GrayscaleAlertView::visibleAlertViews(), (std::vector{first, second}));

  GrayscaleAlertView::cancelVisibleAlertViews();
  // Alerts are cancelled in the order they were shown, and all four lines of the first come before
  // those of the second. Each one reports "will" both before and after "clicked".
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"First will 0", "First clicked 0", "First will 0", "First did 0", "Second will 0",
                                      "Second clicked 0", "Second will 0", "Second did 0"}));
  EXPECT_TRUE(GrayscaleAlertView::visibleAlertViews().empty());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertsTest, ATapOnAButtonTakesTheAlertOffTheVisibleList) {
  auto alert = makeAlert("Tapped");
  alert->show();
  ASSERT_TRUE(alert->alertController()->chooseAction("Retry"));
  RunLoop::main().runUntilIdle();
  // A tap reports "clicked" ahead of "will", and "will" just once, which differs from the cancel
  // order above.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Tapped clicked 1", "Tapped will 1", "Tapped did 1"}));
  EXPECT_TRUE(GrayscaleAlertView::visibleAlertViews().empty());
}

TEST_F(AlertsTest, ShowAlertPresentsOnTheMainQueueWithKeysAsTheirOwnText) {
  // The thread is joined before the check, so a null presented controller shows that the finished
  // call left its work to the main loop. The join also keeps the captured `this` valid.
  std::thread([this] { showAlert(root, "Failed to reload lesson", "Please try again"); }).join();
  EXPECT_EQ(root->presentedViewController(), nullptr);  // not before the main loop's next pass
  RunLoop::main().runUntilIdle();
  auto alert = std::dynamic_pointer_cast<AlertController>(root->presentedViewController());
  // Stops the test here, because the lines below dereference the alert.
  ASSERT_TRUE(alert);
  EXPECT_EQ(platform::ui::ScreenText::render(*alert->view()),
            "Alert \"Failed to reload lesson\" message=\"Please try again\"\n"
            "  Action \"OK\"\n");
  EXPECT_TRUE(alert->chooseAction("OK"));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace brenvold
