// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform::ui {
namespace {

using testing::UiTest;

// Drives the shared Application through launch, state changes, URLs, push and local notifications
// and checks what it reports back. The delegate and the fixture's notification observer append to
// the same string vector, so one comparison checks how delegate calls and posted notifications
// interleave. A test usually launches with the delegate, clears the log of launch entries, acts
// and compares. Where an answer is due later, the test first looks before the main run loop has
// run and then again after runUntilIdle.
class RecordingDelegate : public ApplicationDelegate {
 public:
  // Keeps a reference and no copy, so the vector must outlive every callback. Here it is the
  // fixture's log, which the notification observer writes to as well.
  explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}
  bool applicationDidFinishLaunchingWithOptions(Application&, const LaunchOptions&) override {
    log_.emplace_back("didFinishLaunching");
    return handleLaunchOptions;
  }
  void applicationDidBecomeActive(Application& app) override {
    // The state is read inside the callback, so the word "active" in the log proves the state had
    // changed before the delegate was told. Any other state logs "?" and fails the comparison.
    log_.push_back(std::string("didBecomeActive ") +
                   (app.applicationState() == Application::State::active ? "active" : "?"));
  }
  void applicationWillResignActive(Application&) override { log_.emplace_back("willResignActive"); }
  void applicationDidEnterBackground(Application&) override { log_.emplace_back("didEnterBackground"); }
  void applicationWillEnterForeground(Application&) override { log_.emplace_back("willEnterForeground"); }
  void applicationPerformActionForShortcutItem(Application&, const ShortcutItem& item,
                                               std::function<void(bool)> completion) override {
    log_.push_back("shortcut " + item.type);
    completion(true);
  }
  bool applicationOpenUrl(Application&, const std::string& url, const nlohmann::json&) override {
    log_.push_back("open " + url);
    return true;
  }
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                   const std::vector<std::uint8_t>& token) override {
    log_.push_back("token " + std::to_string(token.size()));
  }
  void applicationDidReceiveRemoteNotification(Application&, const nlohmann::json& payload) override {
    // A payload object without the key logs "push " with nothing after it, because value() falls
    // back to its second argument.
    log_.push_back("push " + payload.value("COMMAND", ""));
  }
  // The answer given from didFinishLaunching. It must be set before launch(), which asks for it
  // before the launch options are handed on.
  bool handleLaunchOptions = true;

 private:
  std::vector<std::string>& log_;
};

class ApplicationTest : public UiTest {
 protected:
  ApplicationTest() {
    // The lambda captures this and writes to log, so it must not run once the fixture is gone.
    token = NotificationCenter::defaultCenter().addObserver(
        "", &Application::shared(), [this](const Notification& n) { log.push_back("posted " + n.name); });
  }
  // Declared before token and so destroyed after it: the vector still exists while the token is
  // being destroyed.
  std::vector<std::string> log;
  NotificationCenter::ObserverToken token;
};

TEST_F(ApplicationTest, LaunchAndStateChangesCallTheDelegateInThePlatformsOrder) {
  auto delegate = std::make_shared<RecordingDelegate>(log);
  LaunchOptions options;
  options.shortcutItem = ShortcutItem{"com.kolvexa.shortcut.Apps", "Apps"};
  Application::shared().launch(delegate, options);
  // The shortcut comes last, after the application is active, and each posted notification follows
  // the delegate call of the same step.
  EXPECT_EQ(log, (std::vector<std::string>{"didFinishLaunching", "posted ApplicationDidFinishLaunchingNotification",
                                           "didBecomeActive active", "posted ApplicationDidBecomeActiveNotification",
                                           "shortcut com.kolvexa.shortcut.Apps"}));
  log.clear();
  Application::shared().enterBackground();
  EXPECT_EQ(Application::shared().applicationState(), Application::State::background);
  Application::shared().enterForeground();
  // Going to the background passes through willResignActive first, and coming back ends with
  // didBecomeActive, so the round trip gives four delegate calls and four notifications.
  EXPECT_EQ(log, (std::vector<std::string>{"willResignActive", "posted ApplicationWillResignActiveNotification",
                                           "didEnterBackground", "posted ApplicationDidEnterBackgroundNotification",
                                           "willEnterForeground", "posted ApplicationWillEnterForegroundNotification",
                                           "didBecomeActive active", "posted ApplicationDidBecomeActiveNotification"}));
}

TEST_F(ApplicationTest, LaunchOptionsAreNotHandledWhenLaunchingSaysNo) {
  auto delegate = std::make_shared<RecordingDelegate>(log);
  delegate->handleLaunchOptions = false;
  LaunchOptions options;
  options.url = "brenvold://invite";
  Application::shared().launch(delegate, options);
  EXPECT_EQ(std::count(log.begin(), log.end(), "open brenvold://invite"), 0);
  // The refusal concerned the launch options alone: the same URL delivered after launch reaches
  // the delegate, whose true comes back as the result.
  EXPECT_TRUE(Application::shared().deliverUrl("brenvold://invite"));
}

TEST_F(ApplicationTest, OpeningUrlsIsRecordedAndAnsweredFromTheSchemeRegistry) {
  auto& app = Application::shared();
  // Registered in capitals and asked for in lower case below, which shows that schemes match
  // without regard to case.
  app.registerOpenableScheme("HTTPS");
  EXPECT_TRUE(app.canOpenURL("https://store.example/app"));
  EXPECT_FALSE(app.canOpenURL("itms-services://?action=download"));
  EXPECT_FALSE(app.canOpenURL("no scheme here"));
  EXPECT_TRUE(app.canOpenURL(Application::openSettingsURLString));
  std::vector<bool> answers;
  app.open("itms-services://?action=download", {}, [&](bool ok) { answers.push_back(ok); });
  app.open("https://store.example/app", {}, [&](bool ok) { answers.push_back(ok); });
  // Neither completion has run yet although both open() calls returned. The run loop delivers
  // them, in the order of the calls.
  EXPECT_TRUE(answers.empty());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  // The refused URL counts too: two were asked for, one was opened, and both are recorded.
  EXPECT_EQ(app.openedUrls().size(), 2u);
  app.setApplicationIconBadgeNumber(3);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
}

TEST_F(ApplicationTest, AnInstallLinkTakesTheFrontUntilTheSystemsPromptIsAnswered) {
  auto delegate = std::make_shared<RecordingDelegate>(log);
  auto& app = Application::shared();
  app.launch(delegate);
  app.registerOpenableScheme("itms-services");
  app.registerOpenableScheme("https");
  log.clear();
  app.open("https://store.example/app");
  EXPECT_TRUE(log.empty()) << "a web page opens without a prompt";
  app.open("itms-services://?action=download-manifest");
  // The state changes inside open() itself, before the run loop turns. Running the loop then
  // answers the prompt and makes the application active again.
  EXPECT_EQ(app.applicationState(), Application::State::inactive);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"willResignActive", "posted ApplicationWillResignActiveNotification",
                                           "didBecomeActive active", "posted ApplicationDidBecomeActiveNotification"}));
  // From the background the link changes nothing of the application's state.
  app.enterBackground();
  log.clear();
  app.open("itms-services://?action=download-manifest");
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(app.applicationState(), Application::State::background);
}

TEST_F(ApplicationTest, TheSystemsPartOfPushIsPlayedByTheTest) {
  auto delegate = std::make_shared<RecordingDelegate>(log);
  Application::shared().launch(delegate);
  log.clear();
  Application::shared().registerForRemoteNotifications();
  // Registering is merely counted. No token arrives until the test delivers one, here of four
  // bytes, hence "token 4" in the log.
  EXPECT_EQ(Application::shared().remoteNotificationRegistrationCount(), 1);
  Application::shared().deliverDeviceToken({1, 2, 3, 4});
  Application::shared().deliverRemoteNotification({{"aps", {{"alert", "Hi"}}}, {"COMMAND", "REFRESH"}});
  EXPECT_EQ(log, (std::vector<std::string>{"token 4", "push REFRESH"}));
}

TEST_F(ApplicationTest, LocalNotificationsAreRecordedAndTheAuthorisationAnswerComesLater) {
  struct Present : UserNotificationCenterDelegate {
    unsigned willPresent(UserNotificationCenter&, const NotificationRequest&) override {
      return AuthorizationOptions::badge | AuthorizationOptions::sound | AuthorizationOptions::alert;
    }
  };
  auto& center = UserNotificationCenter::current();
  center.setAuthorizationAnswer(false);
  // Optional, to tell "not answered yet" from "refused". EXPECT_FALSE below checks that it is
  // empty, while the later EXPECT_EQ with false needs a value to be there.
  std::optional<bool> granted;
  center.requestAuthorization(7, [&](bool ok, const std::optional<std::string>&) { granted = ok; });
  EXPECT_FALSE(granted);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(granted, false);

  center.add({"n1", {"Notification", "Installed", true}, 1.0});
  // The same identifier replaces the pending request instead of adding one, so three calls leave
  // two requests and "n1" reads "Replaced".
  center.add({"n1", {"Notification", "Replaced", true}, 1.0});
  center.add({"n2", {"Notification", "Other", true}, 2.0});
  ASSERT_EQ(center.pendingNotificationRequests().size(), 2u);
  EXPECT_EQ(center.pendingNotificationRequests()[0].content.body, "Replaced");
  auto present = std::make_shared<Present>();
  center.setDelegate(present);
  // Refused: the notification leaves the pending list and arrives nowhere.
  EXPECT_EQ(center.deliver("n2"), std::nullopt);
  EXPECT_EQ(center.pendingNotificationRequests().size(), 1u);
  EXPECT_TRUE(center.deliveredNotifications().empty());
  center.setAuthorizationAnswer(true);
  // The result is what the delegate's willPresent returned, the three options or-ed together.
  // Delivery takes the request off the pending list, so a second deliver of "n1" finds nothing.
  EXPECT_EQ(center.deliver("n1"), 7u);
  EXPECT_EQ(center.deliver("n1"), std::nullopt);
  ASSERT_EQ(center.deliveredNotifications().size(), 1u);
  EXPECT_EQ(center.deliveredNotifications()[0].content.body, "Replaced");
  center.removeAllPendingNotificationRequests();
  EXPECT_TRUE(center.pendingNotificationRequests().empty());
}

}  // namespace
}  // namespace platform::ui
