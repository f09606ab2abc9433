// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "RecordTesting.h"
#include "kit/catalog/AppBaseInfo.h"
#include "kit/catalog/BrenvoldApp.h"
#include "kit/catalog/BrenvoldCategory.h"
#include "kit/catalog/Category.h"
#include "kit/catalog/IosSystemAppItem.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"

namespace brenvoldkit {
namespace {

using testing::decodeOrFail;
using testing::expectRoundTrips;
using testing::unordered;

// Checks how category, web clip and iOS system app records are read from JSON and written back,
// and how the values derived from them are chosen. A table row pairs an input with its expected
// encoding, or with nullptr and the path at which decoding has to fail. Other tests build an
// AppBaseInfo from a decoded app, or ask for a name that depends on the device locale or on the
// strings of the main bundle. Locale, main bundle and the kept category name are shared by the
// whole process, so the tests that set them also put them back.
TEST(CategoryTest, RoundTripsTheServerFormat) {
  expectRoundTrips<Category>({
      {"required keys only", R"({"names":{},"descriptions":{},"apps":[]})",
       R"({"names":{},"descriptions":{},"apps":[]})"},
      {"every key", R"({"organizationUuid":"o","defaultName":"Tools","names":{"de_DE":"Werkzeuge"},
                        "descriptions":{"en_US":"Tools"},"apps":[{"uuid":"a","type":"WEBAPP"}],"color":"#ff0000"})",
       R"({"organizationUuid":"o","defaultName":"Tools","names":{"de_DE":"Werkzeuge"},
           "descriptions":{"en_US":"Tools"},"apps":[{"uuid":"a","type":"WEBAPP"}],"color":"#ff0000"})"},
      {"missing apps fails", R"({"names":{},"descriptions":{}})", nullptr, "apps"},
      {"null names fails", R"({"names":null,"descriptions":{},"apps":[]})", nullptr, "names"},
      {"a failing app fails the category", R"({"names":{},"descriptions":{},"apps":[{"creationDate":"x"}]})", nullptr,
       "apps[0].creationDate"},
  });
  // With just the required keys, the three optional fields must hold no value. An optional that
  // held an empty text would count as true here and fail the check.
  auto c = decodeOrFail<Category>(R"({"names":{},"descriptions":{},"apps":[]})");
  EXPECT_FALSE(c.organizationUuid || c.defaultName || c.color);
}

// The name is kept from its first read on, so it is reset both before and after a test. Otherwise
// the result would depend on which test had read it earlier.
class WithoutCategoryNameTest : public ::testing::Test {
 protected:
  void SetUp() override { BrenvoldCategory::resetWithoutCategoryNameForTesting(); }
  // Takes the test bundle out of use before its directory is deleted, and clears the kept name so
  // that later readers do not get "Ohne Kategorie". It runs after a failed expectation too.
  void TearDown() override {
    platform::Bundle::setMainForTesting(nullptr);
    BrenvoldCategory::resetWithoutCategoryNameForTesting();
    std::filesystem::remove_all(dir_);
  }
  // Call it before the first withoutCategoryName() of a test, as that read fixes the name. The
  // stream is a temporary, so the table is flushed and closed before the bundle is built on the
  // directory.
  void useStrings(const std::string& strings) {
    std::filesystem::create_directories(dir_ / "en.lproj");
    std::ofstream(dir_ / "en.lproj" / "Localizable.strings") << strings;
    platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(dir_));
  }
  // The tests of one run share this path, so removing it in TearDown keeps one test's table from
  // reaching the next.
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("catalog-bundle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
};

// The table exists but lacks the key, so the key's own text comes back.
TEST_F(WithoutCategoryNameTest, IsTheKeyWithoutTranslation) {
  useStrings("\"Other\" = \"Andere\";\n");
  EXPECT_EQ(BrenvoldCategory::withoutCategoryName(), "Without category");
}

TEST_F(WithoutCategoryNameTest, IsFixedAtTheFirstRead) {
  useStrings("\"Without category\" = \"Ohne Kategorie\";\n");
  EXPECT_EQ(BrenvoldCategory::withoutCategoryName(), "Ohne Kategorie");
  // Without the bundle there is no German text left to find, so the same answer can only come from
  // the kept value.
  platform::Bundle::setMainForTesting(nullptr);
  EXPECT_EQ(BrenvoldCategory::withoutCategoryName(), "Ohne Kategorie");
}

// The key x is dropped, and a type that is not known, such as BOOKMARK, is written back as
// "unknown", so its original text is lost.
TEST(AppBaseInfoTest, RoundTripsTheServerFormat) {
  testing::expectRoundTrips<AppBaseInfo>({
      {"empty", "{}", "{}"},
      {"every key",
       R"({"uuid":"u","type":"WEBCLIP","webClipUrl":"https://w","icon":"/i","name":"n","defaultName":"d","x":1})",
       R"({"uuid":"u","type":"WEBCLIP","webClipUrl":"https://w","icon":"/i","name":"n","defaultName":"d"})"},
      {"unknown type", R"({"type":"BOOKMARK"})", R"({"type":"unknown"})"},
      {"wrong type fails", R"({"icon":{}})", nullptr, "icon"},
  });
}

// Only the first version counts: link and icon both come from it and nothing from the second. The
// default name fills name as well as defaultName.
TEST(AppBaseInfoTest, FromWeblinkAppTakesTheFirstVersionsLinkAndIcon) {
  auto app = decodeOrFail<BrenvoldApp>(R"({"uuid":"w1","type":"WEBCLIP","defaultName":"Wiki","versions":[
      {"link":"https://first","icon":{"link":"/icon/1"}},{"link":"https://second","icon":{"link":"/icon/2"}}]})");
  auto info = AppBaseInfo::from(app);
  ASSERT_TRUE(info);
  EXPECT_EQ(unordered(platform::encodeJson(*info)),
            unordered(R"({"uuid":"w1","type":"WEBCLIP","webClipUrl":"https://first",
                                                     "icon":"/icon/1","name":"Wiki","defaultName":"Wiki"})"));
}

// An empty list, a null list and a version with neither link nor icon link all give the same
// result: webClipUrl and icon are left out, not written as empty texts.
TEST(AppBaseInfoTest, FromWeblinkAppWithoutUsableVersionKeepsTheAppsFields) {
  for (const char* versions : {R"("versions":[])", R"("versions":null)", R"("versions":[{"icon":{}}])"}) {
    SCOPED_TRACE(versions);
    auto app = decodeOrFail<BrenvoldApp>(
        (std::string(R"({"uuid":"w1","type":"WEBCLIP","defaultName":"Wiki",)") + versions + "}").c_str());
    auto info = AppBaseInfo::from(app);
    ASSERT_TRUE(info);
    EXPECT_EQ(unordered(platform::encodeJson(*info)),
              unordered(R"({"uuid":"w1","type":"WEBCLIP","name":"Wiki","defaultName":"Wiki"})"));
  }
}

// The types are JSON fragments with their own quotes, so that a real null fits in the same table.
// Each app decodes first; the refusal comes from from(), which gives no value.
TEST(AppBaseInfoTest, FromWeblinkAppRefusesOtherKinds) {
  for (const char* type : {R"("NATIVE")", R"("PUBLIC")", R"("WEBAPP")", R"("SOMETHING")", "null"}) {
    SCOPED_TRACE(type);
    auto app = decodeOrFail<BrenvoldApp>((std::string(R"({"uuid":"a","type":)") + type + "}").c_str());
    EXPECT_EQ(AppBaseInfo::from(app), std::nullopt);
  }
}

TEST(IosSystemAppItemTest, RoundTripsTheServerFormat) {
  expectRoundTrips<IosSystemAppItem>({
      {"empty object encodes empty", "{}", "{}"},
      {"every key",
       R"({"identifier":"CAMERA","bundleId":"b.camera","localizedNames":{"de_DE":"Kamera"},"iconUrl":"/i"})",
       R"({"identifier":"CAMERA","bundleId":"b.camera","localizedNames":{"de_DE":"Kamera"},"iconUrl":"/i"})"},
      {"non-text name fails", R"({"localizedNames":{"de_DE":1}})", nullptr, "localizedNames{…}"},
  });
  // A newly made item differs from one decoded from {}: it starts with empty texts and an empty
  // map, which are written, while the decoded one has absent fields, which are not.
  EXPECT_EQ(unordered(platform::encodeJson(IosSystemAppItem{})),
            unordered(R"({"identifier":"","bundleId":"","localizedNames":{}})"));
}

// The language decides, not the region, so de_AT gets "Kamera" too. An empty or missing German
// name falls back to en_US. Other devices go straight to en_US: fr_FR gets "Camera" although
// "Appareil" is there, and en_US with just a German name gets an empty text.
TEST(IosSystemAppItemTest, LocalizedNamePrefersGermanOnlyOnGermanDevices) {
  struct Row {
    const char* locale;
    const char* names;  // nullptr: no value
    const char* expected;
  };
  const Row rows[] = {
      {"de_DE", R"({"de_DE":"Kamera","en_US":"Camera"})", "Kamera"},
      {"de_AT", R"({"de_DE":"Kamera","en_US":"Camera"})", "Kamera"},
      {"de_DE", R"({"de_DE":"","en_US":"Camera"})", "Camera"},
      {"de_DE", R"({"en_US":"Camera"})", "Camera"},
      {"fr_FR", R"({"de_DE":"Kamera","en_US":"Camera","fr_FR":"Appareil"})", "Camera"},
      {"en_US", R"({"de_DE":"Kamera"})", ""},
      {"en_US", R"({"en_US":""})", ""},
      {"de_DE", "{}", ""},
      {"de_DE", nullptr, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " " + (row.names ? row.names : "none"));
    platform::Locale::setCurrentForTesting(platform::Locale(row.locale));
    IosSystemAppItem item;
    if (row.names) {
      item = decodeOrFail<IosSystemAppItem>((std::string(R"({"localizedNames":)") + row.names + "}").c_str());
    } else {
      // A new item already holds an empty map, so the row without a value has to clear it
      // explicitly.
      item.localizedNames.reset();
    }
    EXPECT_EQ(item.localizedName(), row.expected);
  }
  // A failed EXPECT_EQ does not leave the loop, so the locale is put back after failing rows as
  // well.
  platform::Locale::setCurrentForTesting(std::nullopt);
}

}  // namespace
}  // namespace brenvoldkit
