// SPDX-License-Identifier: Apache-2.0
#include "platform/web/WebView.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <regex>

#include "platform/foundation/NetworkError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/ui/ScreenText.h"

namespace platform::web {
namespace {

// Runs a web view's navigations one at a time. Loads, followed links and page navigations join
// queue_; startNext makes the front one current and asks the delegate, decided chooses how it
// ends, and commit or fail leads through endNavigation to the next. The steps travel over the main
// run loop with their navigation's number and a weak pointer, so one that arrives after the view
// is gone does nothing. The view must be owned by a shared_ptr: without one weak_from_this is
// empty and no step would run. Views copy the process-wide default session, guarded by a mutex,
// when constructed.
struct DefaultSession {
  std::mutex mutex;
  std::shared_ptr<URLSession> session;
};

DefaultSession& defaultSession() {
  static DefaultSession instance;
  return instance;
}

// The scheme argument must be given in lower case, since only the URL's side is lowered: "HTTPS"
// in the URL matches "https".
bool hasScheme(const URL& url, std::string_view scheme) {
  const auto& s = url.scheme();
  if (!s || s->size() != scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>((*s)[i])) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

WebView::WebView(ui::Rect frame, WebViewConfiguration configuration)
    : View(frame),
      configuration_(std::move(configuration)),
      scrollView_(std::make_shared<ui::ScrollView>(ui::Rect({0, 0}, frame.size))) {
  std::lock_guard lock(defaultSession().mutex);
  session_ = defaultSession().session;
}

WebView::~WebView() {
  // Stops the transfer; a completion that still arrives finds its weak pointer expired.
  if (task_) task_->cancel();
}

void WebView::setDefaultURLSession(std::shared_ptr<URLSession> session) {
  std::lock_guard lock(defaultSession().mutex);
  defaultSession().session = std::move(session);
}

std::string WebView::screenText() const {
  std::string text = ui::ScreenText::quote(url_ ? url_->absoluteString() : "");
  for (const auto& link : pageLinks_) text += " [" + link.title + "]";
  return text;
}

namespace {

std::string unescapedHtml(std::string text) {
  for (const auto& [entity, character] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}}) {
    // The search resumes one past the inserted character, so a pass never unescapes its own
    // output.
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string_view(entity).size(), character);
    }
  }
  return text;
}

/// The page's `<a href="...">text</a>` links that name an absolute or root-relative address.
std::vector<WebView::PageLink> linksOf(const Data& page, const URL& pageUrl) {
  // Matches only double-quoted addresses where href is the first attribute, and link text without
  // nested tags; compiled once, as building a regex is costly.
  static const std::regex anchor(R"re(<a\s+href="([^"]*)"[^>]*>([^<]*)</a>)re", std::regex::icase);
  const std::string html(page.begin(), page.end());
  std::vector<WebView::PageLink> links;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), anchor); it != std::sregex_iterator(); ++it) {
    std::string href = unescapedHtml((*it)[1].str());
    // A root-relative /next gets the page's scheme, host and port in front; // already names a
    // host, so it gets no prefix.
    if (href.starts_with("/") && !href.starts_with("//")) href = pageUrl.origin() + href;
    auto url = URL::fromString(href);
    if (!url || url->isRelative()) continue;
    links.push_back({unescapedHtml((*it)[2].str()), *url});
  }
  return links;
}

}  // namespace

void WebView::followLink(const URL& url) {
  Pending pending{ScriptedNavigation{url, NavigationType::linkActivated}, URLRequest(url), false};
  pending.followsLink = true;
  enqueue(std::move(pending));
}

bool WebView::matchesTitle(const platform::ui::TitleMatch& title) const {
  return std::any_of(pageLinks_.begin(), pageLinks_.end(),
                     [&](const PageLink& link) { return title.matches(link.title); });
}

bool WebView::tapTitle(const platform::ui::TitleMatch& title) {
  auto link =
      std::find_if(pageLinks_.begin(), pageLinks_.end(), [&](const PageLink& l) { return title.matches(l.title); });
  if (link == pageLinks_.end()) return false;
  followLink(link->url);
  return true;
}

void WebView::load(const URLRequest& request) {
  // Recorded before the delegate is asked, so cancelled and failed loads are listed too.
  loadRequests_.push_back(request);
  enqueue({ScriptedNavigation{request.url()}, request, true});
}

void WebView::loadFileURL(const URL& url, const URL& readAccessURL) {
  readAccessURL_ = readAccessURL;
  load(URLRequest(url));
}

void WebView::navigate(ScriptedNavigation navigation) {
  // Built first, because the next line moves the navigation away.
  URLRequest request(navigation.url);
  enqueue({std::move(navigation), std::move(request), false});
}

void WebView::setPageScript(std::vector<ScriptedNavigation> script) {
  script_.assign(std::make_move_iterator(script.begin()), std::make_move_iterator(script.end()));
  // Starts the script at once if a page is shown and nothing is running; otherwise endNavigation
  // gets to it.
  startNext();
}

void WebView::enqueue(Pending pending) {
  queue_.push_back(std::move(pending));
  startNext();
}

void WebView::startNext() {
  if (current_) return;
  // Queued navigations go first; a script step is taken only when none waits.
  if (queue_.empty()) {
    // The page makes its scripted navigations only while it is shown.
    if (!url_ || script_.empty()) return;
    URLRequest request(script_.front().url);
    queue_.push_back({std::move(script_.front()), std::move(request), false});
    script_.pop_front();
  }
  current_ = std::move(queue_.front());
  queue_.pop_front();
  const auto id = ++navigationCount_;
  post(id, [id](WebView& self) {
    NavigationAction action{self.current_->step.navigationType, self.current_->request};
    // Copies of the handler share this flag, so only the first answer through any of them counts,
    // whichever thread it comes from.
    auto answered = std::make_shared<std::atomic_bool>(false);
    NavigationDecisionHandler handler = [weak = self.weak_from_this(), id, answered](NavigationActionPolicy policy) {
      if (answered->exchange(true)) return;
      // Posted even when the delegate answers inside its callback, so decided never runs within
      // the delegate's call.
      RunLoop::main().post([weak, id, policy] {
        auto view = weak.lock();
        if (!view) return;
        auto& webView = static_cast<WebView&>(*view);
        if (webView.navigationCount_ == id && webView.current_) webView.decided(policy);
      });
    };
    if (auto delegate = self.navigationDelegate()) {
      delegate->decidePolicyForNavigationAction(self, action, std::move(handler));
    } else {
      handler(NavigationActionPolicy::allow);
    }
  });
}

void WebView::decided(NavigationActionPolicy policy) {
  if (policy == NavigationActionPolicy::cancel) {
    endNavigation();
    return;
  }
  // Set only now: while the delegate is still deciding, isLoading stays false.
  loading_ = true;
  const auto id = navigationCount_;
  const Pending& pending = *current_;
  const URL& url = pending.step.url;
  // The order is the precedence: a step with both a failure and timesOut fails at once with its
  // failure.
  if (pending.step.failure) {
    post(id, [error = pending.step.failure](WebView& self) { self.fail(error); });
  } else if (pending.step.timesOut) {
    post(
        id, [](WebView& self) { self.fail(std::make_shared<NetworkError>(NetworkError::Kind::timedOut)); },
        pending.request.timeoutInterval());
  } else if (hasScheme(url, "file") && !std::filesystem::is_regular_file(url.path())) {
    post(id, [](WebView& self) { self.fail(std::make_shared<NetworkError>(NetworkError::Kind::fileDoesNotExist)); });
  } else if ((pending.isLoad || pending.followsLink) && session_ &&
             (hasScheme(url, "http") || hasScheme(url, "https"))) {
    // Only loads and followed links reach the network; steps from navigate or a script commit
    // below without a request, even with a session.
    fetch();
  } else {
    post(id, [](WebView& self) { self.commit(self.current_->step.url, self.current_->step.setCookies); });
  }
}

void WebView::fetch() {
  URLRequest request = current_->request;
  // Read after the decision, so an agent the delegate picked in its callback already applies.
  if (customUserAgent_) request.setValue(*customUserAgent_, "User-Agent");
  const auto id = navigationCount_;
  auto weak = weak_from_this();
  task_ = session_->dataTask(request, [weak, id](std::optional<Data> data, std::optional<HTTPURLResponse> response,
                                                 std::optional<NetworkError> error) {
    // The view's members have no lock, so the answer is handled on the main run loop.
    RunLoop::main().post([weak, id, data = std::move(data), response = std::move(response),
                          error = std::move(error)]() mutable {
      auto view = weak.lock();
      if (!view) return;
      auto& self = static_cast<WebView&>(*view);
      if (self.navigationCount_ != id || !self.current_) return;
      self.task_.reset();
      if (error || !response) {
        self.fail(std::make_shared<NetworkError>(error.value_or(NetworkError(NetworkError::Kind::badServerResponse))));
        return;
      }
      self.pageData_ = data.value_or(Data{});
      // The session stored the answer's cookies already.
      self.commit(response->url(), {}, linksOf(self.pageData_, response->url()));
    });
  });
  task_->resume();
}

void WebView::commit(const URL& url, const std::vector<std::string>& setCookies, std::vector<PageLink> links) {
  pageLinks_ = std::move(links);
  if (!setCookies.empty()) httpCookieStore().storage().setCookiesFromResponse(setCookies, url);
  url_ = url;
  loading_ = false;
  visits_.push_back({url, customUserAgent_});
  // The delegate sees the new URL and cookies. A load it makes here is queued, since current_ is
  // still set, and runs before further script steps.
  if (auto delegate = navigationDelegate()) delegate->didFinishNavigation(*this);
  endNavigation();
}

void WebView::fail(const ErrorPtr& error) {
  loading_ = false;
  if (auto delegate = navigationDelegate()) delegate->didFailProvisionalNavigation(*this, error);
  endNavigation();
}

void WebView::endNavigation() {
  // Cleared first, or startNext would return at once.
  current_.reset();
  startNext();
}

void WebView::post(std::uint64_t navigation, std::function<void(WebView&)> step, Seconds delay) {
  auto task = [weak = weak_from_this(), navigation, step = std::move(step)] {
    // Keeps the view alive through the step even if the delegate drops the last other reference.
    auto view = weak.lock();
    if (!view) return;
    auto& self = static_cast<WebView&>(*view);
    // The number alone still matches after the last navigation has ended, but current_ is then
    // empty, and steps dereference it.
    if (self.navigationCount_ == navigation && self.current_) step(self);
  };
  if (delay > Seconds::zero()) {
    RunLoop::main().postAfter(delay, std::move(task));
  } else {
    RunLoop::main().post(std::move(task));
  }
}

}  // namespace platform::web
