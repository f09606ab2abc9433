// SPDX-License-Identifier: Apache-2.0
#include "app/login/SingleSignOnRequest.h"

#include <gtest/gtest.h>

#include "app/login/OpenIDConnectViewController.h"
#include "app/login/WebEAMViewController.h"
#include "app/login/tests/LoginTestSupport.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

using platform::ui::Storyboard;

// Checks which login screen a single sign-on request creates for each configuration type, what it
// hands to that screen and how it is presented. The fixture registers a factory for both
// storyboard scenes, because the request finds its screen by scene and not by calling a
// constructor. Tests call instantiate() to look at the screen alone, or present() to see it on the
// sender. The last test breaks the registration and follows the failure through
// LoginHandlerWrapper to the waiting callback.
class SingleSignOnRequestTest : public LoginTest {
 protected:
  SingleSignOnRequestTest() {
    // The factories capture the fixture and read its session when a scene is created, so they may
    // run just as long as the fixture lives.
    Storyboard::registerScene("OpenIDConnect", "OpenIDConnectViewController",
                              [this] { return std::make_shared<OpenIDConnectViewController>(session); });
    Storyboard::registerScene("WebEAM", "WebEAMViewController",
                              [this] { return std::make_shared<WebEAMViewController>(session); });
    window->setRootViewController(sender);
    window->makeKeyAndVisible();
  }
  // The type may be absent, which is a case of its own next to the unknown type. Endpoint, server
  // and sender are the same for all tests.
  SingleSignOnRequest request(std::optional<SingleSignOnType> type) {
    SingleSignOnConfiguration config;
    config.type = type;
    config.endpoint = "/saml2/authenticate/campus";
    return SingleSignOnRequest(config, "https://mdm.test", sender);
  }

  std::shared_ptr<platform::ui::ViewController> sender = std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
};

TEST_F(SingleSignOnRequestTest, EveryTypeButAccessManagementOpensTheServerWebLogin) {
  // The unknown and the missing type are included because both must fall back to the server's web
  // login instead of yielding no screen.
  for (auto type : {std::optional(SingleSignOnType::saml2), std::optional(SingleSignOnType::openIDConnect),
                    std::optional(SingleSignOnType::unknown), std::optional<SingleSignOnType>()}) {
    auto screen = std::dynamic_pointer_cast<OpenIDConnectViewController>(request(type).instantiate());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->serverUrl, "https://mdm.test");
    ASSERT_TRUE(screen->config);
    EXPECT_EQ(screen->config->endpoint, "/saml2/authenticate/campus");
  }
}

TEST_F(SingleSignOnRequestTest, AccessManagementGetsTheConfigurationOnly) {
  auto screen = std::dynamic_pointer_cast<WebEAMViewController>(request(SingleSignOnType::webEAM).instantiate());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->config->type, SingleSignOnType::webEAM);
}

TEST_F(SingleSignOnRequestTest, PresentShowsAPageSheetOverTheSender) {
  // The request is a temporary that is gone after this statement, so the screen shown must not
  // depend on it.
  request(SingleSignOnType::saml2).present();
  auto shown = sender->presentedViewController();
  ASSERT_TRUE(std::dynamic_pointer_cast<OpenIDConnectViewController>(shown));
  EXPECT_EQ(shown->modalPresentationStyle(), platform::ui::ModalPresentationStyle::pageSheet);
}

TEST_F(SingleSignOnRequestTest, MissingScreenEndsThePendingLoginWithConnectionFailed) {
  // Clears the fixture's registrations. OpenIDConnect then has no scene at all, while WebEAM gets
  // a factory that returns the wrong class.
  Storyboard::resetForTesting();
  Storyboard::registerScene("WebEAM", "WebEAMViewController",
                            [this] { return std::make_shared<OpenIDConnectViewController>(session); });
  session->presentRequests = true;
  // One wrapper serves both rounds, so the first failure must also end its pending login, or the
  // second could not start and report.
  auto wrapper = std::make_shared<LoginHandlerWrapper>(session);
  for (auto type : {SingleSignOnType::openIDConnect, SingleSignOnType::webEAM}) {  // none, and one of the wrong kind
    std::vector<std::string> texts;
    // The callback writes to a vector that lives for one round, and the check follows directly, so
    // the failure has to arrive without a run of the main loop.
    wrapper->loginWithSingleSignOn(std::make_shared<SingleSignOnRequest>(request(type)),
                                   [&texts](const LoginHandlerWrapper::LoginResult& result) {
                                     auto* error = dynamic_cast<const LoginError*>(result.error().get());
                                     texts.push_back(error->as<LoginError::Message>()->text);
                                   });
    // Comparing the whole vector also shows that the callback ran exactly once.
    EXPECT_EQ(texts, std::vector<std::string>{"Connection failed"});
    EXPECT_FALSE(sender->presentedViewController());
  }
}

}  // namespace
}  // namespace brenvold::testing
