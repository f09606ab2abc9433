// SPDX-License-Identifier: Apache-2.0
// The web logins and the invitation screen against the demo server, driven as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/login/AppLoginCoordinator.h"
#include "app/login/InvitationAcceptanceViewController.h"
#include "app/login/OpenIDConnectViewController.h"
#include "app/login/WebLoginScenes.h"
#include "app/login/tests/LoginTestSupport.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tools/demo-server/WebSignInRoutes.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using brenvold::InvitationAcceptanceViewController;
using platform::RunLoop;
using platform::Seconds;

/// The login port the screens see: the tour's API and the keychain for passwords; the rest is
/// recorded for the tour to watch.
class TourLogin : public brenvold::testing::FakeLoginCoordinator {
 public:
  explicit TourLogin(std::shared_ptr<BrenvoldApi> api) : api_(std::move(api)) {
    config = nullptr;
    errorMessage = "Login failed: Unknown error";
  }
  std::shared_ptr<BrenvoldApi> brenvoldApi() const override { return api_; }
  // The fake records the call, then the real manager stores the password. The two take user and
  // password in opposite order, and as both are strings the compiler would not notice a swap.
  bool savePassword(const std::string& password, const std::string& user, const std::string& server) override {
    FakeLoginCoordinator::savePassword(password, user, server);
    return brenvold::BrenvoldKeychainManager::saveBrenvoldPasswordOfUser(user, password, server);
  }

 private:
  std::shared_ptr<BrenvoldApi> api_;
};

// Adds what the screens need to the kit tour: a window with an empty root controller to present
// on, an in-memory keychain, settings and a login port that records calls.
class WebSignInTour : public KitTour {
 protected:
  void SetUp() override {
    KitTour::SetUp();
    // The answers come from a running server, so the waits have to be measured in real time.
    RunLoop::resetMainForTesting(platform::Clock::system());
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    // The settings are assigned only further down. That works because the lambda reads the members
    // when it is called, so scenes may be created only after this setup and while the fixture
    // lives.
    brenvold::registerWebLoginScenes([this] {
      return brenvold::LoginServices{port_, std::make_shared<brenvold::AppLoginSettings>(settings_)};
    });
    // The call returns the keychain used until now, which the teardown puts back.
    previousKeychain_ = platform::security::Keychain::setShared(keychain_);
    settings_ =
        std::make_shared<brenvold::AppSettings>(std::make_shared<platform::UserDefaults>(), platform::Bundle::main());
    brenvold::AppSettings::setInstanceForTesting(settings_);
    platform::HTTPCookieStorage::shared().deleteAllCookies();

    root_ = std::make_shared<platform::ui::ViewController>();
    window_ = std::make_shared<platform::ui::Window>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // The window goes first and the loop then runs until idle, so that work still queued by a
    // screen finds this test's settings and keychain before they are replaced.
    window_.reset();
    RunLoop::main().runUntilIdle();
    brenvold::AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain_);
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    KitTour::TearDown();
  }

  // Returns the outcome instead of asserting, so that the calling test can stop at its own line
  // when ten seconds pass without success.
  bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, Seconds(10)); }
  /// How often a screen went back to the login screen.
  long reloads() const { return std::ranges::count(port_->calls, std::string("reload login screen")); }

  /// Runs driver commands; the text of what the driver printed.
  std::string drive(const std::string& script, int expectedFailures = 0) {
    std::istringstream in(script);
    std::ostringstream out;
    platform::ui::InputDriver driver(out);
    // The driver's result is compared as a count of failed commands, so a command that is meant to
    // fail is announced with 1 and not hidden.
    EXPECT_EQ(driver.run(in), expectedFailures) << out.str();
    return out.str();
  }

  std::shared_ptr<platform::security::InMemoryKeychain> keychain_ =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
  std::shared_ptr<brenvold::AppSettings> settings_;
  // Must stay declared before the port, whose initializer below takes this pointer; members are
  // initialized in the order of declaration.
  std::shared_ptr<BrenvoldApi> api_ = std::make_shared<BrenvoldApi>();
  std::shared_ptr<platform::ui::ViewController> root_;
  std::shared_ptr<platform::ui::Window> window_;
  std::shared_ptr<TourLogin> port_ = std::make_shared<TourLogin>(api_);
};

TEST_F(WebSignInTour, AnInvitationLinkIsCheckedAndAcceptedThroughTheScreen) {
  // The demo server hands out the invited user's link.
  const auto answer = call<Result<Json>>([&](auto done) {
    // The request goes through the tour's own session. Parsing is told not to throw, so a missing
    // or broken body becomes a discarded value instead of an exception inside the callback.
    auto url = *platform::URL::fromString(server_->baseUrl() + "/demo/invitations/" + kInvited + "/link");
    session_
        ->dataTask(
            platform::URLRequest(url),
            [done](auto data, auto, auto) { done(Json::parse(data.value_or(platform::Data{}), nullptr, false)); })
        ->resume();
  });
  ASSERT_TRUE(answer && *answer);
  auto link = platform::URLComponents::fromString(answer->value()["link"].get<std::string>());
  ASSERT_TRUE(link);

  auto screen = std::dynamic_pointer_cast<InvitationAcceptanceViewController>(
      platform::ui::Storyboard::storyboardWithName("Invitation")->instantiateInitialViewController());
  ASSERT_TRUE(screen);
  // The link has to be set before the screen is presented, since the invitation it looks up is
  // named there.
  screen->setUrlComponents(*link);
  EXPECT_EQ(screen->userUuid(), kInvited);
  root_->present(screen, false);
  // The view must be loaded as well, because before that an unset request would look like a
  // finished one.
  ASSERT_TRUE(waitFor([&] { return screen->isViewLoaded() && !screen->invitationGetRequest; }));
  EXPECT_EQ(screen->usernameTextField->text(), "ivy.invited@demo-school.example");
  EXPECT_EQ(root_->presentedViewController(), screen) << "a valid invitation shows no expired alert";

  // An empty user name keeps the accept button disabled.
  drive(
      "type firstName Ivy\n"
      "type lastName Invited\n"
      "type password short\n"
      "tap acceptEULA\n"
      "type username \n"
      "tap Accept invitation\n",
      1);
  // The organisation's password policy refuses a short password: its message, the field emptied.
  drive("type username ivy\ntap Accept invitation\n");
  // Ends as soon as the request is gone or a message shows; the next wait then insists on the
  // message, which need not appear at the same moment.
  ASSERT_TRUE(waitFor([&] { return !screen->invitationUpdateRequest || !screen->errorLabel->text()->empty(); }));
  ASSERT_TRUE(waitFor([&] { return !screen->errorLabel->text()->empty(); }));
  EXPECT_NE(screen->errorLabel->text()->find("8 characters"), std::string::npos);
  EXPECT_EQ(screen->passwordTextField->text(), "");
  // A refused password must leave the user on this screen.
  EXPECT_EQ(reloads(), 0);

  // Only the password was emptied, so it alone is typed again; the names, the user name ivy and
  // the accepted terms still stand from the commands above.
  drive("type password ivy-password-1\ntap Accept invitation\n");
  ASSERT_TRUE(waitFor([&] { return reloads() == 1; }));
  // Accepting leaves the server and the new user name in the settings and the password in the
  // keychain under that same pair.
  EXPECT_EQ(settings_->currentUrl(), server_->baseUrl());
  EXPECT_EQ(settings_->currentUser(), "ivy");
  EXPECT_EQ(brenvold::BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser("ivy", server_->baseUrl()),
            "ivy-password-1");
  // A fresh login shows that the server took over the password, not just the client.
  EXPECT_EQ(login("ivy", "ivy-password-1").status, 200);
}

TEST_F(WebSignInTour, TheIdentityProviderSignInEndsOnTheServerWithOnlyItsCookies) {
  platform::URLSessionConfiguration configuration;
  // The web view's session writes into the shared store, the same one that is searched for the
  // provider's cookie at the end.
  configuration.httpCookieStorage = &platform::HTTPCookieStorage::shared();
  auto webSession = platform::URLSession::create(configuration);
  auto screen = std::make_shared<brenvold::OpenIDConnectViewController>(port_);
  // Session, server address and configuration are all given before the screen is presented, so
  // that its first page load already uses them.
  screen->webView->setURLSession(webSession);
  screen->setServerUrl(server_->baseUrl());
  brenvold::SingleSignOnConfiguration sso;
  sso.type = brenvold::SingleSignOnType::openIDConnect;
  sso.endpoint = "/oauth2/authorization/demo";
  screen->setConfig(sso);
  root_->present(screen, false);

  const std::string provider = identityProviderUrl(server_->baseUrl());
  // The address is null until a page has been opened, and it begins with the provider's only once
  // the server's sign-in endpoint has led there.
  ASSERT_TRUE(waitFor(
      [&] { return screen->webView->url() && screen->webView->url()->absoluteString().starts_with(provider); }));
  const std::string page = drive("screen\n");
  EXPECT_NE(page.find("[Sign in as tara.teacher]"), std::string::npos) << page;
  EXPECT_NE(page.find("Button \"Cancel\""), std::string::npos) << page;
  EXPECT_TRUE(port_->calls.empty()) << "nothing handed over yet";

  drive("tap Sign in as tara.teacher\n");
  // Any call to the port ends the wait, a reported failure too; comparing the whole list next
  // accepts exactly one success and nothing else.
  ASSERT_TRUE(waitFor([&] { return !port_->calls.empty(); }));
  EXPECT_EQ(port_->calls, std::vector<std::string>{"sso succeeded " + server_->baseUrl()});
  ASSERT_EQ(port_->handedCookies.size(), 1u);
  EXPECT_EQ(port_->handedCookies[0].name, "JSESSIONID");
  // The screen has closed by itself after the hand-over.
  EXPECT_EQ(root_->presentedViewController(), nullptr);
  // Without this check a single handed-over cookie would prove little, as the provider might have
  // set none that could be left out.
  bool providerCookie = false;
  for (const auto& c : platform::HTTPCookieStorage::shared().cookies()) providerCookie |= c.name == "idp-session";
  EXPECT_TRUE(providerCookie) << "the provider set its own cookie, which stays out of the hand-over";
  webSession->invalidateAndCancel();
}

}  // namespace
}  // namespace demo::testing
