// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/core/BrenvoldUtils.h"
#include "kit/core/StyledTextError.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvoldkit {
namespace {

using platform::AttributedString;
using platform::TextAttributes;

// Checks how HTML fragments become attributed strings and how web addresses in a text become
// links. Fragments go through `imported`, which calls `html` and turns a failed import into a test
// failure with an empty string, so the remaining checks of that test still run. `attributesOf`
// then reads the attributes at a piece of the resulting text. The wrapper, input that must fail
// and `addLinks` are called directly, because there the exact markup, the error or the untouched
// text is what counts. Each test builds its own text, so their order does not matter.
AttributedString imported(const std::string& fragment, double fontSize = 14) {
  auto result = html(fragment, fontSize);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error()->localizedDescription());
  return result.ok() ? result.value() : AttributedString();
}

// Looks only at the first byte of the first match, so `part` must occur in the text and its first
// occurrence must be the one meant. Attributes that change further inside `part` go unnoticed.
TextAttributes attributesOf(const AttributedString& text, std::string_view part) {
  auto at = text.string().find(part);
  EXPECT_NE(at, std::string::npos) << part;
  return text.attributesAt(at);
}

TEST(StyledTextTest, WrapperSetsFontFamilyAndShortestSizeWithoutUnit) {
  EXPECT_EQ(htmlWrapper("<b>Imprint</b>", 14),
            "<span style=\"font-family: '-apple-system', 'HelveticaNeue'; font-size: 14.0\"><b>Imprint</b></span>");
  // The style text before the size is 71 bytes long; the loop below relies on this offset to swap
  // the number.
  EXPECT_EQ(htmlWrapper("", 14).find("14.0"), 71u);
  for (auto [size, text] : std::vector<std::pair<double, std::string>>{
           {14, "14.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {100, "100.0"}, {1e16, "1e+16"}, {0.00001, "1e-05"}}) {
    // Size 0 is written as "0.0", three bytes at offset 71. Replacing them with the expected text
    // gives the whole expected wrapper: for 12.5, "0.0" becomes "12.5" and all else must stay the
    // same.
    EXPECT_EQ(htmlWrapper("", size), htmlWrapper("", 0).replace(71, 3, text)) << text;
  }
}

TEST(StyledTextTest, FontSizeComesFromTheWrapperAndTagsSetTraits) {
  auto text = imported(
      "Plain <b>bold</b> <i>italic</i> <u>under</u> <s>gone</s> <a href=\"https://example.org/x\">here</a>", 14);
  EXPECT_EQ(text.string(), "Plain bold italic under gone here");
  // None of these tags sets a size, so every run, the spaces between the tags included, must still
  // carry the 14 of the wrapper.
  for (const auto& run : text.runs()) {
    ASSERT_TRUE(run.attributes.font);
    EXPECT_EQ(run.attributes.font->pointSize, 14);
  }
  EXPECT_FALSE(attributesOf(text, "Plain").font->isBold());
  EXPECT_TRUE(attributesOf(text, "bold").font->isBold());
  EXPECT_TRUE(attributesOf(text, "italic").font->italic);
  EXPECT_EQ(attributesOf(text, "under").underlineStyle, 1);
  EXPECT_EQ(attributesOf(text, "gone").strikethroughStyle, 1);
  EXPECT_EQ(attributesOf(text, "here").link, "https://example.org/x");
  // An inline size beats the wrapper's 14, pixels count one to one as points, and the numeric
  // weight 700 gives the same font as bold.
  EXPECT_EQ(imported("<span style=\"font-size: 20px; font-weight: 700\">big</span>").runs()[0].attributes.font,
            platform::Font::systemFont(20, platform::Font::Weight::bold));
}

TEST(StyledTextTest, APagesStyleSheetSetsFamiliesByElementBeforeInlineStyles) {
  auto text = imported(
      "<style>* {font-family: Helvetica } code, pre { font-family: Menlo } p.note, div > p {font-size: 30}</style>"
      "<p>Licence <code>x</code> <b>bold</b> <span style=\"font-family: 'Courier New', monospace\">own</span></p>"
      "<pre>kept</pre>",
      16);
  // The paragraph matches `*`, so Helvetica replaces the family inherited from the wrapper, while
  // the size of 16 still comes through from it.
  EXPECT_EQ(attributesOf(text, "Licence").font, platform::Font::named("Helvetica", 16));
  EXPECT_EQ(attributesOf(text, "x").font->name, "Menlo");
  EXPECT_EQ(attributesOf(text, "kept").font->name, "Menlo");
  // The `b` element adds its trait to the family from the sheet and does not fall back to the
  // system font.
  EXPECT_EQ(attributesOf(text, "bold").font->name, "Helvetica");
  EXPECT_TRUE(attributesOf(text, "bold").font->isBold());
  // The inline style wins over the `*` rule, and the first family of its list is taken, without
  // the quotes.
  EXPECT_EQ(attributesOf(text, "own").font->name, "Courier New");
  // Selectors other than element names leave their rules out; the wrapper's own family is the system font.
  EXPECT_EQ(attributesOf(text, "Licence").font->pointSize, 16);
  EXPECT_EQ(imported("plain").runs()[0].attributes.font, platform::Font::systemFont(14));
}

TEST(StyledTextTest, WebAddressIsLinkedAndUnderlinedWhilePhoneNumberStaysPlain) {
  auto text = imported("<p>Visit https://example.org/imprint.</p><p>Call +49 30 1234567 or www.example.de</p>");
  EXPECT_EQ(text.string(), "Visit https://example.org/imprint.\nCall +49 30 1234567 or www.example.de");

  auto web = attributesOf(text, "https://example.org/imprint");
  EXPECT_EQ(web.link, "https://example.org/imprint");
  EXPECT_EQ(web.underlineStyle, 1);
  // "imprint" has 7 letters, so the offset lands on the full stop, which ends the sentence and
  // must stay outside the link.
  auto dot = text.attributesAt(text.string().find("imprint.") + 7);
  EXPECT_FALSE(dot.link);
  EXPECT_EQ(attributesOf(text, "www.example.de").link, "http://www.example.de");

  auto phone = attributesOf(text, "+49 30 1234567");
  EXPECT_FALSE(phone.link);
  EXPECT_EQ(phone.underlineStyle, 0);
}

TEST(StyledTextTest, ImportCollapsesWhitespaceBreaksBlocksAndDropsWhatIsNotText) {
  struct Case {
    std::string fragment;
    std::string text;
  };
  // Line breaks separate blocks and do not end them, so two paragraphs give one "\n" and no
  // trailing one, while two `br` in a row leave an empty line. Inside `pre`, spaces and line
  // breaks are kept as written.
  for (const auto& c : std::vector<Case>{
           {"  Hello \n\t  world  ", "Hello world"},
           {"<p>One</p><p>Two</p>", "One\nTwo"},
           {"a<br>b<br/><br>c", "a\nb\n\nc"},
           {"<ul><li>x</li><li>y</li></ul>", "x\ny"},
           {"Fish &amp; chips &lt;3 &copy;", "Fish & chips <3 \u00a9"},
           {"<pre>a  b\n c</pre>", "a  b\n c"},
           {"x<script>alert(1)</script><style>p{}</style><!-- note -->y", "xy"},
           {"<img src=\"logo.png\" alt=\"Logo\">z", "z"},
       }) {
    EXPECT_EQ(imported(c.fragment).string(), c.text) << c.fragment;
  }
}

TEST(StyledTextTest, MalformedMarkupIsRecoveredAndTextThatIsNotUtf8Fails) {
  // End tags in the wrong order or without a start tag lose no text, and a bare "<" or "&"
  // followed by a space stays a plain character.
  EXPECT_EQ(imported("<b>bold <i>both</b> italic</i> a < b & c</div></span></p>").string(),
            "bold both italic a < b & c");
  EXPECT_TRUE(attributesOf(imported("<b>bold <i>both</b>"), "both").font->italic);

  // In order: a lone lead byte, an overlong form, an encoded surrogate, and a four-byte sequence
  // cut off after three.
  for (const std::string& bad :
       {std::string("caf\xe9"), std::string("\xc0\xaf"), std::string("\xed\xa0\x80"), std::string("ok \xf0\x9f\x98")}) {
    auto result = html(bad, 14);
    ASSERT_FALSE(result.ok());
    // The result holds a general error pointer, so the cast is needed to reach the kind and also
    // proves the error's type.
    auto error = std::dynamic_pointer_cast<const StyledTextError>(result.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), StyledTextError::Kind::htmlParseFailed);
  }
  // Deep nesting does not exhaust the stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  EXPECT_TRUE(html(deep + "x", 14).ok());
}

TEST(StyledTextTest, NothingIsFetchedWhileImporting) {
  platform::testing::FakeHttpServer server;
  std::string base = server.baseUrl();
  auto text = imported("<!DOCTYPE html SYSTEM \"" + base +
                       "/html.dtd\">"
                       "<!DOCTYPE x [<!ENTITY secret SYSTEM \"" +
                       base +
                       "/secret\">]>&secret;"
                       "<img src=\"" +
                       base + "/img.png\"><link rel=\"stylesheet\" href=\"" + base +
                       "/s.css\">"
                       "<script src=\"" +
                       base + "/s.js\"></script><iframe src=\"" + base +
                       "/frame\"></iframe>"
                       "<object data=\"" +
                       base +
                       "/o\"></object>"
                       "<p style=\"background: url(" +
                       base + "/bg.png)\">Imprint</p>");
  // Shows that the import really got through to the last element; without this, an import that
  // gave up early would also leave the request count at 0.
  EXPECT_THAT(text.string(), ::testing::HasSubstr("Imprint"));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(StyledTextTest, AddLinksFindsAddressesAtByteRangesOfUtf8Text) {
  AttributedString text(
      "Grüße – siehe (https://example.org/a_(b)), nicht xhttp://no.example oder http:// "
      "HTTPS://EXAMPLE.ORG/ü");
  // A null result means success, and the links are written into `text` itself.
  ASSERT_EQ(addLinks(text, TextCheckingType::link | TextCheckingType::phoneNumber), nullptr);
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& run : text.runs()) {
    if (run.attributes.link) {
      EXPECT_EQ(run.attributes.underlineStyle, 1);
      links.emplace_back(text.string().substr(run.location, run.length), *run.attributes.link);
    }
  }
  EXPECT_THAT(links, ::testing::ElementsAre(
                         std::pair<std::string, std::string>{"https://example.org/a_(b)", "https://example.org/a_(b)"},
                         std::pair<std::string, std::string>{"HTTPS://EXAMPLE.ORG/", "HTTPS://EXAMPLE.ORG/"}));
  // Locations count bytes, not characters: the 15 characters before the address take 19 bytes, as
  // "ü" and "ß" need two each and the dash three.
  EXPECT_EQ(text.runs()[1].location, std::string("Grüße – siehe (").size());
}

TEST(StyledTextTest, AddLinksWithoutTheLinkKindOrWithUnsupportedKinds) {
  AttributedString original("see https://example.org");
  AttributedString text = original;
  EXPECT_EQ(addLinks(text, TextCheckingType::phoneNumber), nullptr);
  EXPECT_EQ(text, original);

  // One unsupported bit fails the whole call: the link bit is set as well, yet the text must stay
  // as it was.
  auto error = addLinks(text, TextCheckingType::link | (1u << 3));
  ASSERT_TRUE(error);
  EXPECT_EQ(std::dynamic_pointer_cast<const StyledTextError>(error)->kind(),
            StyledTextError::Kind::unsupportedCheckingTypes);
  EXPECT_EQ(text, original);
}

}  // namespace
}  // namespace brenvoldkit
