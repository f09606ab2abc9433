// SPDX-License-Identifier: Apache-2.0
#include "app/components/JsonRenderingView.h"

#include <gtest/gtest.h>

#include "ComponentsTestSupport.h"
#include "app/components/JsonScreens.h"
#include "platform/testing/HeapPeak.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/SlidingViewController.h"

namespace brenvold {
namespace {

using platform::web::NavigationActionPolicy;
using platform::web::NavigationType;

// Puts a page into the bundle, because the view loads nothing without one. The page can stay
// empty: the tests look at the address that was requested and at the texts derived from it, not at
// anything the page draws.
class JsonViewTest : public testing::ScreenTest {
 protected:
  JsonViewTest() { addResource("html/index.html", "<html></html>"); }
  std::string pageUrl() { return "file://" + (bundleDir / "html/index.html").string(); }
};

TEST_F(JsonViewTest, ThePageUrlCarriesTheRouteThenTheEncodedJson) {
  // Letters and digits stay as they are, and the braces, quotes, colon and space here each become
  // a percent sign and two hex digits. The next line shows that even a hyphen is encoded.
  EXPECT_EQ(JsonRenderingView::encodeJson(R"({"content":"Call us"})"), "%7B%22content%22%3A%22Call%20us%22%7D");
  EXPECT_EQ(JsonRenderingView::encodeJson("Grüße-1"), "Gr%C3%BC%C3%9Fe%2D1");  // bytes of UTF-8, ASCII kept

  auto view = std::make_shared<JsonRenderingView>(platform::ui::Rect{0, 0, 320, 400});
  view->load(R"({"content":"Call us"})", "#/support");
  auto web = view->webView();
  // The request is indexed below, so a wrong count has to stop the test.
  ASSERT_EQ(web->loadRequests().size(), 1u);
  EXPECT_EQ(web->loadRequests()[0].url().absoluteString(),
            pageUrl() + "#/support?json=%7B%22content%22%3A%22Call%20us%22%7D");
  // Read access covers the page's directory, not just the page, so that files beside it can be
  // loaded as well.
  EXPECT_EQ(web->readAccessURL()->absoluteString(), "file://" + (bundleDir / "html").string() + "/");
  EXPECT_TRUE(web->configuration().preferences.at("allowFileAccessFromFileURLs"));
  EXPECT_EQ(web->frame(), view->bounds());
  // The screen text names the string value but neither its key nor the address.
  EXPECT_EQ(platform::ui::ScreenText::render(*view), "JsonRenderingView \"Call us\"\n");

  view->load(std::nullopt, "#/faq");  // nothing to show: nothing loaded
  EXPECT_EQ(web->loadRequests().size(), 1u);
  // The file goes first, so that the valid JSON below fails for lack of a page and for no other
  // reason. The request count staying at 1 shows that the earlier page is left in place.
  std::filesystem::remove(bundleDir / "html/index.html");
  view->load("[]", "#/faq");  // no page
  EXPECT_EQ(web->loadRequests().size(), 1u);
}

// The texts shown are the string values at whatever depth, in the order they stand in the JSON.
// Keys, numbers, booleans and null add nothing. In the second case n, f, t and x are passed over,
// the nested array gives "deep" and "er", and the last string is quoted again with its escapes.
TEST_F(JsonViewTest, TheScreenShowsTheStringValuesInTheTextsOrder) {
  struct Case {
    std::string json;
    std::string shown;
  };
  for (const auto& c : std::vector<Case>{
           {R"([{"content":"A","title":"Q"},{"content":"B","title":"R"}])", R"("A" "Q" "B" "R")"},
           {R"({"n":1,"f":2.5,"t":true,"x":null,"key":[["deep",{"k":"er"}]],"s":"say \"hi\"\n"})",
            R"("deep" "er" "say \"hi\"\n")"},
           {R"({"content":"Grüße"})", R"("Grüße")"},
           {R"([])", ""},
           // Text that is no JSON shows nothing, not the texts before the fault.
           {R"([{"content":"A"},{"content":)", ""},
           {R"({"content":"A"} x)", ""},
       }) {
    SCOPED_TRACE(c.json);
    auto view = std::make_shared<JsonRenderingView>(platform::ui::Rect{0, 0, 320, 400});
    view->load(c.json, "#/faq");
    EXPECT_EQ(view->screenText(), c.shown);
  }
}

// A link is handed to the system only if it was followed by the user and its scheme can be opened.
// The second case fails the scheme condition and the third the navigation type, and both stay in
// the web view.
TEST_F(JsonViewTest, FollowedLinksTheSystemCanOpenLeaveTheApplication) {
  auto& application = platform::ui::Application::shared();
  // Without this registration the application would not count tel as a scheme it can open, and the
  // first case would be allowed like the second.
  application.registerOpenableScheme("tel");
  auto view = std::make_shared<JsonRenderingView>();
  struct Case {
    NavigationType type;
    std::string url;
    NavigationActionPolicy policy;
    bool opened;
  };
  for (const auto& c :
       std::vector<Case>{{NavigationType::linkActivated, "tel:+4930123", NavigationActionPolicy::cancel, true},
                         {NavigationType::linkActivated, "unknown:thing", NavigationActionPolicy::allow, false},
                         {NavigationType::other, "tel:+4930123", NavigationActionPolicy::allow, false}}) {
    SCOPED_TRACE(c.url);
    // The list of opened addresses is shared and grows from case to case, so the difference is
    // compared, not the total.
    auto before = application.openedUrls().size();
    platform::web::NavigationAction action{c.type, platform::URLRequest(*platform::URL::fromString(c.url))};
    // Starts empty, so a decision handler that is never called fails the comparison below instead
    // of passing by chance.
    std::optional<NavigationActionPolicy> policy;
    view->decidePolicyForNavigationAction(*view->webView(), action, [&](NavigationActionPolicy p) { policy = p; });
    EXPECT_EQ(policy, c.policy);
    EXPECT_EQ(application.openedUrls().size() - before, c.opened ? 1u : 0u);
  }
}

TEST_F(JsonViewTest, FittingToContentTakesThePageHeight) {
  auto view = std::make_shared<JsonRenderingView>(platform::ui::Rect{0, 0, 320, 100});
  view->load("{}", "#/information");
  view->webView()->scrollView()->setContentSize({320, 900});
  // Until fitting is asked for, the view reports no height of its own, even though its page
  // already has one.
  EXPECT_EQ(view->intrinsicContentSize().height, platform::ui::View::noIntrinsicMetric);
  view->fitToContent();
  // The view now grows to the page's full height, so the inner scroll view gives up scrolling.
  EXPECT_FALSE(view->webView()->scrollView()->isScrollEnabled());
  EXPECT_EQ(view->intrinsicContentSize(), (platform::ui::Size{320, 900}));
  // The height is followed, not copied once: content that grows later changes the intrinsic size
  // without another call to fitToContent.
  view->webView()->scrollView()->setContentSize({320, 1200});
  EXPECT_EQ(view->intrinsicContentSize().height, 1200);
}

TEST_F(JsonViewTest, SupportAndFaqScreensShowTheServerSettings) {
  setSupport({{"text", "We help"}, {"phone", "+49 30 123"}, {"faq", {{{"question", "Why?"}, {"answer", "Because."}}}}});
  auto support = std::make_shared<SupportViewController>(session->settings);
  auto faq = std::make_shared<FaqViewController>(session->settings);
  // The menu button acts on an enclosing sliding container, so the screen is placed in a
  // navigation controller inside one, with a controller under the left edge to reveal.
  auto sliding = std::make_shared<platform::ui::SlidingViewController>();
  sliding->setTopViewController(std::make_shared<platform::ui::NavigationController>(support));
  sliding->setUnderLeftViewController(std::make_shared<platform::ui::ViewController>());
  auto window = show(sliding);
  // The phone entry shows its number before its title, because each entry is written with the
  // content ahead of the title. The FAQ screen below puts the answer before the question for the
  // same reason.
  EXPECT_EQ(platform::ui::ScreenText::render(*support->view()),
            "JsonRenderingView \"We help\" \"+49 30 123\" \"Phone\"\n");
  EXPECT_EQ(support->title(), "Contact");
  support->navigationItem()->leftBarButtonItems().front()->tap();
  EXPECT_TRUE(sliding->isMenuShowing());

  EXPECT_EQ(platform::ui::ScreenText::render(*faq->view()), "JsonRenderingView \"Because.\" \"Why?\"\n");
  // %5B%7B is the encoded start of a list of objects, so the FAQ goes to the page as an array.
  EXPECT_NE(faq->jsonView->webView()->loadRequests()[0].url().absoluteString().find("#/faq?json=%5B%7B"),
            std::string::npos);

  session->settings.reset();  // not logged in: the title and an empty view
  auto empty = std::make_shared<SupportViewController>(session->settings);
  empty->loadViewIfNeeded();
  EXPECT_TRUE(empty->jsonView->webView()->loadRequests().empty());
  // The controller stands alone here, so the call must get by without finding a container.
  empty->menuButtonPressed();  // no sliding container: nothing
}

// The page's address is the one copy of a long content while the screen shows it: an FAQ answer of
// punctuation, carried there as three bytes each, is neither kept beside it as JSON nor copied on
// the way into the web view, and the screen's texts are read out of it.
TEST_F(JsonViewTest, ALongFaqIsHeldOnceByThePageAddress) {
  // 2 << 20 is 2,097,152 characters. A dot is used because it takes three bytes once encoded,
  // which makes the address as long as it can get for ASCII text.
  const std::string answer(2u << 20, '.');
  setSupport({{"faq", {{{"question", "Dots?"}, {"answer", answer}}}}});
  auto faq = std::make_shared<FaqViewController>(session->settings);
  std::string shown;
  // Stays empty where the heap cannot be measured. The limit is then not checked, while the text
  // and the address still are.
  std::optional<std::size_t> peak;
  {
    // The measurement is confined to this block, so that the long strings built for the
    // comparisons below are not counted. The peak has to be read before the block ends.
    const platform::testing::HeapPeak heap;
    faq->loadViewIfNeeded();
    platform::RunLoop::main().runUntilIdle();
    shown = platform::ui::ScreenText::render(*faq->view());
    peak = heap.peak();
  }
  EXPECT_EQ(shown, "JsonRenderingView \"" + answer + "\" \"Dots?\"\n");
  const auto& url = faq->jsonView->webView()->url();
  ASSERT_TRUE(url);
  // The 36 is the route and query, "#/faq?json=" with 11 characters, plus the 25 of the encoded
  // opening up to the answer's first quote. The 39 is the encoded rest after the answer: ten
  // escaped characters make 30, and "title" and "Dots" add 9.
  EXPECT_EQ(url->absoluteString().size(), pageUrl().size() + 36 + 3 * answer.size() + 39);
  EXPECT_TRUE(url->absoluteString().ends_with("%2E%2E%22%2C%22title%22%3A%22Dots%3F%22%7D%5D"));
  // The address (three bytes a dot), the JSON while it is encoded, the texts the screen draws.
  if (peak) {
    // The address alone takes three times the answer. The limit leaves room for the JSON and the
    // drawn texts, but a further encoded copy or two would go over it.
    EXPECT_LT(*peak, 8 * answer.size()) << "bytes held at once for an answer of " << answer.size();
  }
}

}  // namespace
}  // namespace brenvold
