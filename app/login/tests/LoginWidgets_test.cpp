// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginWidgets.h"

#include <gtest/gtest.h>

#include "app/login/LoginTheme.h"
#include "app/login/tests/LoginTestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

using platform::ui::AlertController;

// Drives the login helpers (alerts, keyboard, shared-device label, theme) through the calls and
// notifications they react to, then reads the resulting view state. The fixture gives the alert
// tests one parent controller inside a key window: AlertsHelper presents on it, and the tests look
// there for what is on screen. foreground() stands in for the app returning from the background,
// which is what triggers a pending retry. The keyboard, label and theme tests build their own
// views and leave that parent alone.
class LoginWidgetsTest : public LoginTest {
 protected:
  LoginWidgetsTest() {
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
  }
  void foreground() {
    platform::NotificationCenter::defaultCenter().post(platform::ui::Application::willEnterForegroundNotification);
    pump();
  }
  // Null both when nothing is presented and when the presented controller is not an alert, because
  // the cast fails in the second case.
  std::shared_ptr<AlertController> shownAlert() const {
    return std::dynamic_pointer_cast<AlertController>(parent->presentedViewController());
  }

  std::shared_ptr<platform::ui::ViewController> parent = std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
};

TEST_F(LoginWidgetsTest, ForegroundRetriesOnceAndOnlyTheNewestAlert) {
  AlertsHelper alerts(parent);
  std::vector<std::string> retries;
  alerts.showRetryAlert("First", "m", [&] { retries.emplace_back("first"); });
  // Dismissing by code chooses no action, so the first retry is still pending when the second
  // alert replaces it.
  parent->dismiss(false);
  pump();
  alerts.showRetryAlert("Second", "m", [&] { retries.emplace_back("second"); });
  foreground();
  EXPECT_EQ(retries, std::vector<std::string>{"second"});
  EXPECT_FALSE(parent->presentedViewController());
  EXPECT_FALSE(alerts.hasPresented());
  // The retry was used up by the first return, so a second one must leave the count at 1.
  foreground();
  EXPECT_EQ(retries.size(), 1u);
}

TEST_F(LoginWidgetsTest, RetryButtonForgetsTheForegroundRetry) {
  AlertsHelper alerts(parent);
  int retries = 0;
  alerts.showRetryAlert("Connection failed", "Please try again", [&] { ++retries; });
  // Choosing the action runs the retry and must also drop the pending one, or the return to the
  // foreground below would count a second retry.
  ASSERT_TRUE(shownAlert()->chooseAction("Retry"));
  pump();
  EXPECT_EQ(retries, 1);
  foreground();
  EXPECT_EQ(retries, 1);
}

TEST_F(LoginWidgetsTest, ForegroundWithAnotherScreenPresentedDoesNotRetry) {
  AlertsHelper alerts(parent);
  int retries = 0;
  alerts.showRetryAlert("Connection failed", "Please try again", [&] { ++retries; });
  parent->dismiss(false);
  pump();
  // The alert is gone, but its retry is still pending; a different controller on the parent must
  // hold it back.
  parent->present(std::make_shared<platform::ui::ViewController>(), false);
  foreground();
  EXPECT_EQ(retries, 0);
}

TEST_F(LoginWidgetsTest, KeyboardMovesTheConstraintByHeightAndMargin) {
  auto view = std::make_shared<platform::ui::View>();
  auto constraint = view->bottomAnchor().constraintEqualTo(view->topAnchor());
  KeyboardHelper helper(constraint, view, 8);
  auto& center = platform::NotificationCenter::defaultCenter();
  using platform::ui::Keyboard;
  center.post(Keyboard::willShowNotification, nullptr,
              {{Keyboard::frameEndUserInfoKey, Keyboard::toJson({0, 400, 320, 216})},
               {Keyboard::animationDurationUserInfoKey, 0.25},
               {Keyboard::animationCurveUserInfoKey, 7}});
  // The keyboard height of 216 plus the margin of 8 gives 224.
  EXPECT_EQ(constraint->constant(), 224);
  center.post(Keyboard::willHideNotification);
  EXPECT_EQ(constraint->constant(), 0);
  // An unreadable frame counts as height 0, so just the margin of 8 remains; hiding, by contrast,
  // goes back to 0.
  center.post(Keyboard::willShowNotification, nullptr, {{Keyboard::frameEndUserInfoKey, "not a frame"}});
  EXPECT_EQ(constraint->constant(), 8);
}

TEST_F(LoginWidgetsTest, SharedDeviceLabelNamesDeviceAndOrganization) {
  SharedDeviceLabel label;
  label.awakeFromNib();
  EXPECT_TRUE(label.isHidden());
  label.setOrganization("Springfield School");
  EXPECT_FALSE(label.isHidden());
  ASSERT_TRUE(label.attributedText());
  const auto& text = *label.attributedText();
  std::string device = platform::ui::Device::current().name;
  EXPECT_EQ(text.string(), device + "\nBrenvold Shared Device\nSpringfield School\n");
  // Adding 1 to the device name's length steps over the line break, to the first character of the
  // second line.
  EXPECT_EQ(text.attributesAt(device.size() + 1).font, platform::Font::boldSystemFont(16));
  EXPECT_EQ(text.attributesAt(0).lineSpacing, 1.6);
  label.setOrganization(std::nullopt);
  EXPECT_TRUE(label.isHidden());
}

TEST_F(LoginWidgetsTest, OnlyTheLightThemeUnderlinesTheField) {
  for (bool light : {true, false}) {
    auto field = std::make_shared<platform::ui::TextField>();
    LoginTheme(light).styleTextField(*field);
    EXPECT_EQ(field->layer().cornerRadius, 4);
    // The underline is a subview of the field, so counting subviews tells the two themes apart.
    EXPECT_EQ(field->subviews().size(), light ? 1u : 0u) << light;
  }
}

}  // namespace
}  // namespace brenvold::testing
