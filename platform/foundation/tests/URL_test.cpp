// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "platform/testing/HeapPeak.h"

namespace platform {
namespace {

TEST(URLTest, ParsesTheParts) {
  auto url = URL::fromString("HTTPS://user@Example.COM:8443/a/b%20c/?x=1&y#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->percentEncodedPath(), "/a/b%20c/");
  EXPECT_EQ(url->path(), "/a/b c/");
  EXPECT_EQ(url->query(), "x=1&y");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_EQ(url->lastPathComponent(), "b c");
  EXPECT_EQ(url->origin(), "https://example.com:8443");
  EXPECT_EQ(url->absoluteString(), "HTTPS://user@Example.COM:8443/a/b%20c/?x=1&y#frag");
}

TEST(URLTest, StrictParseRefusesWhatRfc3986DoesNotAllow) {
  const char* invalid[] = {
      "https://host/a b",       // blank
      "https://host/%zz",       // bad escape
      "https://host/%4",        // cut escape
      "https://host/{x}",       // outside the allowed sets
      "https://ho st/",         // blank in the host
      "https://host:99999/",    // port out of range
      "https://host:8x/",       // port not a number
      "1http://host/",          // bad scheme
      "a:b/c:d e",              // blank in an opaque path
      "",                       // nothing
      "https://host/\xc3\xa9",  // raw non-ASCII
  };
  for (const char* text : invalid) {
    EXPECT_FALSE(URL::fromString(text)) << text;
    EXPECT_FALSE(URL::parses(text)) << text;
  }
  // Each part takes the unreserved, the sub-delimiters and its own marks.
  const char* valid[] = {
      "https://u-._~!$&'()*+,;=:%41@h-1.x/p-._~!$&'()*+,;=:@/?q:@/?#f:@/?",
      "https://[::1]/a%2Fb",
      "mailto:a@b",
  };
  for (const char* text : valid) {
    EXPECT_TRUE(URL::fromString(text)) << text;
    EXPECT_TRUE(URL::parses(text)) << text;
  }
  for (const char* part : {"https://h/a?q#f^", "https://h/a?q^", "https://h/a^", "https://u^@h/", "https://h^/"}) {
    EXPECT_FALSE(URL::parses(part)) << part;
  }
}

TEST(URLTest, AHostReadsAlikeWhateverWasParsedBefore) {
  // Hosts that only the URL library refuses, each twice in a row and between others.
  const std::pair<const char*, bool> addresses[] = {
      {"https://[zz]/a", false},    {"https://[zz]/b", false},  {"https://[::1]/a", true},
      {"https://[::1]/b", true},    {"https://[zz]/c", false},  {"https://host%00/x", false},
      {"https://host%00/y", false}, {"https://h.test/x", true}, {"http://h.test/x", true},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [text, parses] : addresses) {
      EXPECT_EQ(URL::fromString(text).has_value(), parses) << text;
      EXPECT_EQ(URL::parses(text), parses) << text;
    }
  }
}

TEST(URLTest, RelativeReferencesParse) {
  auto url = URL::fromString("/brenvold/api/v1/devices/1?x=2");
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->isRelative());
  EXPECT_FALSE(url->host());
  EXPECT_EQ(url->path(), "/brenvold/api/v1/devices/1");
  EXPECT_EQ(url->query(), "x=2");
  // ":" in the first segment of a relative path would read as a scheme.
  EXPECT_FALSE(URL::fromString("a b:c"));
  EXPECT_TRUE(URL::fromString("./a:b"));
  EXPECT_TRUE(URL::parses("./a:b"));
  EXPECT_TRUE(URL::parses("HTTPS://user@Example.COM:8443/a/b%20c/?x=1&y#frag"));
}

TEST(URLTest, IPv6HostAndLastPathComponent) {
  auto url = URL::fromString("http://[::1]:8080/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), "::1");
  EXPECT_EQ(url->origin(), "http://[::1]:8080");
  EXPECT_EQ(URL::fromString("https://h/a")->origin(), URL::fromString("https://H:443/b")->origin());
  EXPECT_NE(URL::fromString("https://h/a")->origin(), URL::fromString("http://h/a")->origin());
  EXPECT_EQ(url->lastPathComponent(), "/");
  EXPECT_EQ(URL::fromString("http://h")->lastPathComponent(), "");
  EXPECT_EQ(URL::fromString("http://h/a/b/")->lastPathComponent(), "b");
}

TEST(URLTest, AppendingPathComponentEncodesOneSegment) {
  auto base = *URL::fromString("https://h/api?x=1");
  EXPECT_EQ(base.appendingPathComponent("a b").absoluteString(), "https://h/api/a%20b?x=1");
  EXPECT_EQ(base.appendingPathComponent("../admin").absoluteString(), "https://h/api/..%2Fadmin?x=1");
  EXPECT_EQ(base.appendingPathComponent("..").absoluteString(), "https://h/api/%2E%2E?x=1");
  EXPECT_EQ(URL::fromString("https://h")->appendingPathComponent("x").absoluteString(), "https://h/x");
  EXPECT_EQ(URL::fromString("https://h/")->appendingPathComponent("x").lastPathComponent(), "x");
}

TEST(URLTest, FileURLsEncodeThePathAndDecodeItBack) {
  auto url = URL::fileURLWithPath("/tmp/Ann Lee Image 03-03-2024 14-05-09.png");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(), "file:///tmp/Ann%20Lee%20Image%2003-03-2024%2014-05-09.png");
  EXPECT_TRUE(url->isFileURL());
  EXPECT_EQ(url->path(), "/tmp/Ann Lee Image 03-03-2024 14-05-09.png");
  EXPECT_EQ(URL::fileURLWithPath("/a/100%?#x")->path(), "/a/100%?#x");
  EXPECT_FALSE(URL::fileURLWithPath("relative/file"));
  EXPECT_FALSE(URL::fromString("https://host/file")->isFileURL());
}

TEST(URLTest, EqualityIsByText) {
  EXPECT_EQ(*URL::fromString("https://h/a"), *URL::fromString("https://h/a"));
  EXPECT_NE(*URL::fromString("https://h/a"), *URL::fromString("https://h/a/"));
}

TEST(URLTest, CopiesKeepTheirValueAndAMovedFromUrlReadsAsEmpty) {
  auto url = *URL::fromString("https://h:8443/a?q#f");
  URL copy = url;
  URL moved = std::move(url);
  EXPECT_EQ(copy, moved);
  EXPECT_EQ(copy.origin(), "https://h:8443");
  // Reading a moved-from URL is safe: it has no parts.
  EXPECT_EQ(url.absoluteString(), "");  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(url.scheme());
  EXPECT_FALSE(url.host());
  EXPECT_EQ(url.path(), "");
  EXPECT_EQ(url.origin(), "://");
  url = copy;
  EXPECT_EQ(url.host(), "h");
}

// A long address (a page's content behind its fragment) is held once: query and fragment are read in
// its text, and a text given to keep is moved in rather than copied.
TEST(URLTest, ALongAddressIsHeldOnce) {
  const std::string query(1u << 20, 'q');
  const std::string fragment(1u << 20, 'f');
  const std::string text = "file:///page.html?" + query + "#/faq?json=" + fragment;
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved in" : "copied");
    std::optional<URL> url;
    std::optional<std::size_t> taken;
    {
      std::string given = text;
      const testing::HeapPeak heap;
      url = moved ? URL::fromString(std::move(given)) : URL::fromString(std::string_view(given));
      taken = heap.taken();
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), text);
    EXPECT_EQ(url->query(), query);
    EXPECT_EQ(url->fragment(), "/faq?json=" + fragment);
    EXPECT_EQ(url->percentEncodedPath(), "/page.html");
    if (taken) {
      EXPECT_LT(*taken, (moved ? 0 : text.size()) + 4096) << "bytes taken for an address of " << text.size();
    }
  }
  EXPECT_EQ(URL::fromString("https://h/p")->query(), std::nullopt);
  EXPECT_EQ(URL::fromString("https://h/p?#")->query(), "");
  EXPECT_EQ(URL::fromString("https://h/p?#")->fragment(), "");
  EXPECT_FALSE(URL::fromString(std::string("https://h/a b")));
}

TEST(PercentEncodingTest, SegmentAndQueryValue) {
  EXPECT_EQ(percentEncodePathSegment("a/b?c#d%e f"), "a%2Fb%3Fc%23d%25e%20f");
  EXPECT_EQ(percentEncodePathSegment("."), "%2E");
  EXPECT_EQ(percentEncodePathSegment(".."), "%2E%2E");
  EXPECT_EQ(percentEncodePathSegment("...a"), "...a");
  EXPECT_EQ(percentEncodePathSegment("0e9a-11_x~"), "0e9a-11_x~");
  EXPECT_EQ(percentEncodeQueryValue("a+b&c=d#e \"{}\""), "a%2Bb%26c%3Dd%23e%20%22%7B%7D%22");
  EXPECT_EQ(percentEncodeQueryValue("\xc3\xa9"), "%C3%A9");
  EXPECT_EQ(percentDecode("a%2Fb%C3%A9"), "a/b\xc3\xa9");
  EXPECT_FALSE(percentDecode("a%2"));
  EXPECT_FALSE(percentDecode("%g0"));
  std::string out = "json=";
  appendPercentEncodedAlphanumerics("{\"a\":\"\xc3\xa9-1\"}", out);
  EXPECT_EQ(out, "json=%7B%22a%22%3A%22%C3%A9%2D1%22%7D");
}

TEST(URLComponentsTest, QueryItemsInOrderEncodedOnOutput) {
  auto components = URLComponents::fromString("https://h/list?existing=1");
  ASSERT_TRUE(components);
  components->appendQueryItems({{"locale", "de_CH"}, {"filter", R"({"a":"x+y&z=#"})"}, {"flag", std::nullopt}});
  auto url = components->url();
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(),
            "https://h/list?existing=1&locale=de_CH&filter=%7B%22a%22%3A%22x%2By%26z%3D%23%22%7D&flag");
  auto items = URLComponents(*url).queryItems();
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 4u);
  EXPECT_EQ((*items)[1], (URLQueryItem{"locale", "de_CH"}));
  EXPECT_EQ((*items)[2].value, R"({"a":"x+y&z=#"})");
  EXPECT_EQ((*items)[3], (URLQueryItem{"flag", std::nullopt}));
}

TEST(URLComponentsTest, NoItemsMeansNoQuestionMark) {
  auto components = *URLComponents::fromString("https://h/list");
  components.setQueryItems(std::vector<URLQueryItem>{});
  EXPECT_EQ(components.url()->absoluteString(), "https://h/list");
  EXPECT_FALSE(components.queryItems());
  components.setQueryItems(std::vector<URLQueryItem>{{"userId", "a&b"}});
  EXPECT_EQ(components.url()->absoluteString(), "https://h/list?userId=a%26b");
}

TEST(URLComponentsTest, PathSetterKeepsSlashesAndEncodesTheRest) {
  auto components = *URLComponents::fromString("https://h");
  components.setPath("/groups/a b?#%/x");
  EXPECT_EQ(components.percentEncodedPath(), "/groups/a%20b%3F%23%25/x");
  EXPECT_EQ(components.path(), "/groups/a b?#%/x");
  EXPECT_EQ(components.url()->absoluteString(), "https://h/groups/a%20b%3F%23%25/x");
}

TEST(URLComponentsTest, BuildingAUrlCanFail) {
  auto components = *URLComponents::fromString("https://h");
  components.setPercentEncodedPath("relative");  // a path beside a host must begin with "/"
  EXPECT_FALSE(components.url());
  URLComponents noHost;
  noHost.setPercentEncodedPath("//x");
  EXPECT_FALSE(noHost.url());
  URLComponents badScheme;
  badScheme.setScheme("1x");
  badScheme.setHost("h");
  EXPECT_FALSE(badScheme.url());
  EXPECT_FALSE(URLComponents::fromString("https://host/a b"));
  EXPECT_TRUE(URLComponents::fromString(""));
}

TEST(URLComponentsTest, RelativeComponentsFromAnEmptyServerUrl) {
  auto components = URLComponents::fromString("/brenvold/api/v1/devices");
  ASSERT_TRUE(components);
  EXPECT_FALSE(components->host());
  ASSERT_TRUE(components->url());
  EXPECT_TRUE(components->url()->isRelative());
}

}  // namespace
}  // namespace platform
