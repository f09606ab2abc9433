// SPDX-License-Identifier: Apache-2.0
#include "app/login/OpenIDConnectViewController.h"

#include "app/config/Configuration.h"
#include "app/login/SingleSignOnCompletion.h"
#include "app/support/DeviceUtility.h"

namespace brenvold {

// Builds the address of the server's sign-in page, loads it, and watches each finished page for
// the sign of a completed login. startUrl builds on baseUrl, and loadStartPage loads nothing when
// either has no result. After each finished page the cookies are fetched asynchronously, and
// finishLogin runs only if the server's session cookie is among them.
std::optional<std::string> OpenIDConnectViewController::baseUrl() const {
  std::optional<std::string> base = serverUrl;
  if (!base) {
    auto configuration = session()->configuration();
    if (configuration) base = configuration->url();
  }
  if (!base) return std::nullopt;
  if (base->empty() || base->back() != '/') base->push_back('/');
  return base;
}

std::optional<std::string> OpenIDConnectViewController::startUrl() const {
  auto base = baseUrl();
  if (!base) return std::nullopt;
  if (!config || !config->endpoint) return *base + "login";
  std::string joined = *base + *config->endpoint;
  const auto scheme = joined.find("://");
  const std::size_t from = scheme == std::string::npos ? 0 : scheme + 3;
  // The search starts behind the scheme, so its own "//" survives. A base ending in "/" and an
  // endpoint "/sso" give "//sso", which becomes "/sso". Searching again from the same position
  // also reduces "///" to one slash.
  for (auto at = joined.find("//", from); at != std::string::npos; at = joined.find("//", at)) {
    joined.erase(at, 1);
  }
  return joined;
}

void OpenIDConnectViewController::loadStartPage() {
  auto start = startUrl();
  auto url = start ? platform::URL::fromString(*start) : std::nullopt;
  if (!url) return;
  startLoading(platform::URLRequest(*url, platform::URLRequestCachePolicy::useProtocolCachePolicy, kStartPageTimeout));
}

void OpenIDConnectViewController::decidePolicyForNavigationAction(
    platform::web::WebView& page, const platform::web::NavigationAction& action,
    platform::web::NavigationDecisionHandler decisionHandler) {
  const auto& host = action.request.url().host();
  if (host && host->find("google") != std::string::npos) {
    // The agent is set before the navigation is allowed, so that the request already goes out with
    // it.
    page.setCustomUserAgent(DeviceUtility::runOnIPad() ? kTabletAgent : kDesktopAgent);
  } else {
    page.setCustomUserAgent(std::nullopt);
  }
  decisionHandler(platform::web::NavigationActionPolicy::allow);
}

void OpenIDConnectViewController::didFinishNavigation(platform::web::WebView& page) {
  activityIndicator->stopAnimating();
  if (!baseUrl() || !serverUrl || !page.url() || isFinished()) return;
  SingleSignOnCompletion completion(*serverUrl);
  if (!completion.isServerPage(*page.url())) return;
  // The entry page is on the server too and may come with a session cookie before anyone has
  // signed in, so it does not count as completion.
  if (auto start = startUrl(); start && page.url()->absoluteString().starts_with(*start)) return;
  auto weak = std::weak_ptr<ViewController>(shared_from_this());
  page.httpCookieStore().getAllCookies(
      [weak, completion, server = *serverUrl](const std::vector<platform::HTTPCookie>& cookies) {
        // The cookies arrive later, when the screen may be gone; the weak pointer turns that case
        // into a no-op.
        auto self = std::static_pointer_cast<OpenIDConnectViewController>(weak.lock());
        if (!self || !completion.hasServerCookie(cookies, kSessionCookie)) return;
        self->finishLogin(server, completion.serverCookies(cookies));
      });
}

}  // namespace brenvold
