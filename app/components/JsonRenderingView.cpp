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

/// The string values of a JSON text in document order, each quoted and after a space; nothing of
/// text that is no JSON. Read as it goes, without a tree of the text.
class TextCollector : public nlohmann::json::json_sax_t {
 public:
  explicit TextCollector(std::string& out) : out_(out) {}

  bool string(string_t& value) override {
    if (!out_.empty()) out_ += ' ';
    out_ += platform::ui::ScreenText::quote(value);
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    out_.clear();
    return false;
  }

 private:
  std::string& out_;
};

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

std::string JsonRenderingView::encodeJson(std::string_view json) { return platform::percentEncodeAlphanumerics(json); }

void JsonRenderingView::load(std::optional<std::string> json, const std::string& route) {
  auto page = platform::Bundle::main().pathForResource("index", "html", "html");
  if (!page || !json) return;
  auto text = "file://" + platform::percentEncodePath(page->string()) + route + "?json=";
  text += encodeJson(*json);
  auto url = platform::URL::fromString(text);
  auto folder = platform::URL::fromString("file://" + platform::percentEncodePath(page->parent_path().string()) + "/");
  if (!url || !folder) return;
  shownJson_ = std::move(json);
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
  std::string out;
  out.reserve(shownJson_->size());  // the texts with their quotes take about the JSON's room
  TextCollector collector(out);
  if (!nlohmann::json::sax_parse(*shownJson_, &collector)) out.clear();
  return out;
}

}  // namespace brenvold
