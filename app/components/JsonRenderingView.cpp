// SPDX-License-Identifier: Apache-2.0
#include "app/components/JsonRenderingView.h"

#include <limits>
#include <vector>

#include "app/components/ViewLayout.h"
#include "app/config/Logger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TerminalText.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

/// Appends the string values of `root` in document order, each quoted and after a space. Walked
/// without recursion, each open container's cursor on a stack.
void appendTexts(const platform::JsonView& root, std::string& out) {
  struct Open {
    platform::JsonElementCursor elements;
    platform::JsonMemberCursor members;
    bool object;
  };
  std::vector<Open> open;
  const auto take = [&](const platform::JsonView& value) {
    switch (value.kind()) {
      case platform::JsonView::Kind::string:
        if (!out.empty()) out += ' ';
        out += '"';
        platform::TerminalText::append(out, value.string(), platform::TerminalText::Form::quoted);
        out += '"';
        break;
      case platform::JsonView::Kind::array:
        open.push_back({platform::JsonElementCursor(value), platform::JsonMemberCursor(platform::JsonView()), false});
        break;
      case platform::JsonView::Kind::object:
        open.push_back({platform::JsonElementCursor(platform::JsonView()), platform::JsonMemberCursor(value), true});
        break;
      default:
        break;
    }
  };
  take(root);
  platform::JsonView key;
  platform::JsonView next;
  while (!open.empty()) {
    auto& top = open.back();
    if (top.object ? top.members.next(key, next) : top.elements.next(next)) {
      take(next);
    } else {
      open.pop_back();
    }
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

std::string JsonRenderingView::encodeJson(std::string_view json) { return platform::percentEncodeAlphanumerics(json); }

void JsonRenderingView::load(std::optional<std::string> json, const std::string& route) {
  auto page = platform::Bundle::main().pathForResource("index", "html", "html");
  if (!page || !json) return;
  auto folder = platform::URL::fromString("file://" + platform::percentEncodePath(page->parent_path().string()) + "/");
  // The address is the one copy of the content: made at its full size, its text moved into the URL,
  // the JSON given back once the address carries it.
  auto text = "file://" + platform::percentEncodePath(page->string()) + route + "?json=";
  const auto jsonAt = text.size();
  platform::appendPercentEncodedAlphanumerics(*json, text);
  json.reset();
  auto url = platform::URL::fromString(std::move(text));
  if (!url || !folder) return;
  shownUrl_ = url;
  shownJsonAt_ = jsonAt;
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
  if (!shownUrl_) return {};
  // The JSON as the page reads it out of its address.
  const auto json = platform::percentDecode(std::string_view(shownUrl_->absoluteString()).substr(shownJsonAt_));
  if (!json) return {};
  std::string out;
  out.reserve(json->size());  // the texts with their quotes take about the JSON's room
  const platform::JsonParseOptions options{.allowFragments = true, .maxDepth = std::numeric_limits<std::size_t>::max()};
  if (!platform::withJsonView(*json, options, [&](const platform::JsonView& root) { appendTexts(root, out); })) {
    return {};
  }
  return out;
}

}  // namespace brenvold
