// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLRequest.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/web/HTTPCookieStore.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/ScriptedNavigation.h"
#include "platform/web/WebViewConfiguration.h"

namespace platform {
class URLSession;
class URLSessionDataTask;
}  // namespace platform

namespace platform::web {

/// A page area without a browser engine: it runs navigations through its delegate and keeps the
/// current URL, but renders no HTML and runs no scripts. The page's part is played by a test or
/// the demo: after a load has finished, the page makes the navigations of its script (or those
/// given to `navigate`), and each answer may set cookies, fail or time out.
///
/// A navigation: the delegate decides (allow or cancel); on allow the page loads and the delegate
/// hears did-finish (the URL is now current and the answer's cookies are in the cookie store) or
/// did-fail-provisional (the old page stays). Every step runs as its own task on the main run loop,
/// and navigations run one after another in the order they were asked for.
///
/// A file URL loads when the file exists, else it fails with `fileDoesNotExist`. With a URL session
/// set, http and https loads are fetched through it (its cookie store should be the shared one);
/// the current URL is then where redirects ended. A redirect that would take a load's body to
/// another origin fails it provisionally (`redirectRefused`, nothing sent there).
class WebView : public ui::View {
 public:
  /// A committed page: its URL and the custom user agent its request went out with.
  struct Visit {
    URL url;
    std::optional<std::string> customUserAgent;
  };
  /// A link of the current page: its text and where it goes.
  struct PageLink {
    std::string title;
    URL url;
  };

  explicit WebView(ui::Rect frame = {}, WebViewConfiguration configuration = {});
  ~WebView() override;
  std::string kind() const override { return "WebView"; }
  std::string screenText() const override;

  const WebViewConfiguration& configuration() const { return configuration_; }
  std::shared_ptr<NavigationDelegate> navigationDelegate() const { return delegate_.lock(); }
  void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) { delegate_ = std::move(delegate); }

  /// Navigates to the request's URL (navigation type other).
  void load(const URLRequest& request);
  /// Navigates to the file `url`; the page may read files under `readAccessURL`.
  void loadFileURL(const URL& url, const URL& readAccessURL);

  /// The current page's URL; none before the first page.
  const std::optional<URL>& url() const { return url_; }
  bool isLoading() const { return loading_; }
  /// No value: the web view's own agent.
  const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
  void setCustomUserAgent(std::optional<std::string> agent) { customUserAgent_ = std::move(agent); }

  /// The page's side (tests, the demo) sets its content size.
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  HTTPCookieStore& httpCookieStore() const { return HTTPCookieStore::shared(); }

  // The page's side (tests and the demo)
  /// The page navigates (a link it follows, a redirect, a form it sends).
  void navigate(ScriptedNavigation navigation);
  /// The links (`<a href>` with an absolute or root-relative address) of the last page fetched
  /// through the URL session; the driver's "tap TITLE" follows the one titled TITLE.
  const std::vector<PageLink>& pageLinks() const { return pageLinks_; }
  /// The user follows a link: a navigation of type link-activated, fetched like a load.
  void followLink(const URL& url);
  bool matchesTitle(const platform::ui::TitleMatch& title) const override;
  bool tapTitle(const platform::ui::TitleMatch& title) override;
  /// Navigations the page makes one after another once a page is shown (after the next finished
  /// load, or at once when a page already is); replaces what is left of an earlier script.
  void setPageScript(std::vector<ScriptedNavigation> script);
  /// Fetches http and https loads through `session`; nullptr: loads answer at once.
  void setURLSession(std::shared_ptr<URLSession> session) { session_ = std::move(session); }
  /// The session new web views fetch through (the demo sets one); nullptr by default.
  static void setDefaultURLSession(std::shared_ptr<URLSession> session);

  // What was asked of it
  /// Every request given to `load` and `loadFileURL`, in order.
  const std::vector<URLRequest>& loadRequests() const { return loadRequests_; }
  const std::optional<URL>& readAccessURL() const { return readAccessURL_; }
  /// Every committed page, in order.
  const std::vector<Visit>& visits() const { return visits_; }
  /// The body of the last page fetched through the URL session.
  const Data& pageData() const { return pageData_; }

 private:
  struct Pending {
    ScriptedNavigation step;
    URLRequest request;
    bool isLoad = false;
    bool followsLink = false;
  };

  void enqueue(Pending pending);
  void startNext();
  void decided(NavigationActionPolicy policy);
  void fetch();
  void commit(const URL& url, const std::vector<std::string>& setCookies, std::vector<PageLink> links = {});
  void fail(const ErrorPtr& error);
  void endNavigation();
  /// Runs `step` on the main run loop while this view exists and `navigation` is still current.
  void post(std::uint64_t navigation, std::function<void(WebView&)> step, Seconds delay = Seconds::zero());

  WebViewConfiguration configuration_;
  std::weak_ptr<NavigationDelegate> delegate_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<URLSession> session_;
  std::shared_ptr<URLSessionDataTask> task_;
  std::optional<URL> url_;
  std::optional<URL> readAccessURL_;
  std::optional<std::string> customUserAgent_;
  bool loading_ = false;
  std::deque<Pending> queue_;
  std::deque<ScriptedNavigation> script_;
  std::optional<Pending> current_;
  std::uint64_t navigationCount_ = 0;
  std::vector<URLRequest> loadRequests_;
  std::vector<Visit> visits_;
  Data pageData_;
  std::vector<PageLink> pageLinks_;
};

}  // namespace platform::web
