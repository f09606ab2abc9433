// SPDX-License-Identifier: Apache-2.0
#include "app/components/JsonRenderingView.h"

#include <nlohmann/json.hpp>

#include "app/components/ViewLayout.h"
#include "app/config/Logger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenText.h"

namespace brenvold {
namespace {

void collectTexts(const nlohmann::json& value, std::string& out) {
  if (value.is_string()) {
    if (!out.empty()) out += " ";
    out += platform::ui::ScreenText::quote(value.get<std::string>());
  } else if (value.is_structured()) {
    for (const auto& element : value) collectTexts(element, out);
  }
}

}  // namespace

const std::shared_ptr<platform::web::WebView>& JsonRenderingView::webView() {
  if (!webView_) webView_ = makeWebView();
  return webView_;
}

std::shared_ptr<platform::web::WebView> JsonRenderingView::makeWebView() {
  platform::web::WebViewConfiguration configuration;
  configuration.preferences["allowFileAccessFromFileURLs"] = true;
  auto web = std::make_shared<platform::web::WebView>(platform::ui::Rect{}, configuration);
  web->setNavigationDelegate(std::static_pointer_cast<JsonRenderingView>(shared_from_this()));
  addPinnedSubview(*this, web, 0);
  return web;
}

std::string JsonRenderingView::encodeJson(std::string_view json) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : json) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

void JsonRenderingView::load(const std::optional<std::string>& json, const std::string& route) {
  auto page = platform::Bundle::main().pathForResource("index", "html", "html");
  if (!page || !json) return;
  auto pageUrl = "file://" + platform::percentEncodePath(page->string());
  auto url = platform::URL::fromString(pageUrl + route + "?json=" + encodeJson(*json));
  auto folder = platform::URL::fromString("file://" + platform::percentEncodePath(page->parent_path().string()) + "/");
  if (!url || !folder) return;
  shownJson_ = json;
  webView()->loadFileURL(*url, *folder);
}

void JsonRenderingView::fitToContent() {
  // The content size is read when asked, so no observation is needed to follow it.
  webView()->scrollView()->setScrollEnabled(false);
  setNeedsLayout();
}

platform::ui::Size JsonRenderingView::intrinsicContentSize() const {
  if (!webView_ || webView_->scrollView()->isScrollEnabled()) return View::intrinsicContentSize();
  return webView_->scrollView()->contentSize();
}

void JsonRenderingView::decidePolicyForNavigationAction(platform::web::WebView&,
                                                        const platform::web::NavigationAction& action,
                                                        platform::web::NavigationDecisionHandler decisionHandler) {
  const auto& url = action.request.url();
  auto& application = platform::ui::Application::shared();
  if (action.navigationType == platform::web::NavigationType::linkActivated &&
      application.canOpenURL(url.absoluteString())) {
    application.open(url.absoluteString());
    decisionHandler(platform::web::NavigationActionPolicy::cancel);
    return;
  }
  decisionHandler(platform::web::NavigationActionPolicy::allow);
}

void JsonRenderingView::didFailProvisionalNavigation(platform::web::WebView&, const platform::ErrorPtr& error) {
  Logger::shared().log(error);
}

std::string JsonRenderingView::screenText() const {
  if (!shownJson_) return {};
  auto json = nlohmann::json::parse(*shownJson_, nullptr, false);
  std::string out;
  if (!json.is_discarded()) collectTexts(json, out);
  return out;
}

}  // namespace brenvold
