// SPDX-License-Identifier: Apache-2.0
#include "app/login/SharedDeviceMainScreenController.h"

#include <gtest/gtest.h>

#include "LoginScreenTestSupport.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/FakeUrlSession.h"

namespace brenvold {
namespace {

using platform::Seconds;

// Runs the shared-device main screen against a fake URL session and a clock moved by hand, to
// check the countdown after a sign-in and the logout button. RecordingDependencies supplies the
// server address and keeps the fake session, whose recorded calls show whether a policy refresh
// was sent. The fixture installs it for the whole API and signs a user in before a test creates
// its screen. Tests then advance the clock and run the main loop after each step, since due work
// is handled there. The helpers waiting() and normal() describe the two states the screen may be
// in.
class RecordingDependencies final : public brenvoldkit::BrenvoldApiDependencies {
 public:
  std::shared_ptr<platform::testing::FakeUrlSession> session = std::make_shared<platform::testing::FakeUrlSession>();
  Seconds requestTimeout() const override { return Seconds(60); }
  std::optional<std::string> primaryServerUrl() const override { return "https://srv.example"; }
  void prepare(platform::URLRequest&) const override {}
  std::shared_ptr<platform::URLSession> urlSession() const override { return session; }
  std::optional<std::string> fallbackServerUrl() const override { return std::nullopt; }
};

class SharedDeviceTest : public testing::LoginScreenTest {
 protected:
  SharedDeviceTest() {
    // The API setup is global, so it has to be in place before a screen can send a request; the
    // destructor takes it out again so that the next test does not inherit this session.
    brenvoldkit::setupBrenvoldApi(dependencies);
    auto authorization = std::make_shared<brenvoldkit::UserInfoWrapper>();
    authorization->user = std::make_shared<brenvoldkit::User>();
    authorization->user->name = "sam.student";
    // The organization has no name, which lets the first test check that its label stays without
    // text.
    authorization->organization = std::make_shared<brenvoldkit::Organization>();
    modern->setCurrentAuthorization(authorization);
  }
  ~SharedDeviceTest() override { brenvoldkit::setupBrenvoldApi(nullptr); }

  std::shared_ptr<SharedDeviceMainScreenController> showScreen() {
    auto screen = std::make_shared<SharedDeviceMainScreenController>(session);
    show(screen);
    return screen;
  }
  // Checks the whole waiting state at once. Together with normal() it covers the same controls
  // with opposite values, so a screen that switched just some of them satisfies neither.
  static bool waiting(const SharedDeviceMainScreenController& screen) {
    return !screen.countdownView->isHidden() && screen.infoView->isHidden() && screen.loadingIndicator->isAnimating() &&
           !screen.menuButton->isEnabled() && !screen.logoutButton->isEnabled() && screen.logoutButton->isHidden();
  }
  static bool normal(const SharedDeviceMainScreenController& screen) {
    return screen.countdownView->isHidden() && !screen.infoView->isHidden() &&
           !screen.loadingIndicator->isAnimating() && screen.menuButton->isEnabled() &&
           screen.logoutButton->isEnabled() && !screen.logoutButton->isHidden();
  }

  std::shared_ptr<RecordingDependencies> dependencies = std::make_shared<RecordingDependencies>();
};

TEST_F(SharedDeviceTest, AfterASignInItWaitsRefreshesThePolicyAndEnds) {
  modern->setDeviceRecord(std::make_shared<brenvoldkit::Device>());
  // This uuid becomes the device part of the refresh path checked below.
  modern->managedDevice().device->uuid = "d-1";
  modern->setSharedLoginCountdownDue(true);
  auto screen = showScreen();
  // Showing the screen uses up the flag, so a screen shown later does not start another countdown.
  EXPECT_FALSE(modern->sharedLoginCountdownDue());
  EXPECT_TRUE(waiting(*screen));
  EXPECT_EQ(screen->userLabel->text(), "\U0001F464 sam.student");
  EXPECT_EQ(screen->organizationLabel->text(), std::nullopt);  // no bare school character

  // 9.9 seconds is just short of the ten-second wait; the next 0.1 reaches it, which pins the
  // moment of the request from both sides.
  clock->advance(Seconds(9.9));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(dependencies->session->calls().empty());
  clock->advance(Seconds(0.1));
  platform::RunLoop::main().runUntilIdle();
  const auto calls = dependencies->session->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request.url().absoluteString(),
            "https://srv.example/brenvold/api/v1/devices/d-1/policy/refreshes");
  EXPECT_EQ(calls[0].request.httpMethod(), "POST");
  // Sending the refresh does not end the wait: the controls stay locked for another ten seconds,
  // 20 in all.
  EXPECT_TRUE(waiting(*screen));

  clock->advance(Seconds(10));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(normal(*screen));
}

TEST_F(SharedDeviceTest, WithoutADeviceRecordTheCountdownStillEnds) {
  modern->setSharedLoginCountdownDue(true);
  auto screen = showScreen();
  // The steps are taken one at a time with a loop run between them, so that whatever the first ten
  // seconds set off can schedule its own wait before the clock moves on.
  for (int step = 0; step < 2; ++step) {
    clock->advance(Seconds(10));
    platform::RunLoop::main().runUntilIdle();
  }
  // With no device record there is no uuid to build the path from, so the request is left out, yet
  // the screen still unlocks.
  EXPECT_TRUE(dependencies->session->calls().empty());
  EXPECT_TRUE(normal(*screen));
}

TEST_F(SharedDeviceTest, AScreenGoneBeforeTheRefreshSendsNothing) {
  modern->setDeviceRecord(std::make_shared<brenvoldkit::Device>());
  modern->managedDevice().device->uuid = "d-1";
  modern->setSharedLoginCountdownDue(true);
  {
    // The screen is not put in a window, so that it can go away at the end of this block; its
    // loading and appearance are therefore called by hand to start the countdown.
    auto screen = std::make_shared<SharedDeviceMainScreenController>(session);
    screen->loadViewIfNeeded();
    screen->viewWillAppear(false);
  }
  for (int step = 0; step < 2; ++step) {
    clock->advance(Seconds(10));
    platform::RunLoop::main().runUntilIdle();
  }
  // The 20 seconds pass after the screen is gone, so its countdown must neither keep it alive nor
  // send the refresh without it.
  EXPECT_TRUE(dependencies->session->calls().empty());
}

TEST_F(SharedDeviceTest, WithoutTheFlagItIsNormalAtOnceAndLogoutPostsWithTheScreen) {
  auto screen = showScreen();
  EXPECT_TRUE(normal(*screen));
  // The sender is kept as a plain address and is just compared with the screen, never used as an
  // object.
  const void* sender = nullptr;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "BrenvoldLogout", nullptr, [&](const platform::Notification& n) { sender = n.object; });
  screen->logoutButton->tap();
  EXPECT_EQ(sender, screen.get());
}

}  // namespace
}  // namespace brenvold
