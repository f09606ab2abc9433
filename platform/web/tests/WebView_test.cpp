// SPDX-License-Identifier: Apache-2.0
#include "platform/web/WebView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NetworkError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/testing/FakeHttpServer.h"
#include "platform/testing/RecordingListener.h"

namespace platform::web {
namespace {

using ::testing::ElementsAre;

// Drives web views, the shared cookie store and content size observers and checks what they
// report. Most tests use a fixture whose recording delegate turns each callback into log lines, so
// the order of steps is compared as text. Navigations make no progress until the test runs the
// main run loop, whose clock is moved by hand: runUntilIdle plays what is due, advance moves time.
// The first tests have no URL session and commit pages without a network; the later ones fetch
// from a fake HTTP server and wait with runUntil for the expected number of log lines.
URL url(std::string_view text) { return *URL::fromString(text); }

std::vector<std::string> names(const std::vector<HTTPCookie>& cookies) {
  std::vector<std::string> out;
  out.reserve(cookies.size());
  for (const auto& c : cookies) out.push_back(c.name + "@" + c.domain);
  return out;
}

/// Writes what it hears as "decide URL", "finish URL", "fail CODE", with the cookie names the
/// store holds after each finished page. Cancels link taps to "tel:" and gives hosts with "idp"
/// a custom user agent, as a sign-in screen would.
class RecordingDelegate : public NavigationDelegate {
 public:
  void decidePolicyForNavigationAction(WebView& webView, const NavigationAction& action,
                                       NavigationDecisionHandler decisionHandler) override {
    const URL& target = action.request.url();
    log.push_back("decide " + target.absoluteString() +
                  (action.navigationType == NavigationType::linkActivated ? " link" : ""));
    if (holdDecisions) {
      // Without an answer the navigation stays current and later ones wait behind it.
      held.push_back(std::move(decisionHandler));
      return;
    }
    const bool idp = target.host() && target.host()->find("idp") != std::string::npos;
    // Set before the answer, so the agent already applies to the page being decided; other hosts
    // clear it again.
    if (choosesUserAgent) webView.setCustomUserAgent(idp ? std::optional<std::string>("Agent/1") : std::nullopt);
    const bool tel = action.navigationType == NavigationType::linkActivated && target.scheme() == "tel";
    decisionHandler(tel ? NavigationActionPolicy::cancel : NavigationActionPolicy::allow);
  }
  void didFinishNavigation(WebView& webView) override {
    log.push_back("finish " + webView.url()->absoluteString());
    // The completion is posted before the next navigation's first step, so the cookies line comes
    // between this finish and the next decide.
    webView.httpCookieStore().getAllCookies([this](const std::vector<HTTPCookie>& cookies) {
      log.push_back("cookies " + ::testing::PrintToString(names(cookies)));
    });
  }
  void didFailProvisionalNavigation(WebView&, const ErrorPtr& error) override {
    log.push_back("fail " + std::to_string(error->code()));
  }

  std::vector<std::string> log;
  bool holdDecisions = false;
  bool choosesUserAgent = true;
  std::vector<NavigationDecisionHandler> held;
};

class WebViewTest : public ::testing::Test {
 protected:
  WebViewTest() {
    // Run loop, cookie storage and default session are process-wide; leftovers of an earlier test
    // would show up here.
    RunLoop::resetMainForTesting(clock);
    HTTPCookieStorage::shared().deleteAllCookies();
    WebView::setDefaultURLSession(nullptr);
    webView->setNavigationDelegate(delegate);
  }
  ~WebViewTest() override { HTTPCookieStorage::shared().deleteAllCookies(); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<WebView> webView = std::make_shared<WebView>();
};

TEST_F(WebViewTest, ScriptedPageRunsThroughTheDelegateAndHandsItsCookiesToTheSharedStore) {
  webView->load(URLRequest(url("https://mdm.example/login")));
  // The login load is still current, so the script waits until that page has finished.
  webView->setPageScript({
      {url("https://idp.example/signin")},
      {url("tel:+4912345"), NavigationType::linkActivated},
      {url("https://mdm.example/home"), NavigationType::other, {"JSESSIONID=abc; Path=/", "theme=dark"}},
      {url("https://mdm.example/broken"),
       NavigationType::other,
       {},
       std::make_shared<NetworkError>(NetworkError::Kind::cannotConnectToHost)},
  });
  EXPECT_TRUE(delegate->log.empty()) << "navigations run on the main run loop, not inside load";

  RunLoop::main().runUntilIdle();

  EXPECT_THAT(delegate->log, ElementsAre("decide https://mdm.example/login", "finish https://mdm.example/login",
                                         "cookies {}", "decide https://idp.example/signin",
                                         "finish https://idp.example/signin", "cookies {}", "decide tel:+4912345 link",
                                         "decide https://mdm.example/home", "finish https://mdm.example/home",
                                         "cookies { \"JSESSIONID@mdm.example\", \"theme@mdm.example\" }",
                                         "decide https://mdm.example/broken", "fail -1004"));
  // The cancelled link and the failed load leave the last finished page.
  EXPECT_EQ(webView->url(), url("https://mdm.example/home"));
  EXPECT_FALSE(webView->isLoading());
  // Login, signin and home were committed; the cancelled tel: link and the broken page add no
  // visit.
  ASSERT_EQ(webView->visits().size(), 3u);
  // The delegate chose this agent for the idp host and cleared it for the home page.
  EXPECT_EQ(webView->visits()[1].customUserAgent, "Agent/1");
  EXPECT_EQ(webView->visits()[2].customUserAgent, std::nullopt);
  // Script steps do not go through load, so only the login request is recorded, with the default
  // timeout.
  ASSERT_EQ(webView->loadRequests().size(), 1u);
  EXPECT_EQ(webView->loadRequests()[0].timeoutInterval(), Seconds(60));
  // The theme cookie came without a Path; the default for /home is /, so it is sent to /app as
  // well.
  EXPECT_THAT(names(HTTPCookieStorage::shared().cookies(url("https://mdm.example/app"))),
              ElementsAre("JSESSIONID@mdm.example", "theme@mdm.example"));
}

TEST_F(WebViewTest, NavigationsWaitForALateDecisionAndRunInOrder) {
  delegate->holdDecisions = true;
  webView->load(URLRequest(url("https://a.example/")));
  webView->load(URLRequest(url("https://b.example/")));
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->held.size(), 1u) << "the second load waits for the first";
  EXPECT_EQ(webView->url(), std::nullopt);

  // A copy answers for the held handler, as both share one answered flag.
  auto first = delegate->held[0];
  first(NavigationActionPolicy::cancel);
  first(NavigationActionPolicy::allow);  // only the first answer counts
  RunLoop::main().runUntilIdle();
  // The cancel ended the first navigation, which let the second ask for its decision.
  ASSERT_EQ(delegate->held.size(), 2u);
  EXPECT_EQ(webView->url(), std::nullopt);

  delegate->held[1](NavigationActionPolicy::allow);
  RunLoop::main().runUntilIdle();
  EXPECT_THAT(delegate->log, ElementsAre("decide https://a.example/", "decide https://b.example/",
                                         "finish https://b.example/", "cookies {}"));

  // A web view that goes away drops its pending navigation.
  webView->load(URLRequest(url("https://c.example/")));
  webView.reset();
  RunLoop::main().runUntilIdle();
  // The step that asks the delegate was already posted, but its weak pointer no longer locks.
  EXPECT_EQ(delegate->held.size(), 2u);
}

TEST_F(WebViewTest, FileLoadsTimeOutsAndMissingFilesFailProvisionally) {
  auto dir = std::filesystem::temp_directory_path() / ("webview-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "index.html") << "<html></html>";
  // The part after # belongs to the URL but not to the path, so the check for the file looks at
  // index.html alone.
  auto page = url("file://" + (dir / "index.html").string() + "#/support?json=%7B%7D");
  auto folder = url("file://" + dir.string() + "/");

  webView->loadFileURL(page, folder);
  webView->loadFileURL(url("file://" + (dir / "missing.html").string()), folder);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(webView->url(), page);
  EXPECT_EQ(webView->readAccessURL(), folder);
  EXPECT_EQ(delegate->log.back(), "fail -1100");

  webView->navigate({url("https://slow.example/"), NavigationType::other, {}, nullptr, /*timesOut=*/true});
  RunLoop::main().runUntilIdle();
  // The time-out is posted with a delay and the clock has not moved, so the load is still open.
  EXPECT_TRUE(webView->isLoading());
  // The default timeout is 60 seconds: nothing at 59, the failure at 59 + 1.
  RunLoop::main().advance(Seconds(59));
  EXPECT_NE(delegate->log.back(), "fail -1001");
  RunLoop::main().advance(Seconds(1));
  EXPECT_EQ(delegate->log.back(), "fail -1001");
  EXPECT_FALSE(webView->isLoading());
  EXPECT_EQ(webView->url(), page);
  std::filesystem::remove_all(dir);
}

TEST(HTTPCookieStoreTest, IsAViewOfTheSharedStorageWithCompletionsOnTheMainLoop) {
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  auto& storage = HTTPCookieStorage::shared();
  storage.deleteAllCookies();
  auto& store = HTTPCookieStore::shared();

  HTTPCookie login{"login", "1", "auth.example"};
  bool set = false;
  store.setCookie(login, [&] { set = true; });
  EXPECT_THAT(names(storage.cookies()), ElementsAre("login@auth.example"));  // at once
  EXPECT_FALSE(set);                                                         // completion later

  // Written past the store, yet getAllCookies below must list it.
  storage.setCookie({"JSESSIONID", "2", "mdm.example"});
  std::optional<std::vector<HTTPCookie>> all;
  store.getAllCookies([&](std::vector<HTTPCookie> cookies) { all = std::move(cookies); });
  EXPECT_FALSE(all);
  // The completions write to locals by reference, so the loop has to run before the test returns.
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(set);
  ASSERT_TRUE(all);
  EXPECT_THAT(names(*all), ElementsAre("login@auth.example", "JSESSIONID@mdm.example"));

  bool deleted = false;
  store.deleteCookie(login, [&] { deleted = true; });
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(deleted);
  EXPECT_THAT(names(storage.cookies()), ElementsAre("JSESSIONID@mdm.example"));
  // No fixture cleans up here, and the storage outlives the test.
  storage.deleteAllCookies();
}

TEST(WebViewScrollTest, ContentSizeObserversHearChangesOnlyWhileRegistered) {
  // A view on the stack is enough here, as no navigation is started and so no step needs
  // weak_from_this.
  WebView webView;
  auto& scrollView = *webView.scrollView();
  EXPECT_TRUE(scrollView.isScrollEnabled());
  std::vector<double> heights;
  int observer = scrollView.addContentSizeObserver([&](ui::Size size) { heights.push_back(size.height); });
  scrollView.setContentSize({320, 400});
  // An equal size is no change, so 400 is heard once; 700 comes after the observer is removed,
  // which leaves 400 and 650.
  scrollView.setContentSize({320, 400});
  scrollView.setContentSize({320, 650});
  scrollView.removeContentSizeObserver(observer);
  scrollView.setContentSize({320, 700});
  EXPECT_THAT(heights, ElementsAre(400, 650));
  EXPECT_EQ(scrollView.contentSize(), (ui::Size{320, 700}));
}

TEST_F(WebViewTest, LoadsFetchThroughAURLSessionWhenOneIsSet) {
  platform::testing::FakeHttpServer server;
  // The session follows this redirect itself: the delegate decides once, for /login, and hears the
  // finish at /home.
  server.route(
      "GET", "/login",
      platform::testing::FakeResponse{
          302, {{"Location", server.url("/home")}, {"Set-Cookie", "JSESSIONID=s1; Path=/"}}, "", "text/plain"});
  server.route("GET", "/home", platform::testing::FakeResponse{200, {}, "<html>home</html>", "text/html"});
  webView->setURLSession(URLSession::create());
  // Otherwise the delegate would clear Agent/2, as the server's host has no idp in it.
  delegate->choosesUserAgent = false;
  webView->setCustomUserAgent("Agent/2");

  webView->load(URLRequest(url(server.url("/login"))));
  // The answer comes over a socket, so an idle loop does not mean the load is done; three lines
  // are decide, finish and cookies.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->log.size() >= 3; }, Seconds(10)));

  EXPECT_EQ(webView->url(), url(server.url("/home")));
  EXPECT_EQ(stringFromData(webView->pageData()), "<html>home</html>");
  EXPECT_EQ(delegate->log[2], "cookies { \"JSESSIONID@127.0.0.1\" }");
  ASSERT_GE(server.requestCount(), 2u);
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "Agent/2");

  // With nobody listening the connection fails; decide and fail make lines four and five.
  server.stop();
  webView->load(URLRequest(url(server.url("/login"))));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->log.size() >= 5; }, Seconds(10)));
  EXPECT_EQ(delegate->log[4], "fail -1004");
}

TEST_F(WebViewTest, ALoadsBodyNeverFollowsARedirectToAnotherOrigin) {
  platform::testing::FakeHttpServer server;
  platform::testing::RecordingListener elsewhere;
  // A 307 keeps method and body, so following it would send the form to the listener, which is
  // another origin.
  server.route("POST", "/sso/login", platform::testing::FakeResponse::redirect(elsewhere.url("/collect"), 307));
  webView->setURLSession(URLSession::create());
  URLRequest request(url(server.url("/sso/login")));
  request.setHttpMethod("POST");
  request.setHttpBody(dataFromString("user=ada&password=s3cr3t"));

  webView->load(request);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->log.size() >= 2; }, Seconds(10)));
  EXPECT_EQ(delegate->log[1], "fail -1010");
  EXPECT_FALSE(webView->url());
  // Looks at connections, not requests: even opening one would break the rule.
  EXPECT_TRUE(elsewhere.connections().empty()) << elsewhere.received();
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(WebViewTest, ThePageLinksAreTappedByTheirTitleAndFetched) {
  platform::testing::FakeHttpServer server;
  // One root-relative link with escaped characters, one relative link that is skipped, and one
  // absolute link in upper-case tags.
  server.route("GET", "/start",
               platform::testing::FakeResponse{200,
                                               {},
                                               "<ul><li><a href=\"/next?a=1&amp;b=2\">Go &amp; see</a></li>"
                                               "<li><a href=\"relative\">Skipped</a></li>"
                                               "<li><A HREF=\"https://other.example/x\">Away</A></li></ul>",
                                               "text/html"});
  server.route("GET", "/next", platform::testing::FakeResponse{200, {}, "<p>next</p>", "text/html"});
  webView->setURLSession(URLSession::create());
  webView->load(URLRequest(url(server.url("/start"))));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->log.size() >= 3; }, Seconds(10)));

  ASSERT_EQ(webView->pageLinks().size(), 2u);
  EXPECT_EQ(webView->pageLinks()[0].url.absoluteString(), server.url("/next?a=1&b=2"));
  EXPECT_EQ(webView->pageLinks()[1].title, "Away");
  EXPECT_EQ(webView->screenText(), "\"" + server.url("/start") + "\" [Go & see] [Away]");
  EXPECT_FALSE(webView->matchesTitle("Skipped"));

  // The tap only queues the navigation; decide, finish and cookies then raise the log from three
  // lines to six.
  ASSERT_TRUE(webView->tapTitle("Go & see"));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->log.size() >= 6; }, Seconds(10)));
  EXPECT_EQ(delegate->log[3], "decide " + server.url("/next?a=1&b=2") + " link");
  EXPECT_EQ(webView->url(), url(server.url("/next?a=1&b=2")));
  // The new page has no links, and its commit replaced the old list.
  EXPECT_TRUE(webView->pageLinks().empty());
  EXPECT_EQ(server.requests().back().path, "/next");
}

}  // namespace
}  // namespace platform::web
