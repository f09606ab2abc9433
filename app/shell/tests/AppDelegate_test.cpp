// SPDX-License-Identifier: Apache-2.0
#include "app/shell/AppDelegate.h"

#include <gtest/gtest.h>

#include "app/login/AppLoginCoordinator.h"
#include "app/login/InvitationAcceptanceToken.h"
#include "app/login/InvitationAcceptanceViewController.h"
#include "app/session/ApplicationDelegate.h"
#include "app/shell/tests/ProgramFixture.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

using platform::ui::Application;

/// An invitation link of `host` for the user "u-invited".
std::string invitationLink(const std::string& scheme, const std::string& host) {
  // The user and the token's own host are fixed; callers vary the scheme and host of the link
  // around it. The two hosts differ, so a test that changes the link's host leaves the token
  // untouched.
  InvitationAcceptanceToken token;
  token.userUUID = "u-invited";
  token.host = "https://mdm.school.example";
  platform::URLComponents link;
  link.setScheme(scheme);
  link.setHost(host);
  link.setPath("/accept");
  link.setQueryItems(std::vector<platform::URLQueryItem>{{"token", token.encoded()}});
  return link.string();
}

// Holds a delegate that has its session and settings but is not launched yet. Each test prepares
// flags, scenes or launch options first and then calls `launch()`, because the launch already acts
// on them.
class AppDelegateTest : public ShellTest {
 protected:
  AppDelegateTest() {
    delegate->setSession(session, settings);
    // The factory runs whenever a login screen is made, so `loginScreens` counts the screens
    // created, not those still on the stack. A test that registers "Login" again replaces this
    // factory, and the count then stands still.
    platform::ui::Storyboard::registerScene("Login", "LoginViewController", [this] {
      ++loginScreens;
      return std::make_shared<TestScreen>("Login");
    });
  }

  // The window, its root controller and the invitation host are in place before the application
  // launches the delegate. Draining the run loop at the end lets queued work finish, so tests can
  // check the screens right away.
  void launch(const platform::ui::LaunchOptions& options = {}) {
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    delegate->setWindow(window);
    delegate->setInvitationHost("invite.school.example");
    Application::shared().launch(delegate, options);
    platform::RunLoop::main().runUntilIdle();
  }
  // Names run from the root to the top, so a screen pushed over the login screen gives {"Login",
  // "Main"}.
  std::vector<std::string> stack() const {
    std::vector<std::string> names;
    for (const auto& controller : navigation->viewControllers()) names.push_back(screenName(controller));
    return names;
  }
  // Signing in sets two independent things: the session's flag and the held authorization with the
  // user's UUID. A test that undoes a sign-in has to clear both, unless it wants the state in
  // between.
  void signIn(const std::string& uuid) {
    session->loggedIn = true;
    auto authorization = std::make_shared<brenvoldkit::UserInfoWrapper>();
    authorization->user = std::make_shared<brenvoldkit::User>();
    authorization->user->uuid = uuid;
    modern->setCurrentAuthorization(authorization);
  }

  int loginScreens = 0;
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
  std::shared_ptr<platform::ui::NavigationController> navigation =
      std::make_shared<platform::ui::NavigationController>();
  std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
};

TEST_F(AppDelegateTest, LaunchShowsOnlyTheLoginScreen) {
  launch();

  EXPECT_EQ(session->events, (std::vector<std::string>{"registerAPN", "didBecomeActive"}));
  EXPECT_EQ(stack(), std::vector<std::string>{"Login"});
  ASSERT_TRUE(delegate->shortcutItemHelper());
  // The cast is valid because the fixture's scene factory makes a `TestScreen`. The check shows
  // that the login screen got the delegate's own helper and not a second one.
  EXPECT_EQ(std::static_pointer_cast<TestScreen>(navigation->viewControllers()[0])->helper,
            delegate->shortcutItemHelper());
  EXPECT_EQ(delegate->viewController(), navigation);
  EXPECT_EQ(appDelegate(), static_cast<ApplicationDelegate*>(delegate.get()));
  EXPECT_TRUE(logged("applicationDidBecomeActive: AppStatus (0)"));
  EXPECT_TRUE(logged(settings->settingsString()));
}

TEST_F(AppDelegateTest, LaunchFromANotificationKeepsTheBadgeAndKeepsAQuickActionForLater) {
  // The badge is non-zero before the launch, so that clearing it would show in the check below.
  Application::shared().setApplicationIconBadgeNumber(4);
  platform::ui::LaunchOptions options;
  options.remoteNotification = {{"COMMAND", "STATE_COMPLIANT"}};
  options.shortcutItem = platform::ui::ShortcutItem{ShortcutItemHelper::kUpdates, "Updates"};
  // The payload goes only to the debug log.
  platform::Log::setDebugEnabled(true);
  launch(options);
  // The debug switch belongs to the log as a whole, not to this test, so it is turned off again
  // before the checks.
  platform::Log::setDebugEnabled(false);

  EXPECT_TRUE(logged(R"(remoteNotification: {"COMMAND":"STATE_COMPLIANT"})"));
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 4);
  ASSERT_TRUE(delegate->shortcutItemHelper()->shortcutItem()) << "no menu yet: the action waits";
  EXPECT_EQ(delegate->shortcutItemHelper()->shortcutItem()->type, ShortcutItemHelper::kUpdates);
}

TEST_F(AppDelegateTest, ResetContentAtLaunchDropsTheDeviceItemsBeforeTheLoginScreen) {
  enrol();
  settings->setManagedDeviceUuid("dev-1");
  settings->setResetContent(true);
  // The starting value tells two outcomes apart: "unset" remains if no login screen was ever made,
  // while nullopt means that one was made and found no device key.
  std::optional<std::string> keyWhenLoginMade = "unset";
  platform::ui::Storyboard::registerScene("Login", "LoginViewController", [&] {
    keyWhenLoginMade = settings->managedDeviceKey();
    return std::make_shared<TestScreen>("Login");
  });
  launch();

  EXPECT_TRUE(logged("reset content"));
  EXPECT_EQ(keyWhenLoginMade, std::nullopt);
  EXPECT_FALSE(settings->managedDeviceUuid());
  EXPECT_FALSE(settings->resetContent());
  // The quick actions were published while the device was still enrolled.
  const auto& items = Application::shared().shortcutItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items.back().type, ShortcutItemHelper::kComplianceViewsActions);
}

TEST_F(AppDelegateTest, ReloadingTwiceLeavesOneLoginScreenAndNothingPresented) {
  launch();
  // Gives the reload both a pushed and a presented screen to clear away.
  navigation->pushViewController(std::make_shared<TestScreen>("Main"), false);
  navigation->present(std::make_shared<TestScreen>("Sheet"), false);
  platform::RunLoop::main().runUntilIdle();

  // The second reload comes before the run loop has turned, so it meets whatever the animated
  // first one has left pending.
  delegate->reloadControllerAnimated(true);
  delegate->reloadControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(stack(), std::vector<std::string>{"Login"});
  EXPECT_FALSE(navigation->presentedViewController());
  // One login screen from the launch and one from each reload make 3, although the stack keeps a
  // single one.
  EXPECT_EQ(loginScreens, 3);

  // A reset flag set in the background takes effect when the application is active again.
  Application::shared().enterBackground();
  settings->setResetContent(true);
  Application::shared().enterForeground();
  // The run loop is not drained here, so the fourth screen has to be made within the return to the
  // foreground itself.
  EXPECT_EQ(loginScreens, 4);
  EXPECT_FALSE(settings->resetContent());
}

TEST_F(AppDelegateTest, InvitationLinks) {
  struct Case {
    const char* name;
    std::string activityType;
    std::string url;
    std::optional<std::string> signedInUser;  // none: nobody signed in
    bool taken;
  };
  const std::string web = platform::ui::UserActivity::browsingWeb;
  const std::string link = invitationLink("https", "invite.school.example");
  // Each refused row differs from the accepted "nobody signed in" row in a single point: the user,
  // the host, the scheme or the activity type. A failing row therefore names the condition that
  // broke.
  const Case cases[] = {
      {"for another user", web, link, "u-other", true},
      {"nobody signed in", web, link, std::nullopt, true},
      {"for the signed-in user", web, link, "u-invited", false},
      {"another host", web, invitationLink("https", "evil.example"), std::nullopt, false},
      {"plain http", web, invitationLink("http", "invite.school.example"), std::nullopt, false},
      {"another activity", "Handoff", link, std::nullopt, false},
  };
  std::shared_ptr<InvitationAcceptanceViewController> shown;
  platform::ui::Storyboard::registerInitialScene("Invitation", [&] {
    shown = std::make_shared<InvitationAcceptanceViewController>(makeLoginServices(nullptr, settings));
    return shown;
  });
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the previous case's screen; otherwise a link that presents nothing could pass on the
    // old pointer.
    shown.reset();
    // With "Main" above the login screen, the stack tells the outcomes apart: a link that is taken
    // cuts it back to {"Login"}, a refused one leaves {"Login", "Main"}.
    navigation->pushViewController(std::make_shared<TestScreen>("Main"), false);
    if (c.signedInUser) signIn(*c.signedInUser);
    const int loginsBefore = loginScreens;

    // The answer is due at once, while the screens are checked only after the run loop has
    // drained.
    EXPECT_EQ(Application::shared().deliverUserActivity({c.activityType, c.url}), c.taken);
    platform::RunLoop::main().runUntilIdle();
    if (c.taken) {
      EXPECT_EQ(stack(), std::vector<std::string>{"Login"});
      ASSERT_TRUE(shown);
      EXPECT_EQ(navigation->presentedViewController(), shown);
      // The UUID has gone through the token's encoding and the link's query, so this also checks
      // that the delegate decodes it.
      EXPECT_EQ(shown->userUuid(), "u-invited");
    } else {
      EXPECT_EQ(stack(), (std::vector<std::string>{"Login", "Main"}));
      EXPECT_FALSE(navigation->presentedViewController());
      EXPECT_EQ(loginScreens, loginsBefore);
    }
    // All cases share one launch, so each must end where the next begins: nothing presented, the
    // login screen alone on the stack, and both halves of the sign-in undone.
    navigation->dismiss(false);
    navigation->popToRootViewController(false);
    platform::RunLoop::main().runUntilIdle();
    session->loggedIn = false;
    modern->setCurrentAuthorization(nullptr);
  }
}

// The held authorization names the invited user, which would refuse the link if that user were
// signed in, as in `InvitationLinks`. With the session's flag off the link is taken, so the UUID
// alone must not decide.
TEST_F(AppDelegateTest, AStaleAuthorizationAfterLogoutDoesNotSwallowTheInvitation) {
  platform::ui::Storyboard::registerInitialScene("Invitation", [this] {
    return std::make_shared<InvitationAcceptanceViewController>(makeLoginServices(nullptr, settings));
  });
  launch();
  signIn("u-invited");
  session->loggedIn = false;  // logged out; the authorization is still held
  EXPECT_TRUE(Application::shared().deliverUserActivity(
      {platform::ui::UserActivity::browsingWeb, invitationLink("https", "invite.school.example")}));
}

TEST_F(AppDelegateTest, StoreLinksAreOpenableOnlyInTheirExactSpelling) {
  auto& application = Application::shared();
  EXPECT_TRUE(application.canOpenURL("itms://itunes.example/app/1"));
  EXPECT_FALSE(application.canOpenURL("ITMS://itunes.example/app/1"));
  EXPECT_FALSE(application.canOpenURL("itms-services://?action=download"));
  // The same kind of link turns from refused to openable through this registration. The upper-case
  // spelling then passes too, unlike that of "itms" above.
  application.registerOpenableScheme("itms-services");
  EXPECT_TRUE(application.canOpenURL("ITMS-SERVICES://?action=download")) << "the platform decides the rest";

  launch();
  EXPECT_TRUE(application.deliverUrl("brenvold://open.example/x"));
  EXPECT_FALSE(application.deliverUrl("file:///tmp/x"));
  // Neither URL was handed on to be opened elsewhere, including the one that the delegate
  // accepted.
  EXPECT_TRUE(application.openedUrls().empty());
}

TEST_F(AppDelegateTest, PushRegistrationWaitsForTheUsersConsentAndEventsReachTheSession) {
  launch();
  // The refusal comes first and both rounds ask. Had the refused round registered as well, the
  // count below would be 2 instead of 1.
  for (const bool granted : {false, true}) {
    platform::ui::UserNotificationCenter::current().setAuthorizationAnswer(granted);
    Application::shared().registerUserNotificationSettings(7);
    // Settles this round's answer before the next round changes it.
    platform::RunLoop::main().runUntilIdle();
  }
  EXPECT_EQ(platform::ui::UserNotificationCenter::current().requestedAuthorizationOptions(), 7u);
  EXPECT_EQ(Application::shared().remoteNotificationRegistrationCount(), 1);
  EXPECT_EQ(platform::ui::UserNotificationCenter::current().delegate(), delegate);
  EXPECT_EQ(delegate->willPresent(platform::ui::UserNotificationCenter::current(), {}), 7u);

  // Drops the launch's events, so that the comparison covers only the deliveries below.
  session->events.clear();
  Application::shared().deliverRemoteNotification({{"COMMAND", "STATE_WITHDRAWN"}});
  // The session receives an action as an ordinary remote notification: the payload arrives, the
  // identifier "open" does not.
  Application::shared().deliverRemoteNotificationAction("open", {{"COMMAND", "X"}}, {});
  Application::shared().enterBackground();
  Application::shared().enterForeground();
  EXPECT_EQ(session->events,
            (std::vector<std::string>{R"(remote {"COMMAND":"STATE_WITHDRAWN"})", R"(remote {"COMMAND":"X"})",
                                      "willResignActive", "willEnterForeground", "didBecomeActive"}));
}

using ProgramLaunchTest = ProgramFixture;

TEST_F(ProgramLaunchTest, RegistersTheKitBeforeTheSessionHearsOfTheLaunch) {
  // As in a new process, no dependencies are registered before the program starts.
  brenvoldkit::setupBrenvoldApi(nullptr);
  // The session's first event is the push registration, which asks the platform for the
  // notification settings; the first line the program logs after that tells what the kit had.
  std::optional<bool> kitRegisteredAtFirstEvent;
  // Setting a sink returns the previous one. The fixture's sink is taken out here, fed by the new
  // sink during the start, and put back afterwards.
  auto fixtureSink = platform::Log::setSink(nullptr);
  platform::Log::setSink([&](const platform::LogRecord& record) {
    // Only the main thread may touch the optional, which has no lock, and only the first matching
    // record sets it. Non-zero notification types show that the push registration has happened.
    if (platform::RunLoop::isMainThread() && !kitRegisteredAtFirstEvent &&
        Application::shared().registeredUserNotificationTypes() != 0) {
      kitRegisteredAtFirstEvent = brenvoldkit::registeredDependencies() != nullptr;
    }
    fixtureSink(record);
  });
  start();
  // The temporary sink refers to locals of this test, so it has to go before the assertion below
  // can return early.
  platform::Log::setSink(fixtureSink);

  ASSERT_TRUE(kitRegisteredAtFirstEvent.has_value()) << "the session had no event at launch";
  EXPECT_TRUE(*kitRegisteredAtFirstEvent);
}

}  // namespace
}  // namespace brenvold::testing
