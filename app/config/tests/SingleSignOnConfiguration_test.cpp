// SPDX-License-Identifier: Apache-2.0
#include "app/config/SingleSignOnConfiguration.h"

#include <gtest/gtest.h>

#include "app/config/CustomIcons.h"

namespace brenvold {
namespace {

using nlohmann::json;

// Pins how the sign-on and custom icon configurations are read from JSON and written back.
// Decoding yields a pointer, or nullptr with an optional error text, and encoding is compared as
// exact text, key order included. The cases separate three states of a field: absent or null,
// present and valid, and present with the wrong JSON type. Values that plain construction fills in
// are no fallback for decoding, so absent keys stay empty there.
TEST(SingleSignOnConfigurationTest, PlainConstructionAndDecoding) {
  SingleSignOnConfiguration plain;
  EXPECT_EQ(plain.type, std::nullopt);
  EXPECT_EQ(plain.localizedLoginTitle, "Login with OpenID");
  EXPECT_EQ(plain.autoLogin, false);

  auto decoded = SingleSignOnConfiguration::decode(
      json::parse(R"({"type": "webEAM", "endpoint": "https://idp", "autoLogin": true})"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->type, SingleSignOnType::webEAM);
  EXPECT_EQ(decoded->endpoint, "https://idp");
  EXPECT_EQ(decoded->autoLogin, true);
  EXPECT_EQ(decoded->localizedLoginTitle, std::nullopt) << "the plain title does not survive decoding";

  auto empty = SingleSignOnConfiguration::decode(json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type, std::nullopt);
  EXPECT_EQ(empty->localizedLoginTitle, std::nullopt);
  EXPECT_EQ(empty->autoLogin, std::nullopt);
}

TEST(SingleSignOnConfigurationTest, TypeFallsBackToUnknownAndOtherFieldsAreStrict) {
  // Only the type field is lenient: an unmatched text and even a number become unknown, while null
  // counts as absent and leaves the field empty.
  const std::pair<const char*, std::optional<SingleSignOnType>> types[] = {
      {R"({"type": "SAML2"})", SingleSignOnType::unknown},
      {R"({"type": 7})", SingleSignOnType::unknown},
      {R"({"type": "saml2"})", SingleSignOnType::saml2},
      {R"({"type": null})", std::nullopt},
      {R"({"type": "unknown"})", SingleSignOnType::unknown}};
  for (const auto& [text, type] : types) {
    auto decoded = SingleSignOnConfiguration::decode(json::parse(text));
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(decoded->type, type) << text;
  }
  // A wrong JSON type in the other fields, or an array in place of the object, fails the whole
  // decode.
  for (const char* bad : {R"({"autoLogin": "true"})", R"({"endpoint": 1})", R"({"localizedLoginTitle": []})", "[]"}) {
    std::string error;
    EXPECT_EQ(SingleSignOnConfiguration::decode(json::parse(bad), &error), nullptr) << bad;
    EXPECT_FALSE(error.empty());
  }
  // The lookup is case-sensitive and gives nothing for "SAML2"; turning that into unknown happens
  // in decoding.
  EXPECT_EQ(singleSignOnTypeFromText("SAML2"), std::nullopt);
  EXPECT_EQ(singleSignOnTypeFromText("openIDConnect"), SingleSignOnType::openIDConnect);
}

TEST(SingleSignOnConfigurationTest, EncodesPresentFieldsInOrder) {
  SingleSignOnConfiguration config;
  config.type = SingleSignOnType::saml2;
  config.endpoint = "/sso";
  // The keys are not alphabetical, which would put autoLogin first, so encoding has to keep its
  // own order.
  EXPECT_EQ(config.encode().dump(),
            R"({"type":"saml2","localizedLoginTitle":"Login with OpenID","endpoint":"/sso","autoLogin":false})");
  // Empty fields leave out their key; they are not written as null.
  config.localizedLoginTitle.reset();
  config.autoLogin.reset();
  EXPECT_EQ(config.encode().dump(), R"({"type":"saml2","endpoint":"/sso"})");
}

TEST(CustomIconsTest, RequiresTheEmptyStateObjectAndStringNames) {
  std::string error;
  EXPECT_EQ(CustomIcons::decode(json::parse(R"({"menuApps": "a"})"), &error), nullptr);
  // The error has to name the missing key, spelled as the JSON spells it.
  EXPECT_NE(error.find("appIventoryEmpty"), std::string::npos);
  EXPECT_EQ(CustomIcons::decode(json::parse(R"({"appIventoryEmpty": null})")), nullptr);
  EXPECT_EQ(CustomIcons::decode(json::parse(R"({"appIventoryEmpty": {"review": 1}})")), nullptr);
  EXPECT_EQ(CustomIcons::decode(json::parse(R"({"navSearch": false, "appIventoryEmpty": {}})")), nullptr);

  auto icons = CustomIcons::decode(json::parse(
      R"({"menuApps": "a", "navSearch": null, "appIventoryEmpty": {"all": "x", "requestPublicApps": "y"}})"));
  ASSERT_TRUE(icons);
  EXPECT_EQ(icons->menuApps, "a");
  EXPECT_EQ(icons->navSearch, std::nullopt);
  EXPECT_EQ(icons->appIventoryEmpty->all, "x");
  EXPECT_EQ(icons->appIventoryEmpty->requestPublicApps, "y");
  EXPECT_EQ(icons->appIventoryEmpty->review, std::nullopt);
  EXPECT_EQ(icons->encode().dump(), R"({"menuApps":"a","appIventoryEmpty":{"all":"x","requestPublicApps":"y"}})");
  // The nested object is written even when it is empty, because decoding refuses icons without it.
  EXPECT_EQ(CustomIcons().encode().dump(), R"({"appIventoryEmpty":{}})");
}

}  // namespace
}  // namespace brenvold
