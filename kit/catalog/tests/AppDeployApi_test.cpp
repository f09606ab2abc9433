// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CatalogTesting.h"
#include "RecordTesting.h"
#include "kit/catalog/AppDeployApi.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using platform::testing::FakeResponse;
using testing::answer;
using testing::describe;
using testing::unordered;

// Checks the call that posts a device's deployment report for one app version and answers with the
// deployment the server returns. The fake version supplies the two uuids that form the path, and
// either can be taken away. The fixture starts with a version and a report that agree on "Y"; a
// test changes them as needed and then sends. A report goes out only with a server URL, with both
// uuids present and with the report naming the same version.
struct FakeAppVersion final : AppVersionModelProtocol {
  std::optional<std::string> app;
  std::optional<std::string> versionUuid;
  std::optional<std::string> appUuid() const override { return app; }
  std::optional<std::string> uuid() const override { return versionUuid; }
  std::optional<std::string> bundleId() const override { return "com.example.app"; }
  std::optional<std::string> version() const override { return "1.0"; }
};

constexpr const char* kDeploymentsPath = "/brenvold/api/v1/apps/X/versions/Y/deployments";

class AppDeployApiTest : public testing::CatalogServerTest {
 protected:
  AppDeployApiTest() {
    version_.app = "X";
    version_.versionUuid = "Y";
    // Has to equal version_.versionUuid. If they differ, create fails with invalidEndpoint before
    // anything is sent.
    report_.versionUuid = "Y";
    report_.deviceUuid = "d1";
    report_.deviceModel = "Tablet";
    report_.deviceDetailedModel = "Tablet13,1";
    report_.deviceName = "Class set 4";
    report_.deviceOsVersion = "17.2";
    report_.platform = "IOS";
  }

  Result<AppDeployment> send() {
    return await<Result<AppDeployment>>([&](auto done) { AppDeployApi::create(report_, version_, done); });
  }

  FakeAppVersion version_;
  AppDeployment report_;
};

TEST_F(AppDeployApiTest, PostsTheReportAndAnswersTheServersDeployment) {
  server.route("POST", kDeploymentsPath,
               answer(R"({"results":[{"versionUuid":"Y","successful":true,"allowDirectDownload":true,
      "deploymentProviders":[{"name":"Device management","type":"MDM"},{"type":"VPP"},{"type":"MDM"}]}]})"));
  auto result = send();
  ASSERT_TRUE(result) << describe(result);
  EXPECT_EQ(result.value().successful, true);
  EXPECT_EQ(result.value().allowDirectDownload, true);
  const auto types = result.value().deploymentProviderTypesString();
  // The answer lists MDM, VPP and MDM again. The repeat is dropped, and the order of the remaining
  // two is left open, so either text passes.
  EXPECT_TRUE(types == "MDM, VPP" || types == "VPP, MDM") << types;

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, kDeploymentsPath);
  // `successful` and `allowDirectDownload` were not set on the report and leave no key behind,
  // while the provider list is written even though it is empty.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body), unordered(R"({"versionUuid":"Y","deviceUuid":"d1",
      "deviceOsVersion":"17.2","deviceModel":"Tablet","deviceDetailedModel":"Tablet13,1","deviceName":"Class set 4",
      "platform":"IOS","deploymentProviders":[]})"));
}

TEST_F(AppDeployApiTest, AnswerFailures) {
  struct Row {
    const char* name;
    FakeResponse response;
    const char* expected;
  };
  // "deploymentProviders" is required in a returned deployment: without the key the answer fails
  // to decode, whereas an empty list is enough for it. Missing and empty "results" both give the
  // bare noResultReceived.
  const Row rows[] = {
      {"empty results", answer(R"({"results":[]})"), "noResultReceived"},
      {"no results", answer(R"({"status":"OK"})"), "noResultReceived"},
      {"deployment without providers", answer(R"({"results":[{"successful":true}]})"), "deserializationError(coding)"},
      {"empty body", answer(""), "deserializationError(coding)"},
      {"error status with a deployment", answer(R"({"results":[{"successful":true,"deploymentProviders":[]}]})", 500),
       "deserializationError(status 500)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.route("POST", kDeploymentsPath, row.response);
    EXPECT_EQ(describe(send()), row.expected);
  }
  // Comes after the rows because they need the running server.
  server.stop();
  EXPECT_EQ(describe(send()), "connectionError(network)");
}

TEST_F(AppDeployApiTest, FailuresBeforeSendingCompleteAtOnceAndSendNothing) {
  struct Row {
    const char* name;
    std::optional<std::string> app;
    std::optional<std::string> version;
    std::optional<std::string> reported;
    bool withServer;
    const char* expected;
  };
  // A missing uuid appears as an empty segment in the reported path, as in
  // "/apps//versions/Y/deployments". In the third row version and report both lack the uuid: they
  // agree, but agreement without a value is not enough.
  const Row rows[] = {
      {"no server url", "X", "Y", "Y", false, "invalidEndpoint(/apps/X/versions/Y/deployments)"},
      {"version without app uuid", std::nullopt, "Y", "Y", true, "invalidEndpoint(/apps//versions/Y/deployments)"},
      {"version without uuid", "X", std::nullopt, std::nullopt, true, "invalidEndpoint(/apps/X/versions//deployments)"},
      {"report for another version", "X", "Y", "Z", true, "invalidEndpoint(/apps/X/versions/Y/deployments)"},
      {"report without version uuid", "X", "Y", std::nullopt, true, "invalidEndpoint(/apps/X/versions/Y/deployments)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.withServer) {
      // Set again for each such row, because the first row has removed the URL.
      dependencies->primary = server.baseUrl();
    } else {
      dependencies->primary.reset();
    }
    version_.app = row.app;
    version_.versionUuid = row.version;
    report_.versionUuid = row.reported;
    CompletionWaiter<Result<AppDeployment>> done(platform::Seconds(0));
    AppDeployApi::create(report_, version_, done.callback());
    // The waiter waits zero seconds, so the completion must have run before create returned.
    ASSERT_TRUE(done.called());
    EXPECT_EQ(describe(std::get<0>(*done.wait())), row.expected);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppDeployApiTest, UuidsTravelAsSingleSegments) {
  version_.app = "a b/c";
  version_.versionUuid = "v?1";
  // Changed together with the version's uuid, as a report for another version would not be sent.
  report_.versionUuid = "v?1";
  // The server compares the decoded path, so the space, the slash and the "?" appear here as they
  // are in the uuids.
  server.route("POST", "/brenvold/api/v1/apps/a b/c/versions/v?1/deployments",
               answer(R"({"results":[{"deploymentProviders":[]}]})"));
  auto result = send();
  EXPECT_TRUE(result) << describe(result);
  ASSERT_EQ(server.requestCount(), 1u);
  // A "?" sent unescaped would have cut the path after "v" and left "1/deployments" as the query.
  EXPECT_TRUE(server.requests()[0].query.empty());
}

}  // namespace
}  // namespace brenvoldkit
