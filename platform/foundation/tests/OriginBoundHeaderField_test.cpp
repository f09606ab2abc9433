// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/OriginBoundHeaderField.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Checks which request URLs a header field bound to a base URL applies to. Each row of the table
// gives a base, a URL and the expected answer; the loop parses both, binds a field to the base and
// asks appliesTo about the URL. Together the rows pin the rule: scheme, host and effective port
// must agree, neither side may carry user info, and the path must equal the base's path or
// continue it after a slash.
TEST(OriginBoundHeaderFieldTest, AppliesToTheSameOriginUnderItsPathOnly) {
  struct Case {
    const char* base;
    const char* url;
    bool applies;
  } cases[] = {
      {"https://host.example/api", "https://host.example/api", true},
      {"https://host.example/api", "https://host.example/api/", true},
      {"https://host.example/api", "https://host.example/api/v1/apps?x=1#f", true},
      {"https://host.example/api/", "https://host.example/api", true},
      {"https://host.example/api", "https://host.example/apix", false},  // sibling prefix
      {"https://host.example/api", "https://host.example/", false},
      {"https://host.example/api", "https://host.example/other/api", false},
      {"https://host.example", "https://host.example/anything", true},
      {"https://host.example/", "https://host.example", true},
      {"https://host.example", "https://other.example/", false},
      {"https://host.example", "https://sub.host.example/", false},
      {"https://host.example", "https://host.example.attacker.net/", false},
      {"https://host.example", "https://host.example@evil/", false},  // user info, host "evil"
      {"https://host.example", "https://user:pw@host.example/", false},
      {"https://user@host.example", "https://host.example/", false},
      {"https://host.example", "https://host.example:443/", true},  // the default port
      {"https://host.example:443", "https://host.example/", true},
      {"https://host.example", "https://host.example:8443/", false},
      {"https://host.example:8443", "https://host.example:8444/", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/x", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8081/x", false},
      {"https://host.example", "http://host.example/", false},  // scheme
      {"https://host.example", "HTTPS://host.example/", true},  // scheme and host ignore case
      {"https://host.example", "https://HOST.Example/", true},
      {"https://host.example/api", "/api", false},  // relative
  };
  for (const auto& c : cases) {
    auto base = URL::fromString(c.base);
    auto url = URL::fromString(c.url);
    // Either parse may come back empty, so a row that does not parse stops the test before
    // anything is dereferenced. The relative "/api" has to parse too: its row expects a refusal
    // from appliesTo, not a parse failure.
    ASSERT_TRUE(base && url) << c.base << " " << c.url;
    OriginBoundHeaderField field{"X-Key", "v", *base};
    EXPECT_EQ(field.appliesTo(*url), c.applies) << c.base << " -> " << c.url;
  }
}

}  // namespace
}  // namespace platform
