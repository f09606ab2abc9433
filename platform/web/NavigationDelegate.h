// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/Error.h"
#include "platform/web/NavigationAction.h"

namespace platform::web {

class WebView;

/// Hears a web view's navigations, on the main run loop. Every decision defaults to allow, every
/// notice to nothing.
class NavigationDelegate {
 public:
  virtual ~NavigationDelegate() = default;
  /// Asked before each navigation; the navigation waits until `decisionHandler` is called.
  virtual void decidePolicyForNavigationAction(
      WebView& webView, const NavigationAction& action,
      // NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps it
      NavigationDecisionHandler decisionHandler) {
    (void)webView;
    (void)action;
    decisionHandler(NavigationActionPolicy::allow);
  }
  /// The page was loaded and is now the web view's current page.
  virtual void didFinishNavigation(WebView& webView) { (void)webView; }
  /// The load failed before anything of the new page was shown; the old page stays.
  virtual void didFailProvisionalNavigation(WebView& webView, const ErrorPtr& error) {
    (void)webView;
    (void)error;
  }
};

}  // namespace platform::web
