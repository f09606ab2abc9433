// SPDX-License-Identifier: Apache-2.0
#include "app/login/InvitationAcceptanceToken.h"

#include <gtest/gtest.h>

#include "platform/security/Base64.h"
#include "platform/testing/LargeJson.h"

namespace brenvold {
namespace {

using Failure = InvitationAcceptanceToken::DecodeFailure;
using platform::security::base64Encode;

TEST(InvitationAcceptanceTokenTest, DecodesOnlyStandardBase64OfAnAllStringObjectWithASafeHost) {
  struct Case {
    const char* name;
    std::string base64;
    std::optional<Failure> failure;
  };
  const std::string valid = base64Encode(
      R"({"userUuid":"u-1","organizationName":"School","password":"p+/=","host":"https://srv.example/any?x","email":"a@b.example","extra":"x"})");
  std::string urlSafe = base64Encode(R"({"host":"https://srv.example","email":"??>>"})");
  ASSERT_NE(urlSafe.find_first_of("+/"), std::string::npos);
  for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  const std::vector<Case> cases{
      {"valid", valid, std::nullopt},
      {"missing keys", base64Encode(R"({"email":"a@b.example"})"), std::nullopt},
      {"loopback http", base64Encode(R"({"host":"http://127.0.0.1:8080"})"), std::nullopt},
      {"url-safe alphabet", urlSafe, Failure::unreadable},
      {"blank inside", valid.substr(0, 8) + " " + valid.substr(8), Failure::unreadable},
      {"not json", base64Encode("user=u-1"), Failure::notJson},
      {"number value", base64Encode(R"({"userUuid":"u-1","password":7})"), Failure::notAllStrings},
      {"null value", base64Encode(R"({"userUuid":null})"), Failure::notAllStrings},
      {"array", base64Encode(R"(["u-1"])"), Failure::notAllStrings},
      {"text alone", base64Encode(R"("u-1")"), Failure::notAllStrings},
      // Read in time linear in its keys (each key once, not against every earlier one).
      {"many keys", base64Encode(platform::testing::jsonObjectOfKeys(200000)), Failure::notAllStrings},
      {"http host", base64Encode(R"({"host":"http://srv.example"})"), Failure::unsafeHost},
      {"other scheme", base64Encode(R"({"host":"ftp://srv.example"})"), Failure::unsafeHost},
      {"bare host", base64Encode(R"({"host":"srv.example"})"), Failure::unsafeHost},
  };
  for (const auto& c : cases) {
    auto decoded = InvitationAcceptanceToken::decode(c.base64);
    if (c.failure) {
      EXPECT_FALSE(decoded.ok()) << c.name;
      if (!decoded.ok()) {
        EXPECT_EQ(decoded.error(), *c.failure) << c.name;
      }
    } else {
      EXPECT_TRUE(decoded.ok()) << c.name;
    }
  }
  const auto token = InvitationAcceptanceToken::decode(valid).value();
  EXPECT_EQ(token.userUUID, "u-1");
  EXPECT_EQ(token.organizationName, "School");
  EXPECT_EQ(token.password, "p+/=");
  EXPECT_EQ(token.host, "https://srv.example");  // the origin only: the requests' base
  EXPECT_EQ(token.email, "a@b.example");
  EXPECT_EQ(InvitationAcceptanceToken::decode(token.encoded()).value().userUUID, "u-1");
  EXPECT_FALSE(InvitationAcceptanceToken::decode(base64Encode("{}")).value().host.has_value());
  EXPECT_EQ(InvitationAcceptanceToken::decode(base64Encode(R"({"host":"http://evil@127.0.0.1:81/x"})")).value().host,
            "http://127.0.0.1:81");
}

}  // namespace
}  // namespace brenvold
