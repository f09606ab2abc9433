// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "RecordTesting.h"
#include "kit/catalog/AppAutoDeployment.h"
#include "kit/catalog/AppDeployment.h"
#include "kit/catalog/ItunesResult.h"
#include "kit/catalog/VppLicenseBaseInfo.h"
#include "kit/catalog/VppToken.h"

namespace brenvoldkit {
namespace {

using testing::decodeOrFail;
using testing::expectRoundTrips;
using testing::unordered;

// Checks the JSON form of deployment reports, auto deployments, VPP tokens and licenses, and the
// App Store lookup answer. Round-trip tables show which keys are required, which wrong types fail
// and at which path, and what is dropped or replaced on the way back out. Further tests cover what
// is computed from decoded records: the joined provider types and the count of available licenses.
// The tests share no state, so they can run in any order.
TEST(AppDeploymentTest, RoundTripsTheServerFormat) {
  // The battery level 4294967296 is 2^32, one more than an unsigned 32-bit number can hold, so a
  // narrower field would break that row. Battery states are matched by exact case: "charging" is
  // written back as "unknown".
  expectRoundTrips<AppDeployment>({
      {"providers only: version uuid absent", R"({"deploymentProviders":[]})", R"({"deploymentProviders":[]})"},
      {"answer of the server",
       R"({"versionUuid":"v","deviceUuid":"d","deviceOsVersion":"17.1","deviceModel":"Tablet","deviceDetailedModel":"Tablet13,1",
           "deviceName":"Class 1","platform":"IOS","batteryState":"CHARGING","batteryLevel":4294967296,
           "successful":true,"allowDirectDownload":false,"deploymentProviders":[{"name":"MDM","type":"MDM"},{}],"extra":1})",
       R"({"versionUuid":"v","deviceUuid":"d","deviceOsVersion":"17.1","deviceModel":"Tablet","deviceDetailedModel":"Tablet13,1",
           "deviceName":"Class 1","platform":"IOS","batteryState":"CHARGING","batteryLevel":4294967296,
           "successful":true,"allowDirectDownload":false,"deploymentProviders":[{"name":"MDM","type":"MDM"},{}]})"},
      {"battery state in lower case is unknown", R"({"batteryState":"charging","deploymentProviders":[]})",
       R"({"batteryState":"unknown","deploymentProviders":[]})"},
      {"not charging", R"({"batteryState":"NOT_CHARGING","deploymentProviders":[]})",
       R"({"batteryState":"NOT_CHARGING","deploymentProviders":[]})"},
      {"missing providers fails", R"({"versionUuid":"v"})", nullptr, "deploymentProviders"},
      {"null providers fails", R"({"deploymentProviders":null})", nullptr, "deploymentProviders"},
      {"battery level as a text fails", R"({"batteryLevel":"50","deploymentProviders":[]})", nullptr, "batteryLevel"},
      {"successful as a number fails", R"({"successful":1,"deploymentProviders":[]})", nullptr, "successful"},
  });
  // A missing versionUuid must stay absent after decoding and not turn into an empty text, which
  // is what a newly made report carries.
  auto decoded = decodeOrFail<AppDeployment>(R"({"deploymentProviders":[]})");
  EXPECT_FALSE(decoded.versionUuid.has_value());
}

// The default version uuid is an empty text and therefore written, while the other optional fields
// start absent and are left out.
TEST(AppDeploymentTest, NewReportWritesAnEmptyVersionUuid) {
  EXPECT_EQ(unordered(platform::encodeJson(AppDeployment{})),
            unordered(R"({"versionUuid":"","deploymentProviders":[]})"));
}

// VPP, no type, VPP, MDM gives two names: the repeated type counts once and the provider without a
// type adds nothing, not even a separator. Both orders are accepted, so callers should not rely on
// one.
TEST(AppDeploymentTest, ProviderTypesAreJoinedOnce) {
  auto d = decodeOrFail<AppDeployment>(
      R"({"deploymentProviders":[{"type":"VPP"},{"name":"no type"},{"type":"VPP"},{"type":"MDM"}]})");
  const auto joined = d.deploymentProviderTypesString();
  EXPECT_TRUE(joined == "MDM, VPP" || joined == "VPP, MDM") << joined;
  EXPECT_EQ(AppDeployment{}.deploymentProviderTypesString(), "");
  // One provider without a type must read the same as no providers at all.
  EXPECT_EQ(decodeOrFail<AppDeployment>(R"({"deploymentProviders":[{}]})").deploymentProviderTypesString(), "");
}

TEST(AppAutoDeploymentTest, RoundTripsTheServerFormat) {
  expectRoundTrips<AppAutoDeployment>({
      {"empty", "{}", "{}"},
      {"every key", R"({"uuid":"u","appUuid":"a","roleUuid":"r","organizationUuid":"o"})",
       R"({"uuid":"u","appUuid":"a","roleUuid":"r","organizationUuid":"o"})"},
      {"wrong type fails", R"({"roleUuid":[]})", nullptr, "roleUuid"},
  });
}

TEST(VppTest, RoundTripsTheServerFormat) {
  // A null uuid decodes like a missing one, so both are written as {}.
  expectRoundTrips<VppToken>({
      {"empty", "{}", "{}"},
      {"uuid", R"({"uuid":"t"})", R"({"uuid":"t"})"},
      {"null", R"({"uuid":null})", "{}"},
  });
  // The count 20000000000 does not fit in 32 bits. A platform that is not known stays in the list
  // as "UNKNOWN", so the list keeps its length, and an empty list is written back where an absent
  // one is left out. The error path for a bad count shows {…} in place of the map key.
  expectRoundTrips<VppLicenseBaseInfo>({
      {"empty", "{}", "{}"},
      {"every key",
       R"({"appUuid":"a","appDefaultName":"Maps","licenseCountMap":{"AVAILABLE":5,"ASSOCIATED":20000000000},
           "icon":"/i","platforms":["IOS","SMART_FRIDGE"]})",
       R"({"appUuid":"a","appDefaultName":"Maps","licenseCountMap":{"AVAILABLE":5,"ASSOCIATED":20000000000},
           "icon":"/i","platforms":["IOS","UNKNOWN"]})"},
      {"empty platform list stays", R"({"platforms":[]})", R"({"platforms":[]})"},
      {"count as a text fails", R"({"licenseCountMap":{"AVAILABLE":"5"}})", nullptr, "licenseCountMap{…}"},
  });
}

// The dumped text is compared, so key order matters here. Platforms is set before appDefaultName
// yet written after it: the order belongs to the record, not to the assignments.
TEST(VppTest, EncodingKeepsTheFieldOrderAndLeavesOutAbsentFields) {
  VppLicenseBaseInfo info;
  info.appUuid = "a";
  EXPECT_EQ(platform::encodeJson(info).dump(), R"({"appUuid":"a"})");
  info.platforms = std::vector<Platform>{Platform::macOS};
  info.appDefaultName = "n";
  EXPECT_EQ(platform::encodeJson(info).dump(), R"({"appUuid":"a","appDefaultName":"n","platforms":["MACOS"]})");
}

// A missing AVAILABLE entry, an empty map and no map at all count as 0. The last row uses 2^33,
// which would be cut off in a 32-bit result.
TEST(VppTest, AvailableCountReadsTheAvailableEntry) {
  struct Row {
    const char* json;
    std::int64_t expected;
  };
  const Row rows[] = {
      {R"({"licenseCountMap":{"AVAILABLE":5,"ASSOCIATED":20}})", 5},
      {R"({"licenseCountMap":{"ASSOCIATED":20}})", 0},
      {R"({"licenseCountMap":{}})", 0},
      {"{}", 0},
      {R"({"licenseCountMap":{"AVAILABLE":8589934592}})", 8589934592},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(decodeOrFail<VppLicenseBaseInfo>(row.json).availableCount(), row.expected) << row.json;
  }
  using Status = VppLicenseBaseInfo::LicenseStatus;
  // The strict lookup gives no value for a text in the wrong case, while decoding with fallback
  // turns a status it does not know into unknown.
  EXPECT_EQ(platform::enumFromRawValue<Status>("AVAILABLE"), Status::available);
  EXPECT_EQ(platform::enumFromRawValue<Status>("available"), std::nullopt);
  EXPECT_EQ(platform::decodeWithFallback<Status>(platform::Json("RESERVED")), Status::unknown);
  EXPECT_EQ(platform::rawValue(Status::unknown), "unknown");
}

// Only results is written back, and only bundleId and artworkUrl100 of each entry. That is why an
// answer holding just resultCount becomes {}, while an empty results list is kept.
TEST(ItunesResultTest, RoundTripsTheServicesAnswer) {
  expectRoundTrips<ItunesResultWrapper>({
      {"no results", R"({"resultCount":0})", "{}"},
      {"entry with further keys",
       R"({"resultCount":1,"results":[{"bundleId":"a.b","artworkUrl100":"https://img/100.png","trackName":"AB","price":0}]})",
       R"({"results":[{"bundleId":"a.b","artworkUrl100":"https://img/100.png"}]})"},
      {"empty results stay", R"({"results":[]})", R"({"results":[]})"},
      {"results not a list fails", R"({"results":{}})", nullptr, "results"},
  });
}

}  // namespace
}  // namespace brenvoldkit
