// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogTesting.h"
#include "kit/catalog/VppApi.h"
#include "kit/core/Filter.h"
#include "platform/foundation/URLComponents.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using testing::answer;
using testing::describe;

// Checks the licence requests against a local test server: the path and query a call sends, how
// the answer's results become records, and which error a failure gives. A test routes a canned
// answer, awaits the callback-style call and compares the outcome, while lastQuery() splits the
// newest recorded query into items, or gives none when there was no request or no query. The last
// test also drops the primary dependency, to reach the failure that comes before anything is sent.
class VppApiTest : public testing::CatalogServerTest {
 protected:
  std::vector<platform::URLQueryItem> lastQuery() {
    auto requests = server.requests();
    if (requests.empty() || requests.back().query.empty()) return {};
    return *platform::URLComponents::fromString("http://h/?" + requests.back().query)->queryItems();
  }
};

TEST_F(VppApiTest, TokensWithFilter) {
  server.route("GET", "/brenvold/api/v1/vpp/tokens", answer(R"({"results":[{"uuid":"t1"},{}]})"));
  auto result = await<Result<std::vector<VppToken>>>(
      [&](auto done) { VppApi::getVppTokens(std::make_shared<StringFilter>("name", "School"), done); });
  ASSERT_TRUE(result) << describe(result);
  // The element without a uuid is kept as a token with no value there: two elements in, two tokens
  // out.
  ASSERT_EQ(result.value().size(), 2u);
  EXPECT_EQ(result.value()[0].uuid, "t1");
  EXPECT_FALSE(result.value()[1].uuid);
  EXPECT_EQ(
      lastQuery(),
      (std::vector<platform::URLQueryItem>{{"filter", R"({"type":"string","fieldName":"name","value":"School"})"}}));
}

TEST_F(VppApiTest, LicenseBaseInfosOfOneTokenAndOfAll) {
  const char* body =
      R"({"results":[{"appUuid":"a","licenseCountMap":{"AVAILABLE":5,"ASSOCIATED":20},"platforms":["IOS","VR"]}]})";
  server.route("GET", "/brenvold/api/v1/vpp/t1/licenses/baseInfo", answer(body));
  server.route("GET", "/brenvold/api/v1/vpp/licenses/baseInfo", answer(body));

  auto infos = await<Result<std::vector<VppLicenseBaseInfo>>>(
      [&](auto done) { VppApi::getVppLicenseBaseInfos("t1", nullptr, done); });
  ASSERT_TRUE(infos) << describe(infos);
  ASSERT_EQ(infos.value().size(), 1u);
  // The count comes from the "AVAILABLE" entry alone; the 20 under "ASSOCIATED" is not added.
  EXPECT_EQ(infos.value()[0].availableCount(), 5);
  // "VR" is no known platform and becomes the catch-all value instead of failing the record or
  // vanishing from the list.
  EXPECT_EQ(infos.value()[0].platforms, (std::vector{Platform::iOS, Platform::unknown}));
  EXPECT_TRUE(lastQuery().empty());

  auto allInfos =
      await<Result<std::vector<VppLicenseBaseInfo>>>([&](auto done) { VppApi::getAllVppLicenseBaseInfos(done); });
  ASSERT_TRUE(allInfos) << describe(allInfos);
  EXPECT_EQ(allInfos.value().size(), 1u);
  EXPECT_TRUE(lastQuery().empty());
}

TEST_F(VppApiTest, EmptyTokenGivesTwoSlashes) {
  // An empty token leaves its path segment empty rather than removing it. The answer has no
  // "results", which reads as an empty list and not as an error.
  server.route("GET", "/brenvold/api/v1/vpp//licenses/baseInfo", answer(R"({"total":0})"));
  auto result = await<Result<std::vector<VppLicenseBaseInfo>>>(
      [&](auto done) { VppApi::getVppLicenseBaseInfos("", nullptr, done); });
  ASSERT_TRUE(result) << describe(result);
  EXPECT_TRUE(result.value().empty());
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/brenvold/api/v1/vpp//licenses/baseInfo");
}

TEST_F(VppApiTest, Failures) {
  // A number where the uuid's text belongs fails the whole list, not just that element.
  server.route("GET", "/brenvold/api/v1/vpp/tokens", answer(R"({"results":[{"uuid":7}]})"));
  EXPECT_EQ(describe(await<Result<std::vector<VppToken>>>([&](auto done) { VppApi::getVppTokens(nullptr, done); })),
            "deserializationError(coding)");

  dependencies->primary.reset();
  // A wait of zero seconds is enough because this failure is delivered before the call returns,
  // which called() checks.
  CompletionWaiter<Result<std::vector<VppLicenseBaseInfo>>> noServer(platform::Seconds(0));
  VppApi::getAllVppLicenseBaseInfos(noServer.callback());
  ASSERT_TRUE(noServer.called());
  EXPECT_EQ(describe(std::get<0>(*noServer.wait())), "invalidEndpoint(/vpp/licenses/baseInfo)");
  // Still only the token request from above: without a server address nothing goes out.
  EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace brenvoldkit
