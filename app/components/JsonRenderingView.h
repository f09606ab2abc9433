// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/NavigationDelegate.h"
#include "platform/web/WebView.h"

namespace brenvold {

/// Shows server content (support contacts, FAQ, an app's information) through the application's
/// own page "html/index.html": the content goes in as JSON in the page URL behind a hash route
/// ("#/support?json=…"). Links the system can open leave the application.
class JsonRenderingView : public platform::ui::View, public platform::web::NavigationDelegate {
 public:
  using View::View;

  std::string kind() const override { return "JsonRenderingView"; }
  /// The texts of the JSON shown, in document order (the page shows them; nothing renders it here).
  std::string screenText() const override;
  bool showsInScreenText(const platform::ui::View&) const override { return false; }

  /// Made by `makeWebView` on first use.
  const std::shared_ptr<platform::web::WebView>& webView();
  virtual std::shared_ptr<platform::web::WebView> makeWebView();

  /// Loads the page with `json` for `route` ("#/" and the view's name). Nothing happens without
  /// JSON, without the page, or when the URL cannot be made.
  virtual void load(std::optional<std::string> json, const std::string& route);
  /// Stops scrolling: the view then takes the height of its content.
  virtual void fitToContent();

  /// No intrinsic size while the page scrolls; else the page's content size.
  platform::ui::Size intrinsicContentSize() const override;

  void decidePolicyForNavigationAction(platform::web::WebView& webView, const platform::web::NavigationAction& action,
                                       platform::web::NavigationDecisionHandler decisionHandler) override;
  void didFailProvisionalNavigation(platform::web::WebView& webView, const platform::ErrorPtr& error) override;

  /// Every character but ASCII letters and digits as its UTF-8 bytes in %XX form.
  static std::string encodeJson(std::string_view json);

 private:
  std::shared_ptr<platform::web::WebView> webView_;
  /// The address of the page loaded last, and where its JSON starts in it: the JSON is kept
  /// there alone.
  std::optional<platform::URL> shownUrl_;
  std::size_t shownJsonAt_ = 0;
};

}  // namespace brenvold
