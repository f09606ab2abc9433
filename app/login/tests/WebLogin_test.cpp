// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "LoginScreenTestSupport.h"
#include "app/config/ColorHex.h"
#include "app/login/OpenIDConnectViewController.h"
#include "app/login/SingleSignOnCompletion.h"
#include "app/login/WebEAMViewController.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/NetworkError.h"
#include "platform/ui/ScreenText.h"

namespace brenvold {
namespace {

using platform::HTTPCookie;
using platform::HTTPCookieStorage;
using platform::URL;
using platform::ui::ViewController;
using platform::web::ScriptedNavigation;

// Tests the web-based login from the rule that recognises success up to the two screens that use
// it. A login ends when the web view finishes on a suitable page and a session cookie for the
// server is present; SingleSignOnCompletion judges the page and the cookie, and the first tests
// check it on its own. The screen tests script the web view's navigations, put cookies into the
// shared storage and then read which calls and cookies reached the session double. That storage is
// common to the whole process, so the fixture empties it before and after each test.
HTTPCookie cookie(std::string name, std::string domain) {
  HTTPCookie c;
  c.name = std::move(name);
  c.value = "v";
  c.domain = std::move(domain);
  return c;
}

TEST(SingleSignOnCompletionTest, OnlyTheServersOriginCounts) {
  SingleSignOnCompletion completion("https://srv.example");
  // An origin is scheme, host and port. Case does not matter and 443 is the default for https, so
  // the second page matches; another scheme or port does not. The failing pages also carry the
  // server's name as the start of a longer host, as user information before the @ and inside a
  // query, so a plain text search would accept them.
  const std::vector<std::pair<const char*, bool>> pages{
      {"https://srv.example/home", true},
      {"HTTPS://SRV.example:443/", true},
      {"https://srv.example.attacker.net/home", false},
      {"https://srv.example@evil/home", false},
      {"http://srv.example/home", false},
      {"https://srv.example:8443/home", false},
      {"https://idp.example/?next=https://srv.example", false},
  };
  for (const auto& [page, expected] : pages) {
    EXPECT_EQ(completion.isServerPage(*URL::fromString(page)), expected) << page;
  }
}

TEST(SingleSignOnCompletionTest, CookiesCountWhenTheirDomainMatchesTheServerHost) {
  SingleSignOnCompletion completion("https://srv.example.com/");
  // A domain matches when it equals the host or is a parent of it, whatever its case and with or
  // without a leading dot. A parent must begin right after a dot in the host: "example.com" does,
  // while "ample.com" is the end of the same text but starts inside a label. Subdomains and
  // siblings of the host do not match.
  const std::vector<std::pair<const char*, bool>> domains{
      {"srv.example.com", true},
      {".srv.example.com", true},
      {"example.com", true},
      {".example.com", true},
      {"SRV.Example.com", true},
      {"ample.com", false},
      {"v.example.com", false},
      {"com.srv.example.com", false},
      {"example", false},
      {"idp.example.com", false},
      {"", false},
  };
  for (const auto& [domain, expected] : domains) {
    EXPECT_EQ(completion.isServerCookie(cookie("JSESSIONID", domain)), expected) << domain;
  }
  // The end of a numeric host also follows a dot, but such a host has no parent domains, so it has
  // to match as a whole.
  EXPECT_FALSE(SingleSignOnCompletion("https://127.0.0.1:8080").isServerCookie(cookie("JSESSIONID", "0.0.1")));
  // Without a scheme there is no origin to compare with, so the completion reports itself invalid.
  EXPECT_FALSE(SingleSignOnCompletion("srv.example.com").isValid());
}

class WebLoginTest : public testing::LoginScreenTest {
 protected:
  WebLoginTest() {
    HTTPCookieStorage::shared().deleteAllCookies();
    presenter = std::make_shared<ViewController>();
    show(presenter);
    // The start address can fall back to the configuration, so the session needs one even where a
    // test leaves it empty.
    session->config = std::make_shared<Configuration>(Configuration::Resources{});
  }
  ~WebLoginTest() override { HTTPCookieStorage::shared().deleteAllCookies(); }

  // Presents and then runs the main loop, so the start page has been loaded when this returns.
  void present(const std::shared_ptr<WebLoginViewController>& screen) {
    presenter->present(screen, true);
    pump();
  }
  void pump() { platform::RunLoop::main().runUntilIdle(); }
  // Lists the pages in the order of their visits, which lets a test compare the whole path at
  // once.
  std::vector<std::string> visited(const WebLoginViewController& screen) {
    std::vector<std::string> out;
    for (const auto& visit : screen.webView->visits()) out.push_back(visit.url.absoluteString());
    return out;
  }

  std::shared_ptr<ViewController> presenter;
};

TEST_F(WebLoginTest, StartAddressesJoinBaseAndEndpointWithOneSlash) {
  // An absent member means that the source is not set; an absent start means that no address can
  // be formed.
  struct Case {
    std::optional<std::string> server;
    std::optional<std::string> configurationUrl;
    std::optional<std::string> endpoint;
    std::optional<std::string> start;
  };
  // The rows cover the server address, the configured address as its replacement, the default
  // login path when no endpoint is given, and the repair of slashes: a base ending in "/" and an
  // endpoint with doubled ones still give single slashes in the path. Without any base, an
  // endpoint is not enough.
  const std::vector<Case> cases{
      {"https://srv.example", std::nullopt, std::nullopt, "https://srv.example/login"},
      {std::nullopt, "https://cfg.example/", std::nullopt, "https://cfg.example/login"},
      {"https://srv.example", std::nullopt, "/oauth2/authorization/school",
       "https://srv.example/oauth2/authorization/school"},
      {"https://srv.example/", std::nullopt, "//saml2//authenticate/x", "https://srv.example/saml2/authenticate/x"},
      {std::nullopt, std::nullopt, "/login", std::nullopt},
  };
  for (const auto& c : cases) {
    OpenIDConnectViewController screen(session);
    screen.serverUrl = c.server;
    // The configuration is shared by all rounds, so the address is set even when absent; otherwise
    // the one from the second row would still serve the last.
    session->config->setUrl(c.configurationUrl);
    // With no endpoint the screen gets no configuration at all, which is the case that leads to
    // the default path.
    if (c.endpoint) {
      screen.config = std::make_shared<SingleSignOnConfiguration>();
      screen.config->endpoint = c.endpoint;
    }
    EXPECT_EQ(screen.startUrl(), c.start) << c.server.value_or("-") << " " << c.endpoint.value_or("-");
  }
}

TEST_F(WebLoginTest, OpenIdConnectEndsOnTheServersOwnOriginWithItsSessionCookie) {
  auto screen = std::make_shared<OpenIDConnectViewController>(session);
  screen->serverUrl = "https://srv.example";
  present(screen);
  // The sheet cannot be swiped away, so the user leaves through the cancel button and the pending
  // login gets its answer.
  EXPECT_TRUE(screen->isModalInPresentation());
  ASSERT_EQ(screen->webView->loadRequests().size(), 1u);
  EXPECT_EQ(screen->webView->loadRequests()[0].timeoutInterval(), platform::Seconds(60));
  EXPECT_EQ(visited(*screen), std::vector<std::string>{"https://srv.example/login"});

  // Look-alike hosts carrying a session cookie for the server are not the server.
  HTTPCookieStorage::shared().setCookie(cookie("JSESSIONID", "srv.example"));
  for (const char* page : {"https://srv.example.attacker.net/done", "https://srv.example@evil/done"}) {
    screen->webView->navigate(ScriptedNavigation{*URL::fromString(page)});
    pump();
  }
  EXPECT_TRUE(session->calls.empty());

  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://idp.example/signin"), {}, {"idp=1"}});
  pump();
  EXPECT_TRUE(session->calls.empty());  // the identity provider's page
  // The server's cookie has been in the storage since before the look-alike pages; what changes
  // now is the origin of the page, and that alone ends the login.
  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://srv.example/home")});
  pump();
  EXPECT_EQ(session->calls, std::vector<std::string>{"sso succeeded https://srv.example"});
  ASSERT_EQ(session->handedCookies.size(), 1u);  // the identity provider's cookie stays behind
  EXPECT_EQ(session->handedCookies[0].name, "JSESSIONID");
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  EXPECT_FALSE(screen->activityIndicator->isAnimating());
}

TEST_F(WebLoginTest, TheStartPageAndPagesWithoutTheCookieDoNotEndTheLogin) {
  auto screen = std::make_shared<OpenIDConnectViewController>(session);
  screen->serverUrl = "https://srv.example";
  // The cookie is set before the screen is presented, so the start page meets both the origin and
  // the cookie condition and is held back just for being the start.
  HTTPCookieStorage::shared().setCookie(cookie("JSESSIONID", "srv.example"));
  present(screen);  // the start page itself, with the cookie already there
  EXPECT_TRUE(session->calls.empty());
  HTTPCookieStorage::shared().deleteAllCookies();
  HTTPCookieStorage::shared().setCookie(cookie("JSESSIONID", "ample"));  // a substring of the host, not a domain of it
  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://srv.example/home")});
  pump();
  EXPECT_TRUE(session->calls.empty());
  // The screen must still be up, as the login is still pending.
  EXPECT_EQ(presenter->presentedViewController(), screen);
}

TEST_F(WebLoginTest, CancelFailsThePendingLoginOnce) {
  auto screen = std::make_shared<OpenIDConnectViewController>(session);
  screen->serverUrl = "https://srv.example";
  present(screen);
  // The rendered window shows the start address, so the page was on screen before the cancel.
  EXPECT_NE(platform::ui::ScreenText::render(*windows[0]).find("WebView #page \"https://srv.example/login\""),
            std::string::npos);
  screen->cancelButton->tap();
  // A second, direct call after the tap must find the login already answered; the single entry
  // below proves it.
  screen->cancel();
  pump();
  EXPECT_EQ(session->calls, std::vector<std::string>{"sso cancelled"});
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  // A page that finishes afterwards hands nothing over.
  HTTPCookieStorage::shared().setCookie(cookie("JSESSIONID", "srv.example"));
  // The test still holds the screen, so its web view can finish a page after the dismissal, with
  // origin and cookie both right. The answer given by the cancel has to stand.
  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://srv.example/home")});
  pump();
  EXPECT_EQ(session->calls, std::vector<std::string>{"sso cancelled"});
}

TEST_F(WebLoginTest, AFailedOrTimedOutLoadShowsTheErrorWithARetry) {
  auto screen = std::make_shared<OpenIDConnectViewController>(session);
  screen->serverUrl = "https://srv.example";
  screen->webView->setPageScript({ScriptedNavigation{*URL::fromString("https://idp.example/"), {}, {}, nullptr, true}});
  present(screen);
  // Sixty seconds is the timeout that the start request carries, so this step takes the load to
  // its limit.
  clock->advance(platform::Seconds(60));
  pump();
  EXPECT_FALSE(screen->activityIndicator->isAnimating());
  EXPECT_FALSE(screen->errorLabel->isHidden());
  EXPECT_FALSE(screen->errorLabel->text().value_or("").empty());
  EXPECT_FALSE(screen->retryButton->isHidden());

  screen->retryButton->tap();
  // Read before the loop runs: the tap itself must clear the error and start the indicator,
  // without waiting for the new load.
  EXPECT_TRUE(screen->errorLabel->isHidden());
  EXPECT_TRUE(screen->activityIndicator->isAnimating());
  pump();
  // The first load and the retry make two requests.
  EXPECT_EQ(screen->webView->loadRequests().size(), 2u);
}

TEST_F(WebLoginTest, HostsContainingGoogleGetAFixedAgent) {
  // The fixed agent depends on the kind of device, so a tablet is chosen to match the constant
  // compared below.
  platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
  auto screen = std::make_shared<OpenIDConnectViewController>(session);
  screen->serverUrl = "https://srv.example";
  present(screen);
  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://accounts.google.example/o")});
  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://idp.example/")});
  pump();
  const auto& visits = screen->webView->visits();
  // The start page and two navigations make three visits, so index 1 is the host containing the
  // word and index 2 the one after it.
  ASSERT_EQ(visits.size(), 3u);
  EXPECT_EQ(visits[1].customUserAgent, OpenIDConnectViewController::kTabletAgent);
  // The agent must be taken back on leaving that host, or later pages would also see it.
  EXPECT_EQ(visits[2].customUserAgent, std::nullopt);
}

TEST_F(WebLoginTest, WebAccessManagementDeletesTheFirstStaleLoginCookieAndEndsOnTheServerCookie) {
  auto sso = std::make_shared<SingleSignOnConfiguration>();
  sso->type = SingleSignOnType::webEAM;
  sso->endpoint = "https://srv.example/eam/start";
  session->config->setSingleSignOn(sso);
  auto& storage = HTTPCookieStorage::shared();
  // Three cookies share the name: two on different known hosts and one on a subdomain of the first
  // host.
  storage.setCookie(cookie("login", std::string(WebEAMViewController::kAuthHosts[0])));
  storage.setCookie(cookie("login", std::string(WebEAMViewController::kAuthHosts[1])));
  storage.setCookie(cookie("login", "x." + std::string(WebEAMViewController::kAuthHosts[0])));

  auto screen = std::make_shared<WebEAMViewController>(session);
  screen->config = sso;
  present(screen);
  std::size_t staleLeft = 0;
  for (const auto& c : storage.cookies()) staleLeft += c.name == "login";
  // Just one of the three is deleted, which leaves two. Adding a comparison to the counter adds 1
  // for each match.
  EXPECT_EQ(staleLeft, 2u);
  // Here the endpoint is a full address and is opened as it stands, not joined to a server
  // address.
  EXPECT_EQ(visited(*screen), std::vector<std::string>{"https://srv.example/eam/start"});

  // The added query shows that a login page is recognised even when its address has parameters.
  screen->webView->navigate(
      ScriptedNavigation{*URL::fromString(std::string(WebEAMViewController::kLoginPages[1]) + "?a=1")});
  pump();
  EXPECT_EQ(screen->view()->backgroundColor(), colorWithRGBHex(0xF5F5F5));
  storage.setCookie(cookie("dealer-app-auth", "srv.example"));
  screen->webView->navigate(ScriptedNavigation{*URL::fromString("https://srv.example/app")});
  pump();
  EXPECT_EQ(session->calls, std::vector<std::string>{"sso succeeded https://srv.example/eam/start"});
  // Two stale login cookies are still in the storage, so a count of one shows that they were not
  // handed over with the server's cookie.
  ASSERT_EQ(session->handedCookies.size(), 1u);
  EXPECT_EQ(session->handedCookies[0].name, "dealer-app-auth");
}

}  // namespace
}  // namespace brenvold
