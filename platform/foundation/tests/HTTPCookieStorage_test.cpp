// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/foundation/TransportSecurity.h"

namespace platform {
namespace {

URL url(const char* text) { return *URL::fromString(text); }

class CookieStorageTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  HTTPCookieStorage storage{clock};
};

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
  EXPECT_EQ(cookies[0].domain, "app.example.com");
  // Without a Path the cookie belongs to the directory of the answering path.
  storage.setCookiesFromResponse({"dir=1"}, url("https://app.example.com/vizaz/security/login"));
  EXPECT_EQ(storage.cookies().back().path, "/vizaz/security");
}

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
  EXPECT_EQ(storage.cookies().size(), 1u);
}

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

TEST_F(CookieStorageTest, SetReplacesDeleteByNameAndDomainAndDeleteAll) {
  auto u = url("https://h.example/");
  storage.setCookiesFromResponse({"a=1", "a=2", "b=1"}, u);
  EXPECT_EQ(storage.cookieHeader(u), "a=2; b=1");
  HTTPCookie manual;
  manual.name = "c";
  manual.value = "three";
  manual.domain = "h.example";
  storage.setCookie(manual);
  storage.deleteCookie("a", ".h.example");
  EXPECT_EQ(storage.cookieHeader(u), "b=1; c=three");
  storage.deleteAllCookies();
  EXPECT_TRUE(storage.cookies().empty());
}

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
    EXPECT_EQ(refusal ? std::optional<K>(refusal->kind()) : std::nullopt, c.refusal) << c.url;
  }
}

}  // namespace
}  // namespace platform
