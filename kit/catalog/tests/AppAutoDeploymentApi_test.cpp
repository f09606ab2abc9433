// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogTesting.h"
#include "kit/catalog/AppAutoDeploymentApi.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using platform::testing::FakeResponse;
using testing::answer;

// Checks the read of the auto-deployment rules, whose completion gets a plain list and no Result.
// A failure therefore looks the same as an answer without rules, and the failure tests can expect
// no more than an empty list. Tests that need the list go through fetch, which waits for it; the
// others pass no completion or check that it runs at once.
constexpr const char* kPath = "/brenvold/api/v1/appAutoDeployments";

class AppAutoDeploymentApiTest : public testing::CatalogServerTest {
 protected:
  std::vector<AppAutoDeployment> fetch() {
    return await<std::vector<AppAutoDeployment>>([](auto done) { AppAutoDeploymentApi::getAppAutoDeployments(done); });
  }
};

TEST_F(AppAutoDeploymentApiTest, ReadsTheRulesInTheServersOrder) {
  server.route("GET", kPath,
               answer(R"({"results":[{"uuid":"r2","appUuid":"a","roleUuid":"x","organizationUuid":"o"},{}]})"));
  auto rules = fetch();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].uuid, "r2");
  EXPECT_EQ(rules[0].organizationUuid, "o");
  // The empty object is a rule of its own without values; one field with a value would make this
  // true.
  EXPECT_FALSE(rules[1].uuid || rules[1].appUuid || rules[1].roleUuid || rules[1].organizationUuid);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_TRUE(requests[0].query.empty());
  EXPECT_EQ(requests[0].header("Brenvold-Device-Uuid"), "device-uuid-1");
}

// The row with status 500 carries a good rule and still gives nothing, so the status decides
// before the records do.
TEST_F(AppAutoDeploymentApiTest, EveryFailureIsAnEmptyList) {
  struct Row {
    const char* name;
    FakeResponse response;
  };
  const Row rows[] = {
      {"not JSON", answer("no json here")},
      {"envelope without results", answer(R"({"total":3})")},
      {"wrongly typed rule", answer(R"({"results":[{"uuid":[]}]})")},
      {"error status with results", answer(R"({"results":[{"uuid":"r"}]})", 500)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.route("GET", kPath, row.response);
    EXPECT_TRUE(fetch().empty());
  }
  server.stop();
  EXPECT_TRUE(fetch().empty());
}

TEST_F(AppAutoDeploymentApiTest, WithoutCompletionTheRequestIsStillSent) {
  CompletionWaiter<> arrived;
  // There is no completion to wait for, so the route's handler signals that the request has
  // arrived.
  server.route("GET", kPath, [signal = arrived.callback()](const platform::testing::RecordedRequest&) {
    signal();
    return answer(R"({"results":[]})");
  });
  AppAutoDeploymentApi::getAppAutoDeployments(nullptr);
  EXPECT_TRUE(arrived.wait());
}

TEST_F(AppAutoDeploymentApiTest, ServerUrlIsJoinedAsItStands) {
  // The URL now ends in "/" and the path begins with one. Neither is trimmed, so the request goes
  // to "//brenvold/api/v1/appAutoDeployments".
  dependencies->primary = server.baseUrl() + "/";
  server.route("GET", "/" + std::string(kPath), answer(R"({"results":[{"uuid":"r"}]})"));
  EXPECT_EQ(fetch().size(), 1u);
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].path, "//brenvold/api/v1/appAutoDeployments");
}

TEST_F(AppAutoDeploymentApiTest, WithoutServerUrlCompletesAtOnceWithNothing) {
  dependencies->primary.reset();
  CompletionWaiter<std::vector<AppAutoDeployment>> done(platform::Seconds(0));
  AppAutoDeploymentApi::getAppAutoDeployments(done.callback());
  ASSERT_TRUE(done.called());
  EXPECT_TRUE(std::get<0>(*done.wait()).empty());
  // A text that is no URL ends like a missing one: the completion runs within the call and nothing
  // is sent.
  dependencies->primary = "not a url";
  CompletionWaiter<std::vector<AppAutoDeployment>> unparsable(platform::Seconds(0));
  AppAutoDeploymentApi::getAppAutoDeployments(unparsable.callback());
  EXPECT_TRUE(unparsable.called());
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace brenvoldkit
