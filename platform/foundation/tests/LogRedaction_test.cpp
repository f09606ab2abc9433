// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/LogRedaction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/AnswerMeter.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/testing/LargeJson.h"

namespace platform {
namespace {

TEST(LogRedaction, MasksSecretHeadersWhateverTheirCase) {
  const std::map<std::string, std::string> headers = {
      {"Cookie", "JSESSIONID=abc"},
      {"set-cookie", "JSESSIONID=abc; Path=/"},
      {"AUTHORIZATION", "Bearer xyz"},
      {"Brenvold-Device-Key", "device-secret"},
      {"brenvold-device-key", "device-secret"},
      {"Brenvold-Device-Uuid", "1234"},
      {"Content-Type", "application/json"},
      {"X-Cookie-Hint", "plain"},
      {"Proxy-Authorization", "Basic eDp5"},
      {"X-Api-Key", "k"},
      {"X-Auth-Token", "t"},
      {"X-Client-Secret", "s"},
      {"X-Keyboard", "plain"},
      {"Key", "plain"},
  };
  const std::map<std::string, std::string> expected = {
      {"Cookie", "<redacted>"},
      {"set-cookie", "<redacted>"},
      {"AUTHORIZATION", "<redacted>"},
      {"Brenvold-Device-Key", "<redacted>"},
      {"brenvold-device-key", "<redacted>"},
      {"Brenvold-Device-Uuid", "1234"},
      {"Content-Type", "application/json"},
      {"X-Cookie-Hint", "plain"},
      {"Proxy-Authorization", "<redacted>"},
      {"X-Api-Key", "<redacted>"},
      {"X-Auth-Token", "<redacted>"},
      {"X-Client-Secret", "<redacted>"},
      {"X-Keyboard", "plain"},
      {"Key", "plain"},
  };
  EXPECT_EQ(LogRedaction::redactHeaders(headers), expected);
}

TEST(LogRedaction, SecretJsonKeys) {
  for (const char* key :
       {"password", "Password", "newPassword", "passwords", "managedPassword", "devicePassword", "token", "pushToken",
        "accessToken", "unlockToken", "tokens", "clientSecret", "pushMagic", "PUSHMAGIC"}) {
    EXPECT_TRUE(LogRedaction::isSecretJsonKey(key)) << key;
  }
  for (const char* key : {"user", "uuid", "pushMagicHint", "magic", "pass", "deviceUuid", ""}) {
    EXPECT_FALSE(LogRedaction::isSecretJsonKey(key)) << key;
  }
}

struct BodyCase {
  const char* name;
  std::string body;
  std::string expected;
};

class RedactBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RedactBody, LogsOnlyWhatCannotHoldASecret) {
  EXPECT_EQ(LogRedaction::redactJsonBody(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedactBody,
    ::testing::Values(
        BodyCase{"FlatObjectKeepsOrder", R"({"user":"anna","password":"hunter2","serverUrl":"https://x"})",
                 R"({"user":"anna","password":"<redacted>","serverUrl":"https://x"})"},
        BodyCase{"NestedObjects", R"({"device":{"uuid":"u1","unlockToken":"AAA","config":{"pushMagic":"m"}}})",
                 R"({"device":{"uuid":"u1","unlockToken":"<redacted>","config":{"pushMagic":"<redacted>"}}})"},
        BodyCase{"ArraysOfObjects", R"([{"pushToken":"t1"},{"name":"n","managedPassword":"p"},1,"free text"])",
                 R"([{"pushToken":"<redacted>"},{"name":"n","managedPassword":"<redacted>"},1,"free text"])"},
        BodyCase{
            "SecretValueOfAnyTypeIsMaskedWhole",
            R"({"passwords":["a","b"],"tokens":{"access":"x"},"devicePassword":null,"accessToken":42})",
            R"({"passwords":"<redacted>","tokens":"<redacted>","devicePassword":"<redacted>","accessToken":"<redacted>"})"},
        BodyCase{
            "FlagsNamingAPasswordStayVisible",
            R"({"passwordChangeRequired":true,"tokenExpired":false,"password":"p","secretShown":"yes"})",
            R"({"passwordChangeRequired":true,"tokenExpired":false,"password":"<redacted>","secretShown":"<redacted>"})"},
        BodyCase{"WhitespaceIsCompacted", "{ \"newPassword\" : \"x\" ,\n \"n\" : 1 }",
                 R"({"newPassword":"<redacted>","n":1})"},
        BodyCase{"FormBody", "user=anna&password=hunter2", "<26 bytes>"},
        BodyCase{"TruncatedJson", R"({"password":"hunt)", "<17 bytes>"},
        BodyCase{"BareStringMayBeAToken", R"("eyJhbGciOi")", "<12 bytes>"}, BodyCase{"HarmlessScalar", "true", "true"},
        BodyCase{"BinaryBody", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "<10 bytes>"},
        BodyCase{"DeepNestingIsNotWalked", std::string(5000, '[') + std::string(5000, ']'), "<10000 bytes>"},
        BodyCase{"EmptyBody", "", ""},
        BodyCase{"ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue", R"({"token":1,"user":"a","token":"t","user":"b"})",
                 R"({"token":"<redacted>","user":"b"})"},
        BodyCase{"ANumberBeyond64BitsIsRead", R"({"n":123456789012345678901234567890,"secret":"s"})",
                 R"({"n":1.2345678901234568e+29,"secret":"<redacted>"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogRedaction, BodiesAreWrittenIndentedOnRequest) {
  EXPECT_EQ(LogRedaction::redactJsonBody(R"({"a":[1],"token":"t"})", 2),
            "{\n  \"a\": [\n    1\n  ],\n  \"token\": \"<redacted>\"\n}");
  EXPECT_EQ(LogRedaction::redactJsonBody("user=anna", 2), "<9 bytes>");
}

TEST(LogRedaction, LargeBodiesAreRedactedWhole) {
  // Many keys (the parse's benchmark takes a million), a secret among them, the first key repeated:
  // a body this long is written from its text, each member where it stands.
  const std::string body = testing::jsonObjectOfKeys(200'000, R"(,"password":"hunter2","k0":"again")");
  const std::string redacted = LogRedaction::redactJsonBody(body);
  EXPECT_EQ(redacted.find("hunter2"), std::string::npos);
  EXPECT_TRUE(redacted.starts_with(R"({"k0":0,"k1":1,"k2":2,)"));
  EXPECT_TRUE(redacted.ends_with(R"(,"k199999":199999,"password":"<redacted>","k0":"again"})"));
  // Written as the tree's road writes a shorter body, compact and indented, from the same text
  // spaced out past the length where the roads part.
  const std::string spaced =
      R"({"a" : [1, -2, 18446744073709551615, 1.5, -0.0, 1e300, "\u00e9\n\"", "\u0001\\\/\t\u007f", true, null, {}, []],)" +
      std::string(70'000, ' ') + R"("b" : {"secret" : [1], "passwordSet" : true, "c" : {"token" : null}}})";
  Json tree = parseJson(spaced).value();
  LogRedaction::redactJson(tree);
  for (const int indent : {-1, 2}) EXPECT_EQ(LogRedaction::redactJsonBody(spaced, indent), dumpJson(tree, indent));
  EXPECT_EQ(LogRedaction::redactJsonBody(R"(")" + std::string(70'000, 'x') + R"(")"), "<70002 bytes>");
  EXPECT_EQ(LogRedaction::redactJsonBody("[" + std::string(70'000, ' ')), "<70001 bytes>");
  // Long strings, a secret one among them.
  const std::string longText(4 << 20, 'x');
  EXPECT_EQ(LogRedaction::redactJsonBody(R"({"a":")" + longText + R"(","accessToken":")" + longText + R"("})"),
            R"({"a":")" + longText + R"(","accessToken":"<redacted>"})");
}

// What the log writes of a body, and makes for it, stays a small multiple of the body however deep
// it nests: levels past the eighth are indented as the eighth, and a writing that would take more
// than the body's reading may is written as the body's size. Bodies nested 190 deep around lists of
// records and of zeros (a line each), short (through the tree) and long (from the text).
TEST(LogRedaction, WhatIsWrittenOfADeepBodyStaysASmallMultipleOfIt) {
  const auto nested = [](const std::string& inner) { return std::string(190, '[') + inner + std::string(190, ']'); };
  const std::string record = R"({"name":"a name","token":"t","n":12})";
  const struct {
    const char* what;
    std::string body;
    bool whole;  // written whole, else whole or as its size
  } bodies[] = {
      {"short, records", nested(testing::withListOf("@", record, 200)), true},
      {"short, zeros", nested(testing::withListOf("@", "0", 1000)), true},
      {"long, records", nested(testing::withListOf("@", record, 28'000)), false},
      {"long, zeros", nested(testing::withListOf("@", "0", 525'000)), false},
  };
  const std::string deepest = "\n" + std::string(16, ' ');
  for (const auto& body : bodies) {
    for (const int indent : {-1, 2}) {
      SCOPED_TRACE(std::string(body.what) + ", " + std::to_string(body.body.size()) + " bytes, indent " +
                   std::to_string(indent));
      std::string logged;
      const auto verdict = AnswerMeter::measure(
          SIZE_MAX, [&](const AnswerMeter&) { logged = LogRedaction::redactJsonBody(body.body, indent); });
      const auto budget = static_cast<std::int64_t>(json_detail::recordBudget(body.body.size()));
      EXPECT_LE(static_cast<std::int64_t>(logged.size()), budget);
      EXPECT_LE(verdict.peak, 3 * budget);
      EXPECT_EQ(logged.find(R"("t")"), std::string::npos);
      if (logged == "<" + std::to_string(body.body.size()) + " bytes>") {
        EXPECT_FALSE(body.whole);
        continue;
      }
      EXPECT_TRUE(logged.starts_with("[")) << logged.substr(0, 100);
      if (indent < 0) continue;
      EXPECT_NE(logged.find(deepest), std::string::npos);
      EXPECT_EQ(logged.find(deepest + " "), std::string::npos);
    }
  }
}

TEST(LogRedaction, UserInformationOfEveryUrlIsMasked) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"smb://demo:secret@10.0.0.5/classes", "smb://<redacted>@10.0.0.5/classes"},
      {"share https://u%40x:p%2Fw@dav.example/dav/ and ftp://anon@host:21",
       "share https://<redacted>@dav.example/dav/ and ftp://<redacted>@host:21"},
      // Inside JSON text, as an answer's copy in the log shows it; an "@" in the path stays.
      {R"({"path":"smb://user:pa:ss@word@host/share","next":"https://host/a@b"})",
       R"({"path":"smb://<redacted>@host/share","next":"https://host/a@b"})"},
      {"https://[::1]:8443/x and mailto:someone@example.org", "https://[::1]:8443/x and mailto:someone@example.org"},
      {"no address at all, an e-mail a@b.c and ://x@y", "no address at all, an e-mail a@b.c and ://x@y"},
  };
  for (const auto& [text, logged] : cases) EXPECT_EQ(LogRedaction::redactUrlUserinfo(text), logged) << text;
}

}  // namespace
}  // namespace platform
