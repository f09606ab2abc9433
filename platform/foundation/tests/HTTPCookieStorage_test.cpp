// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/TransportSecurity.h"

namespace platform {
namespace {

// Drives the cookie storage with Set-Cookie lines and the URL that answered, then reads back the
// Cookie header that a later request would carry. Matching, expiry, replacement and limits are
// observed through that header or the list of stored cookies, while single lines are parsed
// directly to inspect one attribute. Time comes from a manual clock, so expiry needs no waiting.
// The last tests cover the header field list and the rule that decides which URLs may be loaded.
// This helper dereferences the parsed URL, so its text must be valid.
URL url(const char* text) { return *URL::fromString(text); }

class CookieStorageTest : public ::testing::Test {
 protected:
  // Shared with the storage, so advancing it here also moves the time by which the storage judges
  // expiry. It must be declared first, because storage is initialised from it.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  HTTPCookieStorage storage{clock};
};

// A path matches only at a slash: "/vizaz" covers "/vizaz/x" but not "/vizazz". In the header the
// cookie with the longer path comes first.
TEST_F(CookieStorageTest, SetCookieIsSentBackByDomainAndPathRules) {
  storage.setCookiesFromResponse({"JSESSIONID=abc; Path=/vizaz; HttpOnly", "theme=dark", "wide=1; Domain=.example.com"},
                                 url("https://app.example.com/login"));
  EXPECT_EQ(storage.cookieHeader(url("https://app.example.com/vizaz/x")), "JSESSIONID=abc; theme=dark; wide=1");
  EXPECT_EQ(storage.cookieHeader(url("https://app.example.com/vizazz")), "theme=dark; wide=1");
  EXPECT_EQ(storage.cookieHeader(url("https://app.example.com/")), "theme=dark; wide=1");
  // Host-only cookies stay with their host; domain cookies go to subdomains too.
  EXPECT_EQ(storage.cookieHeader(url("https://other.example.com/vizaz/")), "wide=1");
  EXPECT_EQ(storage.cookieHeader(url("https://example.org/vizaz/")), std::nullopt);
  auto cookies = storage.cookies(url("https://app.example.com/vizaz/"));
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_TRUE(cookies[0].isHTTPOnly);
  // Without a Domain attribute the cookie takes the name of the answering host.
  EXPECT_EQ(cookies[0].domain, "app.example.com");
  // Without a Path the cookie belongs to the directory of the answering path.
  storage.setCookiesFromResponse({"dir=1"}, url("https://app.example.com/vizaz/security/login"));
  // The last segment is cut off, so "/vizaz/security/login" gives "/vizaz/security". The newest
  // cookie is at the back of the list.
  EXPECT_EQ(storage.cookies().back().path, "/vizaz/security");
}

// A host may set cookies for itself or a parent domain. Here evil.com is unrelated, com is a
// top-level domain, and sub.app.example.com lies below the answering host, so the three lines
// leave nothing stored.
TEST_F(CookieStorageTest, RefusesCookiesForForeignOrTopLevelDomains) {
  storage.setCookiesFromResponse({"a=1; Domain=evil.com", "b=2; Domain=com", "c=3; Domain=sub.app.example.com"},
                                 url("https://app.example.com/"));
  EXPECT_TRUE(storage.cookies().empty());
}

TEST_F(CookieStorageTest, SecureCookiesOnlyOverHttps) {
  storage.setCookiesFromResponse({"s=1; Secure"}, url("https://h.example/"));
  EXPECT_EQ(storage.cookieHeader(url("https://h.example/")), "s=1");
  EXPECT_EQ(storage.cookieHeader(url("http://h.example/")), std::nullopt);
  // A plain http answer may not set a secure cookie.
  storage.setCookiesFromResponse({"t=1; Secure"}, url("http://127.0.0.1/"));
  // The count is still 1, from the https answer above. Being a loopback address does not exempt
  // the second host from the rule.
  EXPECT_EQ(storage.cookies().size(), 1u);
}

// The clock starts on 1 January 2026. The cookie dated 1970 has expired on arrival and is not
// kept. After 61 seconds the 60-second cookie is gone, and another 24 hours pass the date of 2
// January. The session cookie has no expiry and stays until it is deleted.
TEST_F(CookieStorageTest, ExpiryByMaxAgeAndExpires) {
  storage.setCookiesFromResponse({"short=1; Max-Age=60", "dated=1; Expires=Fri, 02 Jan 2026 00:00:00 GMT",
                                  "gone=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "session=1"},
                                 url("https://h.example/"));
  EXPECT_EQ(storage.cookieHeader(url("https://h.example/")), "short=1; dated=1; session=1");
  clock->advance(Seconds(61));
  EXPECT_EQ(storage.cookieHeader(url("https://h.example/")), "dated=1; session=1");
  clock->advance(Seconds(24 * 3600));
  EXPECT_EQ(storage.cookieHeader(url("https://h.example/")), "session=1");
  // Max-Age=0 deletes a stored cookie.
  storage.setCookiesFromResponse({"session=; Max-Age=0"}, url("https://h.example/"));
  EXPECT_TRUE(storage.cookies().empty());
}

// The wall clock ends 9223372036 whole seconds after 1970, at 23:47:16 on 11 April 2262, so that
// second is kept exactly and the next one is clamped. A Max-Age of 7000000000 from 2026 still
// fits; 9300000000 does not. Numbers with too many digits for an integer are clamped in the same
// way instead of being refused.
TEST(HTTPCookieTest, ExpiriesOfAnySizeAreClampedToTheLatestWallTime) {
  const auto now = ManualClock().wallNow();  // 2026-01-01
  const auto latest = Clock::Wall::max();
  // An expiry equal to the current time already counts as expired, so Max-Age=0 takes effect
  // without the clock moving. A condition is used because the exact past time does not matter.
  const auto expired = [&](Clock::Wall t) { return t <= now; };
  struct Case {
    const char* attributes;
    std::function<bool(Clock::Wall)> expected;
  } cases[] = {
      {"Max-Age=1", [&](Clock::Wall t) { return t == now + std::chrono::seconds(1); }},
      {"Max-Age=9223372036854775807", [&](Clock::Wall t) { return t == latest; }},
      {"Max-Age=99999999999999999999999", [&](Clock::Wall t) { return t == latest; }},
      {"Max-Age=9300000000", [&](Clock::Wall t) { return t == latest; }},  // beyond 2262
      {"Max-Age=7000000000", [&](Clock::Wall t) { return t == now + std::chrono::seconds(7000000000); }},
      {"Max-Age=0", expired},
      {"Max-Age=000", expired},
      {"Max-Age=-1", expired},
      {"Max-Age=-99999999999999999999999", expired},
      {"Expires=Fri, 31 Dec 9999 23:59:59 GMT", [&](Clock::Wall t) { return t == latest; }},
      {"Expires=Fri, 11 Apr 2262 23:47:16 GMT",
       [&](Clock::Wall t) { return t == Clock::Wall(std::chrono::seconds(9223372036)); }},
      {"Expires=Fri, 11 Apr 2262 23:47:17 GMT", [&](Clock::Wall t) { return t == latest; }},
      {"Expires=Thu, 01 Jan 1970 00:00:00 GMT", expired},
      // Max-Age wins over Expires in either order.
      {"Max-Age=0; Expires=Fri, 31 Dec 9999 23:59:59 GMT", expired},
      {"Expires=Fri, 31 Dec 9999 23:59:59 GMT; Max-Age=60",
       [&](Clock::Wall t) { return t == now + std::chrono::seconds(60); }},
  };
  for (const auto& c : cases) {
    auto cookie = HTTPCookie::fromSetCookie(std::string("a=1; ") + c.attributes, url("https://h.example/"), now);
    // Expired cookies are still returned by the parser, with their date set: the storage needs
    // them to delete a stored cookie.
    ASSERT_TRUE(cookie && cookie->expiresDate) << c.attributes;
    EXPECT_TRUE(c.expected(*cookie->expiresDate)) << c.attributes;
  }
  // Malformed lifetimes are ignored: a session cookie.
  for (const char* attributes : {"Max-Age=abc", "Max-Age=", "Max-Age=1x", "Max-Age=+5", "Expires=soon"}) {
    auto cookie = HTTPCookie::fromSetCookie(std::string("a=1; ") + attributes, url("https://h.example/"), now);
    ASSERT_TRUE(cookie) << attributes;
    // A bad lifetime costs the cookie only its expiry, not its existence. A plus sign is
    // malformed, although a minus sign is read.
    EXPECT_TRUE(cookie->isSessionOnly()) << attributes;
  }
}

// Day, month, year and time are recognised by their form, so they may come in different orders, as
// in "2003 jan 1 0:0:0". Three letters in either case settle the month, which is why "Januar" is
// read. Impossible dates are not carried over: 31 February is refused and does not turn into 3
// March. Years before 1601 are refused, while 1601 itself is valid and then clamped to the
// earliest wall time.
TEST(HTTPCookieTest, ExpiresDatesAreReadTokenByToken) {
  const auto now = ManualClock().wallNow();
  const auto at = [](long long seconds) {
    return std::optional<Clock::Wall>(Clock::Wall(std::chrono::seconds(seconds)));
  };
  // Left empty, so that it equals the expiresDate of a cookie without an expiry.
  const std::optional<Clock::Wall> refused;
  struct Case {
    const char* expires;
    std::optional<Clock::Wall> expected;
  } cases[] = {
      {"Wed, 01 Jan 2003 00:00:00 GMT", at(1041379200)},
      {"Wed, 1-Januar-2003 00:00:00 GMT", at(1041379200)},
      {"15-Apr-17 21:01:22", at(1492290082)},
      {"Sun Mar  1 08:05:09 2026", at(1772352309)},
      {"2003 jan 1 0:0:0", at(1041379200)},
      {"Thu, 29-Feb-2024 12:00:00 GMT", at(1709208000)},
      {"\"Wed, 01 Jan 2003 00:00:00 GMT\"", at(1041379200)},
      // Time zones and offsets are ignored: every cookie date is UTC.
      {"Wed, 01 Jan 2003 00:00:00 +0200", at(1041379200)},
      {"Wed, 01 Jan 2003 00:00:00 PST", at(1041379200)},
      {"Wed, 01 Jan 2003 00:00:00-0500", at(1041379200)},
      // Two-digit years: 70-99 are 1970-1999, 0-69 are 2000-2069.
      {"1 Jan 69 00:00:00", at(3124224000)},
      {"1 JAN 70 00:00:00", at(0)},
      {"01 Jan 00 00:00:00", at(946684800)},
      // Before the earliest or after the latest wall time: clamped.
      {"1 Jan 1601 00:00:00", Clock::Wall::min()},
      {"Fri, 31 Dec 9999 23:59:59 GMT", Clock::Wall::max()},
      // Refused: the cookie is a session cookie.
      {"Wed, 31 Feb 2003 00:00:00 GMT", refused},
      {"Wed, 32 Jan 2003 00:00:00 GMT", refused},
      {"Wed, 00 Jan 2003 00:00:00 GMT", refused},
      {"Wed, 01 Jan 1600 00:00:00 GMT", refused},
      {"Wed, 01 Jan 2003 24:00:00 GMT", refused},
      {"Wed, 01 Jan 2003 00:60:00 GMT", refused},
      {"Wed, 01 Jan 2003 00:00:60 GMT", refused},
      {"Wed, 01 Jan 2003 GMT", refused},
      {"Wed, 01 Foo 2003 00:00:00 GMT", refused},
      {"01 2003 00:00:00", refused},
      {"Wed, 01 Jan 12345 00:00:00 GMT", refused},
      {"1767225600", refused},
      {"", refused},
  };
  for (const auto& c : cases) {
    auto cookie = HTTPCookie::fromSetCookie(std::string("a=1; Expires=") + c.expires, url("https://h.example/"), now);
    // A refused date must not lose the cookie itself, so its presence is checked apart from the
    // date.
    ASSERT_TRUE(cookie) << c.expires;
    EXPECT_EQ(cookie->expiresDate, c.expected) << c.expires;
  }
}

// A control character in the name, the value or an attribute rejects the entire line; the cookie
// is not cut short at that point. The literals are std::string values because a C string would end
// at the embedded zero byte.
TEST_F(CookieStorageTest, CookiesWithControlCharactersAreIgnoredWhole) {
  const auto u = url("https://h.example/");
  using namespace std::string_literals;
  for (const std::string& line :
       {"a=1\x01"s, "a=1\0b"s, "a\r=1"s, "a=1\nSet-Cookie: b=2"s, "a\x1f=1"s, "a=1\x7f"s, "a=1; Path=/\x0b"s}) {
    // The valid second line shows that a rejected line does not take the rest of the response with
    // it.
    storage.setCookiesFromResponse({line, "ok=1"}, u);
    EXPECT_EQ(storage.cookieHeader(u), "ok=1") << testing::PrintToString(line);
    storage.deleteAllCookies();
  }
  // A tab is no control character here.
  storage.setCookiesFromResponse({"a=1\t2"}, u);
  EXPECT_EQ(storage.cookieHeader(u), "a=1\t2");
  // Nor does a cookie set by hand get in.
  HTTPCookie manual;
  manual.name = "m";
  // Sent as it is, the line break would split the Cookie header in two. The check therefore
  // applies to setCookie() as well as to parsed lines.
  manual.value = "x\r\ny";
  manual.domain = "h.example";
  storage.setCookie(manual);
  EXPECT_EQ(storage.cookieHeader(u), "a=1\t2");
}

// The new cookie must replace the expiry along with the value, or the old 60 seconds would still
// end it.
TEST_F(CookieStorageTest, NeverExpiringCookieReplacesAndOutlivesTheOldOne) {
  auto u = url("https://h.example/");
  storage.setCookiesFromResponse({"keep=old; Max-Age=60"}, u);
  storage.setCookiesFromResponse({"keep=new; Expires=Fri, 31 Dec 9999 23:59:59 GMT"}, u);
  // About 6.3 billion seconds, which leads to the year 2225 and stays below the latest wall time
  // in 2262. The factor 200.0 makes the product a double; as an int it would overflow.
  clock->advance(Seconds(200.0 * 365 * 24 * 3600));
  EXPECT_EQ(storage.cookieHeader(u), "keep=new");
}

// Naming the host itself in Domain, with or without a leading dot, widens the cookie to
// subdomains. Cookie c has no Domain, so the subdomain does not receive it, and the parent
// example.org receives none of the three.
TEST_F(CookieStorageTest, DomainAttributeNamingTheHostMakesADomainCookie) {
  storage.setCookiesFromResponse({"a=1; domain=home.example.org", "b=1; Domain=.home.example.org", "c=1"},
                                 url("https://home.example.org/"));
  EXPECT_EQ(storage.cookieHeader(url("https://home.example.org/")), "a=1; b=1; c=1");
  EXPECT_EQ(storage.cookieHeader(url("https://sub.home.example.org/")), "a=1; b=1");
  EXPECT_EQ(storage.cookieHeader(url("https://example.org/")), std::nullopt);
  // A bare name is taken only from that very host, and stays host-only.
  storage.setCookiesFromResponse({"l=1; Domain=localhost"}, url("http://localhost/"));
  auto cookies = storage.cookies(url("http://localhost/"));
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_TRUE(cookies[0].isHostOnly);
}

// The default for "/app/login" is "/app". The last Path decides even when it is unusable:
// "Path=/x; Path=" goes back to the default and does not keep "/x".
TEST_F(CookieStorageTest, EmptyOrRelativePathGivesTheDefaultPathAndTheLastPathWins) {
  const auto u = url("https://h.example/app/login");
  struct Case {
    const char* line;
    const char* path;
  } cases[] = {
      {"a=1; Path=", "/app"},          {"a=1; Path", "/app"},         {"a=1; Path=relative", "/app"},
      {"a=1; Path=/x; Path=", "/app"}, {"a=1; Path=; Path=/x", "/x"}, {"a=1; Path=/x; Path=/y", "/y"},
  };
  for (const auto& c : cases) {
    auto cookie = HTTPCookie::fromSetCookie(c.line, u, clock->wallNow());
    ASSERT_TRUE(cookie) << c.line;
    EXPECT_EQ(cookie->path, c.path) << c.line;
  }
}

// Replacing changes the value but keeps the creation time. With a new time, "first" would move
// behind "second", since their paths are equally long.
TEST_F(CookieStorageTest, ReplacedCookieKeepsItsPlaceInTheCookieHeader) {
  auto u = url("https://h.example/app/x");
  storage.setCookiesFromResponse({"first=1; Path=/", "second=1; Path=/", "deep=1; Path=/app"}, u);
  storage.setCookiesFromResponse({"first=2; Path=/"}, u);
  // Longer paths first, then by creation time: the replaced cookie is still the oldest.
  EXPECT_EQ(storage.cookieHeader(u), "deep=1; first=2; second=1");
}

// Cookies are listed by age, so the ends of the list show which ones were dropped. Of c0 to c59
// the first ten go and c10 becomes the oldest, which puts the limit for one domain at 50.
TEST_F(CookieStorageTest, OldestCookiesGoBeyondThePerDomainAndTotalLimits) {
  auto name = [](int i) { return "c" + std::to_string(i); };
  std::vector<std::string> lines;
  lines.reserve(60);
  for (int i = 0; i < 60; ++i) lines.push_back(name(i) + "=v");
  storage.setCookiesFromResponse(lines, url("https://a.example/"));
  auto kept = storage.cookies();
  ASSERT_EQ(kept.size(), HTTPCookieStorage::kMaxCookiesPerDomain);
  EXPECT_EQ(kept.front().name, "c10");
  EXPECT_EQ(kept.back().name, "c59");
  // Other domains are not touched by one domain's limit; the total limit drops the oldest anywhere.
  for (int d = 0; d < 60; ++d) {
    lines.clear();
    // Exactly 50 for each domain, so the limit per domain drops nothing here and only the total
    // limit is at work.
    for (int i = 0; i < 50; ++i) lines.push_back(name(i) + "=v");
    storage.setCookiesFromResponse(lines, url(("https://d" + std::to_string(d) + ".example/").c_str()));
  }
  kept = storage.cookies();
  // Together with the 50 from a.example, 3050 cookies were set. Those 50 are the oldest and go
  // first, while d0.example still has some left.
  ASSERT_EQ(kept.size(), HTTPCookieStorage::kMaxCookies);
  EXPECT_EQ(kept.front().domain, "d0.example");
  EXPECT_EQ(storage.cookieHeader(url("https://a.example/")), std::nullopt);
  EXPECT_EQ(kept.back().domain, "d59.example");
}

TEST_F(CookieStorageTest, SetCookieLinesBeyondTheSizeLimitAreIgnored) {
  const std::string prefix = "big=";
  const std::string attributes = "; Path=/";
  // Pads the value so that the entire line is exactly total bytes. The fixed parts take 4 and 8
  // bytes, so a total of 20 gets 8 filler characters; a total below 12 would wrap the unsigned
  // subtraction.
  auto line = [&](std::size_t total) {
    return prefix + std::string(total - prefix.size() - attributes.size(), 'x') + attributes;
  };
  storage.setCookiesFromResponse({line(HTTPCookie::kMaxSetCookieBytes)}, url("https://h.example/"));
  EXPECT_EQ(storage.cookies().size(), 1u);
  storage.deleteAllCookies();
  // The limit counts the whole line with its attributes and is inclusive: one byte more and the
  // cookie is ignored, not shortened.
  storage.setCookiesFromResponse({line(HTTPCookie::kMaxSetCookieBytes + 1)}, url("https://h.example/"));
  EXPECT_TRUE(storage.cookies().empty());
}

TEST_F(CookieStorageTest, SetReplacesDeleteByNameAndDomainAndDeleteAll) {
  auto u = url("https://h.example/");
  // The second "a" replaces the first within the same response, because name, domain and path are
  // equal.
  storage.setCookiesFromResponse({"a=1", "a=2", "b=1"}, u);
  EXPECT_EQ(storage.cookieHeader(u), "a=2; b=1");
  HTTPCookie manual;
  manual.name = "c";
  manual.value = "three";
  manual.domain = "h.example";
  storage.setCookie(manual);
  // The leading dot is disregarded, so this also finds the host-only cookie stored for h.example.
  storage.deleteCookie("a", ".h.example");
  EXPECT_EQ(storage.cookieHeader(u), "b=1; c=three");
  storage.deleteAllCookies();
  EXPECT_TRUE(storage.cookies().empty());
}

// Names are matched without regard to case, but the spelling used first is kept: the field stays
// "X-Name" after being set through "x-NAME". Adding joins the values with a comma, setting
// replaces them, and setting std::nullopt removes the field.
TEST(HTTPHeaderFieldsTest, CaseInsensitiveSetAndAppend) {
  HTTPHeaderFields fields;
  fields.setValue("a", "X-Name");
  fields.addValue("b", "x-name");
  fields.setValue("json", "Accept");
  EXPECT_EQ(fields.value("X-NAME"), "a, b");
  fields.setValue("c", "x-NAME");
  EXPECT_EQ(fields.fields().front(), (HTTPHeaderFields::Field{"X-Name", "c"}));
  fields.setValue(std::nullopt, "accept");
  EXPECT_EQ(fields.fields().size(), 1u);
}

TEST(TransportSecurityTest, LoopbackHostsAndRefusals) {
  for (const char* host : {"127.0.0.1", "127.8.9.10", "::1", "localhost"}) {
    EXPECT_TRUE(TransportSecurity::isLoopbackHost(host)) << host;
  }
  for (const char* host : {"128.0.0.1", "192.0.2.1", "localhost.example", "::2", "0.0.0.0"}) {
    EXPECT_FALSE(TransportSecurity::isLoopbackHost(host)) << host;
  }
  using K = NetworkError::Kind;
  struct Case {
    const char* url;
    // Empty means that the URL may be loaded. Plain http passes only for loopback hosts, and
    // schemes other than http and https are refused as unsupported, as is a URL without a scheme.
    std::optional<K> refusal;
  } cases[] = {
      {"https://example.com/", std::nullopt},
      {"http://127.0.0.1:8080/", std::nullopt},
      {"http://[::1]/", std::nullopt},
      {"http://192.0.2.1/", K::insecureHttpRefused},
      {"http://example.com/", K::insecureHttpRefused},
      {"file:///etc/passwd", K::unsupportedURL},
      {"ftp://example.com/", K::unsupportedURL},
      {"/relative/path", K::unsupportedURL},
  };
  for (const auto& c : cases) {
    auto refusal = TransportSecurity::check(*URL::fromString(c.url));
    // Reduces the returned error to its kind, so that an allowed URL and a refused one can be
    // compared in the same way.
    EXPECT_EQ(refusal ? std::optional<K>(refusal->kind()) : std::nullopt, c.refusal) << c.url;
  }
}

}  // namespace
}  // namespace platform
