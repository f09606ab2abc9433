// SPDX-License-Identifier: Apache-2.0
// The login screen over the real session coordinator against the demo server on loopback.
#include <gtest/gtest.h>

#include "app/login/AppLoginCoordinator.h"
#include "app/login/DataCollectionViewController.h"
#include "app/login/LoginViewController.h"
#include "app/login/ShowTermsViewController.h"
#include "app/session/AppBrenvoldApiDependencies.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/DataManager.h"
#include "app/session/ModernDataManager.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tools/demo-server/DemoServer.h"

namespace brenvold::testing {
namespace {

/// Stands for the signed-in screens.
class SignedInScreen : public platform::ui::ViewController {};

// Runs the login against a live demo server. A restart is played by endProcess followed by
// startProcess: the manager, screen, navigation and window are replaced, while the server,
// keychain, defaults, settings and clock belong to the fixture and carry over.
class LoginDemoServerTest : public ::testing::Test {
 protected:
  // Installs the clock, keychain and settings before startProcess, because the manager and the
  // screens are built on them. The previous log sink and keychain are kept for TearDown to put
  // back.
  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    platform::RunLoop::resetMainForTesting(clock);
    previousKeychain_ = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    // The screens act through the coordinator of the process running when they are made.
    LoginViewController::registerStoryboard(
        [this] { return makeLoginServices(manager, AppSettings::instance()); },
        [](const std::shared_ptr<ShortcutItemHelper>&) { return std::make_shared<SignedInScreen>(); });
    std::string error;
    server = std::make_unique<demo::DemoServer>(demo::DemoServerOptions{},
                                                demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error));
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server->start().has_value());
    // No unbound tablet is handed out here, so a password login leaves the device unenrolled.
    server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/devices/unbounded"));
    // The password steps need a server without single sign-on.
    server->inspect(
        [](demo::DemoData& data) { data["settings"]["customLoginSettings"]["loginProviders"] = demo::Json::array(); });
    startProcess();
  }

  // The session is ended while the server and the test settings are still in place; only then are
  // the process-wide objects put back. The log sink goes last, so the shutdown stays quiet as
  // well.
  void TearDown() override {
    endProcess();
    server->stop();
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain_);
    platform::Log::setSink(previousSink_);
  }

  /// A fresh process over the same keychain and defaults: new session objects, no cookies, and the
  /// login screen from its storyboard, shown.
  void startProcess() {
    // The cookie store is shared by the whole test process, so without this a restarted login
    // could ride on the cookies of the previous session.
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    // The manager has to be assigned before the storyboard makes the screen, because the
    // registered factory reads this member at that moment.
    manager = DataManager::make(AppSettings::instance());
    AppBrenvoldApiDependencies::setup(manager);
    screen = std::dynamic_pointer_cast<LoginViewController>(
        platform::ui::Storyboard::storyboardWithName("Login")->instantiateInitialViewController());
    ASSERT_TRUE(screen);
    navigation = std::make_shared<platform::ui::NavigationController>(screen);
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }
  void endProcess() {
    // Cancels the session's requests first, then lets the loop deliver what that causes while the
    // window still exists. Only afterwards are the window and the API dependencies dropped.
    if (auto session = manager->modern()->session()) session->invalidateAndCancel();
    platform::RunLoop::main().runUntilIdle();
    window.reset();
    brenvoldkit::setupBrenvoldApi(nullptr);
  }

  // Each check moves the manual clock on by 0.05 seconds, since delays scheduled on that clock
  // would otherwise not come due. The wait is bounded by ten seconds, and callers assert the
  // result.
  bool pumpUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(
        [&] {
          clock->advance(platform::Seconds(0.05));  // the coordinator's short delays
          return done();
        },
        platform::Seconds(10));
  }
  bool signedIn() const {
    return std::dynamic_pointer_cast<SignedInScreen>(navigation->topViewController()) != nullptr;
  }
  // The placeholder tells the tests which text step is shown, such as "Password" or "User name or
  // e-mail".
  std::string placeholder() const { return screen->textField->placeholder().value_or(""); }
  /// Types into the field and presses return; waits until the step changed or a result shows.
  void enter(const std::string& text) {
    // Keeps the old state alive, so its address cannot be reused and the pointer comparison below
    // reliably detects a new step.
    auto before = screen->loginViewModel()->state();
    screen->textField->enterText(text);
    platform::RunLoop::main().runUntilIdle();
    screen->textField->pressReturn();
    // Four things end the wait: being signed in, another screen on top such as the terms, a new
    // step, or an error on the same step. The last two count only once loading is over. A failed
    // assertion here leaves just this helper, so tests still check where they ended up.
    ASSERT_TRUE(pumpUntil([&] {
      auto& model = *screen->loginViewModel();
      return signedIn() || navigation->topViewController() != screen ||
             (!model.isLoading() && (model.state() != before || model.error()));
    }));
  }
  /// Pumps until `done`, agreeing to the data-collection notice when it is shown.
  bool pumpAtStartUntil(const std::function<bool()>& done) {
    return pumpUntil([&] {
      // Looked for on every round, because the notice may come up at any point of the start and
      // the login does not go on until it is answered.
      if (auto notice = std::dynamic_pointer_cast<DataCollectionViewController>(screen->presentedViewController())) {
        notice->agreeButton->tap();
      }
      return done();
    });
  }
  void waitForFirstStep() {
    // A start that logs in by itself may never show the field, so being signed in ends the wait
    // too.
    ASSERT_TRUE(pumpAtStartUntil([&] { return !screen->textField->isHidden() || signedIn(); }));
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::unique_ptr<demo::DemoServer> server;
  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<DataManager> manager;
  std::shared_ptr<LoginViewController> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<platform::ui::Window> window;

 private:
  platform::Log::Sink previousSink_;
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

TEST_F(LoginDemoServerTest, SavedPasswordLogsInAgainAfterARestart) {
  waitForFirstStep();
  enter(server->baseUrl());
  enter("emma.employee");
  ASSERT_EQ(placeholder(), "Password");
  ASSERT_FALSE(screen->savePasswordView->isHidden());
  // The tap switches saving on, which the stored setting and the keychain entry below confirm.
  screen->savePasswordSwitch->tap();
  enter("demo-emma-2024");
  ASSERT_TRUE(signedIn());
  EXPECT_TRUE(settings->savePassword());
  // The entry is looked up by user and server address together, so both must match what was typed.
  EXPECT_EQ(BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser("emma.employee", server->baseUrl()),
            "demo-emma-2024");

  endProcess();
  startProcess();
  // Waits for the sign-in itself; waitForFirstStep would also be content with a visible text
  // field.
  ASSERT_TRUE(pumpAtStartUntil([&] { return signedIn(); }));  // nothing typed
}

TEST_F(LoginDemoServerTest, AKeptPasswordTheServerRefusesIsNotPutBack) {
  waitForFirstStep();
  enter(server->baseUrl());
  enter("emma.employee");
  screen->savePasswordSwitch->tap();
  enter("demo-emma-2024");
  ASSERT_TRUE(signedIn());

  // The password changes on the server; the next start logs in with the kept one and is refused.
  endProcess();
  // Changes only the server's data, so the keychain still holds the old password for the next
  // start.
  server->inspect([](demo::DemoData& data) {
    for (auto& user : data["users"]) {
      if (user["user"]["name"] == "emma.employee") user["password"] = "changed-2025";
    }
  });
  startProcess();
  // Waits for the error, as that marks the end of the automatic attempt. The refusal must then
  // leave an empty password step and no keychain entry.
  ASSERT_TRUE(pumpAtStartUntil([&] { return screen->loginViewModel()->error().has_value(); }));
  EXPECT_FALSE(signedIn());
  EXPECT_EQ(placeholder(), "Password");
  EXPECT_EQ(screen->textField->text(), "");
  EXPECT_EQ(BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser("emma.employee", server->baseUrl()), std::nullopt);

  // Nor does a later password step of that user bring it back.
  endProcess();
  startProcess();
  waitForFirstStep();
  // The restarted login may begin at an earlier step, so the server and user are typed only when
  // the password step is not already showing.
  if (placeholder() != "Password") {
    enter(server->baseUrl());
    enter("emma.employee");
  }
  ASSERT_EQ(placeholder(), "Password");
  EXPECT_EQ(screen->textField->text(), "");
  // The new password signs in, so the earlier refusal was due to the kept password and not to the
  // account.
  enter("changed-2025");
  EXPECT_TRUE(signedIn());
}

TEST_F(LoginDemoServerTest, WrongPasswordShowsTheErrorLine) {
  waitForFirstStep();
  enter(server->baseUrl());
  enter("emma.employee");
  // The step does not change here; enter returns because the model now has an error.
  enter("not-the-password");
  EXPECT_FALSE(signedIn());
  EXPECT_EQ(placeholder(), "Password");
  // The line is a cross mark followed by the failure text, and full alpha means it is actually
  // visible.
  EXPECT_EQ(screen->errorLabel->text(), "\u274C User auth failed");
  EXPECT_EQ(screen->errorLabel->alpha(), 1);
}

TEST_F(LoginDemoServerTest, PendingTermsAreShownAndAcceptingThemLogsIn) {
  waitForFirstStep();
  enter(server->baseUrl());
  enter("paul.pending");
  // The password is right but terms are open, so enter returns because the terms screen has
  // replaced the login screen on top.
  enter("demo-paul-2024");
  auto terms = std::dynamic_pointer_cast<ShowTermsViewController>(navigation->topViewController());
  ASSERT_TRUE(terms);
  ASSERT_TRUE(terms->input);
  EXPECT_FALSE(terms->input->term.type.empty());

  // The switch gives the consent and the button sends it on; the login then finishes without the
  // password being typed again.
  terms->acceptSwitch->tap();
  terms->confirmButton->tap();
  ASSERT_TRUE(pumpUntil([&] { return signedIn(); }));
}

TEST_F(LoginDemoServerTest, ServerNamingAProviderLeadsToSingleSignOn) {
  // SetUp emptied the provider list, so one is put back here, before the server address is entered
  // and the login asks for the settings.
  server->inspect([](demo::DemoData& data) {
    data["settings"]["customLoginSettings"]["loginProviders"] =
        demo::Json::array({{{"providerName", "Demo IdP"}, {"providerValue", "demo"}, {"providerType", "OIDC"}}});
  });
  waitForFirstStep();
  enter(server->baseUrl());
  auto* sso = dynamic_cast<SingleSignOnState*>(screen->loginViewModel()->state().get());
  ASSERT_TRUE(sso);
  // The path ends in the provider's value ("demo"), while the button title below uses its name
  // ("Demo IdP").
  EXPECT_EQ(sso->config().endpoint, "/oauth2/authorization/demo");
  EXPECT_TRUE(screen->textField->isHidden());
  EXPECT_EQ(screen->submitButton->currentTitle(), "Login with Demo IdP");
}

TEST_F(LoginDemoServerTest, EnrolledDeviceLogsInWithItsKeyWithoutTyping) {
  // SetUp has already started a process that saw no enrolment. It is ended so that the key, uuid
  // and server address are stored before the next start reads them.
  endProcess();
  settings->setManagedDeviceKey("demo-device-key-1");
  settings->setManagedDeviceUuid("12000000-0000-4000-8000-000000000001");
  settings->setManagedServerUrl(server->baseUrl());
  startProcess();
  ASSERT_TRUE(pumpAtStartUntil([&] { return signedIn(); }));
  EXPECT_TRUE(screen->textField->text().empty());
}

TEST_F(LoginDemoServerTest, BackReturnsThroughTheSteps) {
  waitForFirstStep();
  enter(server->baseUrl());
  enter("emma.employee");
  ASSERT_EQ(placeholder(), "Password");
  // Each step back must show what was typed there: first the user name, then the server address.
  // The server step is the first one, so its back button is hidden.
  screen->backButton->tap();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(placeholder(), "User name or e-mail");
  EXPECT_EQ(screen->textField->text(), "emma.employee");
  screen->backButton->tap();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->textField->text(), server->baseUrl());
  EXPECT_TRUE(screen->backButton->isHidden());
}

}  // namespace
}  // namespace brenvold::testing
