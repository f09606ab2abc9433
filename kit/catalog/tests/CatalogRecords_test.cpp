// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "RecordTesting.h"
#include "kit/catalog/AppPermissionType.h"
#include "kit/catalog/BrenvoldApp.h"
#include "kit/catalog/BrenvoldResource.h"
#include "kit/catalog/Version.h"
#include "kit/catalog/VersionBinary.h"

namespace brenvoldkit {
namespace {

using testing::decodeOrFail;
using testing::expectRoundTrips;
using testing::RoundTripRow;
using testing::unordered;

// Fixes the JSON form of the catalogue records: what can be decoded, how it is written back and
// which key a failure names. A table row gives a name, the input and the expected output; without
// an output the input must come back unchanged, and a null output means that decoding fails at the
// key path that follows. Absent and null keys have no value and are not written, empty lists and
// dictionaries are kept, and an unknown enum text becomes the catch-all. Further tests cover the
// initial values of new records and apps nested in versions.
TEST(BrenvoldAppTest, RoundTripsTheServerFormat) {
  // Unknown keys such as "somethingNew" are dropped on writing. The catch-all's text depends on
  // the enum: "unknown" for types and operations, "UNKNOWN" for platforms. When two keys are
  // wrong, the order of the record's fields decides and not the order in the text, so "country" is
  // reported although "fullScreen" stands first.
  expectRoundTrips<BrenvoldApp>({
      {"empty object leaves every field without value", "{}", "{}"},
      {"absent and empty lists stay apart", R"({"platforms":[],"versions":[]})", R"({"platforms":[],"versions":[]})"},
      {"nulls are absent", R"({"type":null,"versions":null,"fullScreen":null,"uuid":null})", "{}"},
      {"every field",
       R"({"organizationUuid":"o","type":"NATIVE","defaultName":"Mail","internalName":"mail","country":"DE",
           "platforms":["IOS","ANDROID"],"allowedAppOperations":["READ_APP","DELETE_VERSION_RELEASE"],
           "uuid":"a1","modifiedBy":"m","createdBy":"c","creationDate":1700000000123,
           "modificationDate":9223372036854775807,"versions":[{"uuid":"v1"}],"fullScreen":true,
           "somethingNew":{"x":1}})",
       R"({"organizationUuid":"o","type":"NATIVE","defaultName":"Mail","internalName":"mail","country":"DE",
           "platforms":["IOS","ANDROID"],"allowedAppOperations":["READ_APP","DELETE_VERSION_RELEASE"],
           "uuid":"a1","modifiedBy":"m","createdBy":"c","creationDate":1700000000123,
           "modificationDate":9223372036854775807,"versions":[{"uuid":"v1"}],"fullScreen":true})"},
      {"type in another letter case is unknown", R"({"type":"webclip"})", R"({"type":"unknown"})"},
      {"type that is a number is unknown", R"({"type":3})", R"({"type":"unknown"})"},
      {"public type", R"({"type":"PUBLIC"})", R"({"type":"PUBLIC"})"},
      {"unknown operation keeps the list's length", R"({"allowedAppOperations":["READ_APP","FLY",null]})",
       R"({"allowedAppOperations":["READ_APP","unknown","unknown"]})"},
      {"unknown platform writes the upper-case catch-all", R"({"platforms":["IOS","TOASTER"]})",
       R"({"platforms":["IOS","UNKNOWN"]})"},
      {"a date beyond 2^53 stays whole", R"({"creationDate":9007199254740993})",
       R"({"creationDate":9007199254740993})"},
      {"platforms as a text fails", R"({"platforms":"IOS"})", nullptr, "platforms"},
      {"date as a text fails", R"({"creationDate":"1700000000"})", nullptr, "creationDate"},
      {"date with a fraction fails", R"({"creationDate":1.5})", nullptr, "creationDate"},
      {"fullScreen as a text fails", R"({"fullScreen":"yes"})", nullptr, "fullScreen"},
      {"first failing key in field order is reported", R"({"fullScreen":1,"country":2})", nullptr, "country"},
      {"a failing version fails the app", R"({"versions":[{},{"versionCode":"7"}]})", nullptr,
       "versions[1].versionCode"},
      {"not an object", "[]", nullptr, ""},
  });
}

TEST(BrenvoldAppTest, DecodedValuesReplaceTheInitialOnes) {
  auto app = decodeOrFail<BrenvoldApp>(R"({"type":"WEBCLIP","allowedAppOperations":["DELETE_VERSION_RELEASE"]})");
  EXPECT_EQ(app.type, AppType::webclip);
  // A new app starts with empty lists and `fullScreen` false. Decoding must clear these where the
  // key is absent, or the app would later write keys the server never sent.
  EXPECT_FALSE(app.platforms.has_value());
  EXPECT_FALSE(app.versions.has_value());
  EXPECT_FALSE(app.fullScreen.has_value());
  ASSERT_TRUE(app.allowedAppOperations.has_value());
  // The enumerator says "deleted" where the server's text says "DELETE"; the two are tied together
  // only by the table of raw values.
  EXPECT_EQ(*app.allowedAppOperations, std::vector{BrenvoldAppStoreOperation::deletedVersionRelease});
}

TEST(BrenvoldAppTest, ListsOfPlainValuesKeepOrderRepeatsAndTheEmptyList) {
  // A null element counts as an unknown platform and keeps its place, whereas null for the whole
  // list means that there is no list.
  expectRoundTrips<BrenvoldApp>({
      {"order kept", R"({"platforms":["ANDROID","IOS"]})"},
      {"repeats kept", R"({"platforms":["IOS","IOS","ANDROID","IOS"]})"},
      {"empty list is not absent", R"({"platforms":[],"allowedAppOperations":[]})"},
      {"absent and null have no value", R"({"allowedAppOperations":null})", "{}"},
      {"a long list",
       R"({"allowedAppOperations":["READ_APP","UPDATE_APP","READ_APP","DELETE_APP","READ_VERSION_RELEASE",
           "UPDATE_APP","READ_APP","DELETE_APP","READ_VERSION_RELEASE"]})"},
      {"null element is the catch-all", R"({"platforms":["IOS",null]})", R"({"platforms":["IOS","UNKNOWN"]})"},
      {"not a list fails", R"({"allowedAppOperations":{"0":"READ_APP"}})", nullptr, "allowedAppOperations"},
  });
  // Decoding straight from text and decoding from a parsed tree are separate entry points and must
  // give equal records, for the empty list as for one with repeats.
  for (const char* text : {R"({"platforms":[]})", R"({"platforms":["IOS","MACOS","IOS","ANDROID","IOS","MACOS"]})"}) {
    SCOPED_TRACE(text);
    auto viaText = platform::decodeJsonText<BrenvoldApp>(text);
    auto viaTree = platform::decodeJson<BrenvoldApp>(platform::parseJson(text).value());
    ASSERT_TRUE(viaText.ok() && viaTree.ok());
    EXPECT_TRUE(viaText.value() == viaTree.value());
  }
}

// A new app is not the same as one decoded from `{}`: it writes its initial lists and the flag,
// while the decoded one writes nothing.
TEST(BrenvoldAppTest, NewAppWritesItsFourInitialKeys) {
  EXPECT_EQ(unordered(platform::encodeJson(BrenvoldApp{})),
            unordered(R"({"platforms":[],"allowedAppOperations":[],"versions":[],"fullScreen":false})"));
}

TEST(BrenvoldAppTest, WebLinkBodyHoldsExactlyTheEditorsFields) {
  auto app = BrenvoldApp::webLink("Wiki", "https://wiki.example/start?a=1", true);
  // The title serves as the app's default name and as the version's name in both locales. The link
  // and the platforms IOS and ANDROID belong to the single version; the app's own platform list
  // stays empty.
  EXPECT_EQ(unordered(platform::encodeJson(app)), unordered(R"({
      "type":"WEBCLIP","defaultName":"Wiki","fullScreen":true,"platforms":[],"allowedAppOperations":[],
      "versions":[{"releaseStatus":"RELEASE","versionName":"1","versionCode":1,
                   "link":"https://wiki.example/start?a=1","screenshots":[],"descriptions":{},
                   "name":{"de_DE":"Wiki","en_US":"Wiki"},"platforms":["IOS","ANDROID"],
                   "keywords":{},"changelog":{}}]})"));
}

TEST(BrenvoldAppTest, VersionHoldsItsOwnCopyOfAnAppSoNoCycleForms) {
  auto app = std::make_shared<BrenvoldApp>();
  app->uuid = "a";
  // The list can be used without creating it first, because a new app starts with an empty one.
  app->versions->push_back(Version{});
  // Point the app's own version at the app: the version keeps a copy taken now.
  (*app->versions)[0].app = *app;
  (*app->versions)[0].app = *app;  // again, now that the version holds an app itself
  // A weak pointer doesn't keep the app alive, so it can show at the end whether a nested version
  // still holds the app itself.
  std::weak_ptr<BrenvoldApp> watch = app;

  // The first assignment stores a copy whose version has no app. The second stores a copy of the
  // app as it is by then, so its version holds the first copy. `held` is that second copy, and the
  // chain ends one level below it.
  const auto& held = *(*app->versions)[0].app;
  EXPECT_EQ(held.uuid, "a");
  ASSERT_EQ(held.versions->size(), 1u);
  ASSERT_TRUE((*held.versions)[0].app.has_value());
  EXPECT_FALSE((*(*held.versions)[0].app->versions)[0].app.has_value());

  // Encoding ends: three levels of app, each level a separate copy.
  auto json = unordered(platform::encodeJson(*app));
  EXPECT_EQ(json["versions"][0]["app"]["versions"][0]["app"]["uuid"], "a");
  EXPECT_FALSE(json["versions"][0]["app"]["versions"][0]["app"]["versions"][0].contains("app"));

  // Changing the app later does not reach the copies, and the app is freed with its last holder.
  app->uuid = "b";
  EXPECT_EQ((*app->versions)[0].app->uuid, "a");
  // This frees the app and the versions inside it, so `held` must not be used from here on.
  app.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(BrenvoldAppTest, AssigningAVersionsOwnNestedAppIsSafe) {
  Version outer;
  BrenvoldApp inner;
  inner.uuid = "inner";
  inner.versions->push_back(Version{});
  (*inner.versions)[0].app = BrenvoldApp{};
  (*inner.versions)[0].app->uuid = "innermost";
  outer.app = inner;
  // The source lives inside the value being replaced.
  outer.app = (*outer.app->versions)[0].app;
  // The assignment has to secure the source before it destroys the old value. In the other order
  // it would read from an app that is already gone.
  EXPECT_EQ(outer.app->uuid, "innermost");
  Version moved;
  // `outer.app` took a copy, so `inner` is still whole and can serve for the same check with a
  // move.
  moved.app = inner;
  moved.app = std::move((*moved.app->versions)[0].app);
  EXPECT_EQ(moved.app->uuid, "innermost");
}

TEST(BrenvoldAppTest, DeeplyNestedAnswerFailsInsteadOfOverflowing) {
  std::string text;
  // One round opens an app, its version list and a version, and "}]}" closes the same three. With
  // 5000 rounds the text is nested 15000 levels deep and still balanced, so depth is the only
  // thing wrong with it.
  for (int i = 0; i < 5000; ++i) text += R"({"versions":[{"app":)";
  text += "{}";
  for (int i = 0; i < 5000; ++i) text += "}]}";
  auto decoded = platform::decodeJsonText<BrenvoldApp>(text);
  // Returning at all is part of the check: decoding that recursed without a limit could exhaust
  // the stack and end the whole test program.
  EXPECT_FALSE(decoded.ok());
}

TEST(BrenvoldAppStoreOperationTest, TableFollowsTheServersNames) {
  // The size and the entries at the front, at index 33 and at the back fix the table's order, so
  // adding or moving an operation means adjusting these lines.
  EXPECT_EQ(allBrenvoldAppStoreOperations.size(), 47u);
  EXPECT_EQ(allBrenvoldAppStoreOperations.front(), BrenvoldAppStoreOperation::updateAppPermissions);
  EXPECT_EQ(allBrenvoldAppStoreOperations.back(), BrenvoldAppStoreOperation::unknown);
  EXPECT_EQ(platform::rawValue(BrenvoldAppStoreOperation::deletedVersionArchive), "DELETE_VERSION_ARCHIVE");
  EXPECT_EQ(platform::rawValue(BrenvoldAppStoreOperation::moveVersionReviewRelease), "MOVE_VERSION_REVIEW_RELEASE");
  EXPECT_EQ(allBrenvoldAppStoreOperations[33], BrenvoldAppStoreOperation::moveVersionDevelopmentArchive);
  EXPECT_EQ(platform::enumFromRawValue<BrenvoldAppStoreOperation>("unknown"), BrenvoldAppStoreOperation::unknown);
  // The lookup compares letter case exactly and gives no value on a miss. The fall back to
  // `unknown` belongs to decoding, not to this function.
  EXPECT_EQ(platform::enumFromRawValue<BrenvoldAppStoreOperation>("read_app"), std::nullopt);
  EXPECT_EQ(platform::enumFromRawValue<AppType>("PUBLIC"), AppType::public_);
  EXPECT_EQ(platform::enumFromRawValue<AppPermissionType>("Owner"), std::nullopt);
  EXPECT_EQ(platform::rawValue(AppPermissionType::unknown), "unknown");
}

TEST(VersionTest, RoundTripsTheServerFormat) {
  // Null inside a dictionary fails, unlike null in a list of enum values, which becomes the
  // catch-all. The failure path writes "{…}" for the dictionary entry and doesn't name its key.
  // The icon size 3000000000 is above 2147483647 and so needs more than a signed 32-bit field.
  expectRoundTrips<Version>({
      {"empty object leaves every field without value", "{}", "{}"},
      {"absent and empty lists and dictionaries stay apart", R"({"screenshots":[],"name":{}})",
       R"({"screenshots":[],"name":{}})"},
      {"release status", R"({"releaseStatus":"RELEASE"})", R"({"releaseStatus":"RELEASE"})"},
      {"release status in another case is unknown", R"({"releaseStatus":"Release"})", R"({"releaseStatus":"unknown"})"},
      {"release status null is absent", R"({"releaseStatus":null})", "{}"},
      {"localized names keep their locales", R"({"name":{"de_DE":"Post","en_US":"Mail"}})",
       R"({"name":{"de_DE":"Post","en_US":"Mail"}})"},
      {"embedded empty app", R"({"app":{}})", R"({"app":{}})"},
      {"icon and screenshots",
       R"({"icon":{"link":"/r/1","size":3000000000},"screenshots":[{"uuid":"s1"},{}],"platforms":["BEACON","X"]})",
       R"({"icon":{"link":"/r/1","size":3000000000},"screenshots":[{"uuid":"s1"},{}],"platforms":["BEACON","UNKNOWN"]})"},
      {"null inside a dictionary fails", R"({"name":{"de_DE":null}})", nullptr, "name{…}"},
      {"version code as a text fails", R"({"versionCode":"1"})", nullptr, "versionCode"},
      {"a failing icon fails the version", R"({"icon":{"size":"big"}})", nullptr, "icon.size"},
      {"a failing embedded app fails the version", R"({"app":{"uuid":5}})", nullptr, "app.uuid"},
  });
}

TEST(VersionTest, NewVersionWritesItsSixInitialKeys) {
  // Fields without an initial value, such as `app` and `icon`, leave no key.
  EXPECT_EQ(unordered(platform::encodeJson(Version{})),
            unordered(R"({"screenshots":[],"platforms":[],"descriptions":{},"name":{},"keywords":{},"changelog":{}})"));
}

TEST(VersionTest, EmptyObjectReplacesEveryInitialValue) {
  auto v = decodeOrFail<Version>("{}");
  // One check for six fields: a single leftover initial value, even an empty list, would make the
  // expression true.
  EXPECT_FALSE(v.screenshots || v.descriptions || v.name || v.platforms || v.keywords || v.changelog);
  EXPECT_FALSE(v.app.has_value());
}

TEST(VersionBinaryTest, RoundTripsTheServerFormat) {
  // 4102444800000 is far above 4294967295, the largest unsigned 32-bit number, so a narrower field
  // would change it. Dates travel as whole numbers here, and a calendar text fails.
  expectRoundTrips<VersionBinary>({
      {"empty", "{}", "{}"},
      {"timestamp beyond 32 bits stays whole",
       R"({"creationDate":4102444800000,"binaryType":"PUBLISHED_APPLE_APP_STORE"})",
       R"({"creationDate":4102444800000,"binaryType":"PUBLISHED_APPLE_APP_STORE"})"},
      {"unknown binary type", R"({"binaryType":"SIDELOADED","resourceUuid":"r","createdBy":"c"})",
       R"({"binaryType":"unknown","resourceUuid":"r","createdBy":"c"})"},
      {"date text fails", R"({"creationDate":"2020-01-01T00:00:00Z"})", nullptr, "creationDate"},
  });
  auto b = decodeOrFail<VersionBinary>(R"({"binaryType":"PUBLISHED_APPLE_APP_STORE","creationDate":4102444800000})");
  // A round trip would also pass if reading and writing shared the same wrong table entry, so the
  // enumerator itself is compared here.
  EXPECT_EQ(b.binaryType, VersionBinary::VersionBinaryType::publishedAppleAppStore);
  EXPECT_EQ(b.creationDate, std::int64_t{4102444800000});
}

TEST(BrenvoldResourceTest, RoundTripsTheServerFormat) {
  // 9223372036854775807 is the largest signed 64-bit number. One more has to fail and not wrap
  // round to a negative size. A negative date is accepted, and property values must be texts, so
  // "100" passes and 100 fails.
  expectRoundTrips<BrenvoldResource>({
      {"empty", "{}", "{}"},
      {"only a link", R"({"link":"https://h/r"})", R"({"link":"https://h/r"})"},
      {"every field",
       R"({"name":"i.png","contentType":"image/png","size":9223372036854775807,"modificationDate":-1,
           "downloadCount":0,"properties":{"w":"100"},"hashcode":"ab","link":"/l","uuid":"u"})",
       R"({"name":"i.png","contentType":"image/png","size":9223372036854775807,"modificationDate":-1,
           "downloadCount":0,"properties":{"w":"100"},"hashcode":"ab","link":"/l","uuid":"u"})"},
      {"properties null is absent", R"({"properties":null})", "{}"},
      {"empty properties are not absent", R"({"properties":{}})", R"({"properties":{}})"},
      {"properties with numbers fail", R"({"properties":{"w":100}})", nullptr, "properties{…}"},
      {"size beyond 64 bits fails", R"({"size":9223372036854775808})", nullptr, "size"},
  });
}

}  // namespace
}  // namespace brenvoldkit
