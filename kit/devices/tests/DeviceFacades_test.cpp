// SPDX-License-Identifier: Apache-2.0
// DeviceApi and AuthorizedDeviceApi against the loopback fake server: the request as it arrives,
// the decoded answer and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/core/Filters.h"
#include "kit/devices/AuthorizedDeviceApi.h"
#include "kit/devices/DeviceApi.h"
#include "kit/testing/LoopbackApiTest.h"
#include "kit/testing/Outcomes.h"
#include "platform/testing/CompletionWaiter.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using platform::testing::FakeResponse;
using testing::describe;

// Prefix of the routes on the fake server. `DeviceApi::path` and the paths inside
// `invalidEndpoint` errors come without it.
constexpr const char* kApi = "/brenvold/api/v1";

// The base fixture supplies the fake `server`, the `dependencies` that the facades read, and
// `await`, which runs a call and hands back what its completion received.
class DeviceFacadesTest : public testing::LoopbackApiTest {
 protected:
  /// Expects `start` to complete before it returns, with `expected`, and to send nothing.
  template <class T, class Start>
  void expectEarlyFailure(Start start, const std::string& expected) {
    CompletionWaiter<Result<T>> waiter;
    start(waiter.callback());
    // Asked before `wait()`, so that a completion arriving later from another thread does not pass
    // for an early one.
    ASSERT_TRUE(waiter.called()) << "not completed on the caller's thread";
    auto result = std::get<0>(*waiter.wait());
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), expected);
    // Counts every request the server has seen in the test, so this helper fits only tests that
    // have sent nothing before.
    EXPECT_EQ(server.requestCount(), 0u);
  }
};

// Carries `installedApps`, `managedApps` and `properties`, without which a device does not decode.
// The same text serves the error status row and the empty uuid test, so a change here reaches
// those too.
constexpr const char* kDeviceAnswer = R"({"total":1,"status":"OK","results":[{
  "uuid":"dev-1","name":"Pad","sharedDeviceStatus":"SHARED_USER_NOT_LOGGED_IN","unlockToken":"secret",
  "installedApps":[{"identifier":"com.a","version":"2"}],
  "managedApps":[{"identifier":"com.a","status":"INSTALLING"}],"properties":{"color":"blue"}}]})";

TEST_F(DeviceFacadesTest, GetDeviceDecodesTheFirstResult) {
  server.route("GET", std::string(kApi) + "/devices/dev-1", FakeResponse::json(kDeviceAnswer));

  auto result = await<Result<Device>>([](auto done) { DeviceApi::get("dev-1", done); });
  ASSERT_TRUE(result) << describe(result.error());
  const Device& device = result.value();
  EXPECT_EQ(device.uuid, "dev-1");
  EXPECT_EQ(device.sharedDeviceStatus, Device::SharedDeviceStatus::sharedUserNotLoggedIn);
  ASSERT_EQ(device.installedApps.size(), 1u);
  EXPECT_EQ(device.installedApps[0].version, "2");
  ASSERT_EQ(device.managedApps.size(), 1u);
  EXPECT_EQ(device.managedApps[0].status, ManagedAppStatus::installing);
  EXPECT_EQ(device.properties.at("color"), "blue");

  // A plain read sends neither query items nor a body.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].body, "");
}

TEST_F(DeviceFacadesTest, GetDeviceFailures) {
  struct Row {
    const char* name;
    FakeResponse response;
    const char* expected;
  };
  // The rows separate the kinds of failure: a device lacking a required list and a text that is
  // not JSON are coding errors, while an empty result list has an error of its own. The last row
  // sends a device that would decode, to show that status 500 decides before the body does.
  const std::vector<Row> rows{
      {"device_without_installed_apps",
       FakeResponse::json(R"({"results":[{"uuid":"d","managedApps":[],"properties":{}}]})"),
       "deserializationError(coding)"},
      {"no_results", FakeResponse::json(R"({"total":0,"results":[]})"), "deserializationError(noResultReceived)"},
      {"not_json", FakeResponse::json("<html>oops</html>"), "deserializationError(coding)"},
      {"error_status_with_device", FakeResponse::json(kDeviceAnswer, 500), "deserializationError(status 500)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Registering the same method and path again replaces the previous row's answer.
    server.route("GET", std::string(kApi) + "/devices/d", row.response);
    auto result = await<Result<Device>>([](auto done) { DeviceApi::get("d", done); });
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), row.expected);
  }
}

// "a/b ?#" has to become "a%2Fb%20%3F%23": a bare "/" would start a new segment, "?" a query and
// "#" a fragment. ".." is escaped as well, since URL resolution treats it as a step up. The second
// argument, "/actions", is appended with its slash intact.
TEST_F(DeviceFacadesTest, UuidsTravelAsOneEncodedSegment) {
  EXPECT_EQ(DeviceApi::path("a/b ?#"), "/devices/a%2Fb%20%3F%23");
  EXPECT_EQ(DeviceApi::path("..", "/actions"), "/devices/%2E%2E/actions");
  EXPECT_EQ(DeviceApi::path(""), "/devices/");

  // The server sees the uuid decoded, as a part of the one segment it was sent in.
  server.route("GET", std::string(kApi) + "/devices/a/b ?#/installedApps", FakeResponse::json(R"({"results":[]})"));
  // An answer proves that the whole uuid arrived: sent bare, the part from "?" on would not belong
  // to the path and the route would not match.
  auto result =
      await<Result<std::vector<InstalledApp>>>([](auto done) { DeviceApi::getInstalledApps("a/b ?#", done); });
  ASSERT_TRUE(result);
  ASSERT_EQ(server.requestCount(), 1u);
}

// An empty uuid is not refused on the client. The request goes out to "/devices/" and whatever
// answers there is decoded.
TEST_F(DeviceFacadesTest, GetDeviceWithEmptyUuidKeepsTheTrailingSlash) {
  server.route("GET", std::string(kApi) + "/devices/", FakeResponse::json(kDeviceAnswer));
  auto result = await<Result<Device>>([](auto done) { DeviceApi::get("", done); });
  ASSERT_TRUE(result);
  EXPECT_EQ(server.requests().at(0).path, std::string(kApi) + "/devices/");
}

TEST_F(DeviceFacadesTest, WithoutServerNothingIsSentAndThePathIsReported) {
  // With the primary server gone no URL can be built, so each call below completes with the path
  // it would have used.
  dependencies->primary.reset();
  expectEarlyFailure<Device>([](auto done) { DeviceApi::get("u1", done); }, "invalidEndpoint(/devices/u1)");
  expectEarlyFailure<Action>([](auto done) { DeviceApi::postDeviceAction("u1", Action{}, done); },
                             "invalidEndpoint(/devices/u1/actions)");
  expectEarlyFailure<std::vector<InstalledApp>>([](auto done) { DeviceApi::getInstalledApps("u1", done); },
                                                "invalidEndpoint(/devices/u1/installedApps)");
  // The uuid has to be set here, or the call would fail with `updateWithoutUuid` and not with the
  // endpoint error.
  Device device;
  device.uuid = "u1";
  expectEarlyFailure<DevicePolicyRefresh>(
      [&](auto done) { DeviceApi::refreshDevicePolicy(device, DevicePolicyRefresh{}, done); },
      "invalidEndpoint(/devices/u1/policy/refreshes)");
}

// The answer's "EVERYTHING" is no known refresh type and decodes as `unknown` without failing the
// call. The request is checked on its own afterwards.
TEST_F(DeviceFacadesTest, PolicyRefreshSendsOnlyTheSetFields) {
  server.route("POST", std::string(kApi) + "/devices/dev-1/policy/refreshes",
               FakeResponse::json(R"({"results":[{"refreshType":"EVERYTHING"}]})"));
  Device device;
  device.uuid = "dev-1";
  DevicePolicyRefresh settings;
  settings.refreshType = DevicePolicyRefresh::refreshTypes::fullPolicyChange;

  auto result =
      await<Result<DevicePolicyRefresh>>([&](auto done) { DeviceApi::refreshDevicePolicy(device, settings, done); });
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result.value().refreshType, DevicePolicyRefresh::refreshTypes::unknown);
  // Tests for an absent value: the answer has no "success" member.
  EXPECT_FALSE(result.value().success);

  auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  // Compared as parsed JSON, so spacing and member order do not matter. The unset `success` must
  // not appear, not even as null.
  EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json::parse(R"({"refreshType":"FULL_POLICY_CHANGE"})"));
}

// The server is still configured here, so the missing uuid alone causes the failure.
TEST_F(DeviceFacadesTest, PolicyRefreshOfDeviceWithoutUuidFailsAtOnce) {
  expectEarlyFailure<DevicePolicyRefresh>(
      [](auto done) { DeviceApi::refreshDevicePolicy(Device{}, DevicePolicyRefresh{}, done); }, "updateWithoutUuid");
}

// The first answer shows what is tolerated: a source that is no known case becomes `unknown`, and
// an app with nothing but a name is accepted.
TEST_F(DeviceFacadesTest, InstalledAppsAreTheEnvelopesResults) {
  const std::string path = std::string(kApi) + "/devices/dev-1/installedApps";
  server.route("GET", path,
               FakeResponse::json(R"({"results":[{"identifier":"com.a","applicationSource":"NEW"},{"name":"B"}]})"));
  auto result = await<Result<std::vector<InstalledApp>>>([](auto done) { DeviceApi::getInstalledApps("dev-1", done); });
  ASSERT_TRUE(result);
  ASSERT_EQ(result.value().size(), 2u);
  EXPECT_EQ(result.value()[0].applicationSource, InstalledApp::ApplicationSource::unknown);
  EXPECT_EQ(result.value()[1].name, "B");
  EXPECT_EQ(server.requests().at(0).query, "");

  // The second answer shows what is not: a size given as text fails the call as a coding error.
  server.route("GET", path, FakeResponse::json(R"({"results":[{"bundleSize":"big"}]})"));
  result = await<Result<std::vector<InstalledApp>>>([](auto done) { DeviceApi::getInstalledApps("dev-1", done); });
  ASSERT_FALSE(result);
  EXPECT_EQ(describe(result.error()), "deserializationError(coding)");
}

TEST_F(DeviceFacadesTest, DeviceActionIsPostedAndAnswered) {
  server.route("POST", std::string(kApi) + "/devices/dev-1/actions",
               FakeResponse::json(R"({"results":[{"uuid":"a-1","type":"REFRESH_DEVICE_INFO","state":"PENDING"}]})"));
  Action action;
  action.type = Action::ActionType::refreshDeviceInfo;

  auto result = await<Result<Action>>([&](auto done) { DeviceApi::postDeviceAction("dev-1", action, done); });
  ASSERT_TRUE(result);
  EXPECT_EQ(result.value().uuid, "a-1");
  EXPECT_EQ(result.value().state, Action::State::pending);
  // Compared as exact text, which is sound because a single member leaves no order to vary. The
  // unset fields of the action are left out.
  EXPECT_EQ(server.requests().at(0).body, R"({"type":"REFRESH_DEVICE_INFO"})");

  // `details` must be an object. A text in its place fails the whole answer, unlike an unknown
  // type or state.
  server.route("POST", std::string(kApi) + "/devices/dev-1/actions",
               FakeResponse::json(R"({"results":[{"details":"not an object"}]})"));
  result = await<Result<Action>>([&](auto done) { DeviceApi::postDeviceAction("dev-1", action, done); });
  EXPECT_FALSE(result);
}

TEST_F(DeviceFacadesTest, ConnectionFailureReachesTheCompletion) {
  // The route table plays no part: the connection itself is refused, which must arrive as a
  // connection error and not as a decoding one.
  dependencies->primary = "http://127.0.0.1:1";  // nothing listens there
  auto result = await<Result<Device>>([](auto done) { DeviceApi::get("d", done); });
  ASSERT_FALSE(result);
  EXPECT_EQ(describe(result.error()), "connectionError(network)");
}

const std::string kConfigurationsPath = std::string(kApi) + "/authorizedDevice/filesConfigurations";

// The second share holds just `useSingleSignOn`, the one member a share needs, and the second
// configuration has an empty list, which is valid where a missing list is not.
TEST_F(DeviceFacadesTest, FilesConfigurationsAreRead) {
  server.route("GET", kConfigurationsPath, FakeResponse::json(R"({"results":[
      {"uuid":"c1","enabled":true,"shares":[
        {"protocol":"WEBDAV","path":"dav.example.org/files","username":"u","managedPassword":"p","useSingleSignOn":false},
        {"useSingleSignOn":true}]},
      {"uuid":"c2","shares":[]}]})"));

  // A null filter means no filter, hence the empty query checked below.
  auto result = await<Result<std::vector<BrenvoldFilesConfiguration>>>(
      [](auto done) { AuthorizedDeviceApi::getBrenvoldFilesConfigurations(nullptr, done); });
  ASSERT_TRUE(result) << describe(result.error());
  const auto& configurations = result.value();
  ASSERT_EQ(configurations.size(), 2u);
  ASSERT_EQ(configurations[0].shares.size(), 2u);
  EXPECT_EQ(configurations[0].shares[0].protocol, ShareProtocol::webDAV);
  EXPECT_EQ(configurations[0].shares[0].managedPassword, "p");
  EXPECT_FALSE(configurations[0].shares[1].path);
  EXPECT_TRUE(configurations[0].shares[1].useSingleSignOn);
  EXPECT_TRUE(configurations[1].shares.empty());

  auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.query, "");
}

TEST_F(DeviceFacadesTest, FilesConfigurationsFilterTravelsAsQueryItem) {
  server.route("GET", kConfigurationsPath, FakeResponse::json(R"({"results":[]})"));
  // The value contains a space and an "&" so that the query shows whether it was escaped; a bare
  // "&" would split it into two items.
  auto filter = Filters::whereField("uuid")->isEqual("c 1&x");
  auto result = await<Result<std::vector<BrenvoldFilesConfiguration>>>(
      [&](auto done) { AuthorizedDeviceApi::getBrenvoldFilesConfigurations(filter, done); });
  ASSERT_TRUE(result);
  auto query = server.requests().at(0).query;
  EXPECT_EQ(query.rfind("filter=", 0), 0u) << query;
  // No locale item is added beside the filter.
  EXPECT_EQ(query.find("locale"), std::string::npos);
  EXPECT_EQ(query.find('&'), std::string::npos) << "the filter's own & must be escaped";
}

// The task is the return value of the starting call, not something the completion delivers, so it
// is caught inside the lambda.
TEST_F(DeviceFacadesTest, FilesConfigurationsHandBackTheirRequestsTaskAndNoneWhenNothingIsSent) {
  server.route("GET", kConfigurationsPath, FakeResponse::json(R"({"results":[]})"));
  std::shared_ptr<platform::URLSessionTask> task;
  auto result = await<Result<std::vector<BrenvoldFilesConfiguration>>>(
      [&](auto done) { task = AuthorizedDeviceApi::getBrenvoldFilesConfigurations(nullptr, done); });
  ASSERT_TRUE(result) << describe(result.error());
  ASSERT_TRUE(task);
  EXPECT_EQ(task->originalRequest().url().path(), kConfigurationsPath);

  // `expectEarlyFailure` would not do here: it expects a request count of zero, and the first half
  // has already sent one. The count must stay at 1.
  dependencies->primary.reset();
  CompletionWaiter<Result<std::vector<BrenvoldFilesConfiguration>>> failed;
  task = AuthorizedDeviceApi::getBrenvoldFilesConfigurations(nullptr, failed.callback());
  ASSERT_TRUE(failed.called());
  EXPECT_EQ(describe(std::get<0>(*failed.wait()).error()), "invalidEndpoint(/authorizedDevice/filesConfigurations)");
  EXPECT_FALSE(task);
  EXPECT_EQ(server.requestCount(), 1u);
}

// A single bad entry fails the whole answer and no shorter list is delivered. In
// "configuration_without_shares" the second configuration is valid and still does not come
// through. The lower-case protocol fails because decoding matches the exact text, although
// `shareProtocolFromString` ignores case.
TEST_F(DeviceFacadesTest, FilesConfigurationsFailWhole) {
  struct Row {
    const char* name;
    FakeResponse response;
  };
  for (const auto& row : {
           Row{"unknown_protocol",
               FakeResponse::json(R"({"results":[{"shares":[{"protocol":"NFS","useSingleSignOn":true}]}]})")},
           Row{"lower_case_protocol",
               FakeResponse::json(R"({"results":[{"shares":[{"protocol":"webdav","useSingleSignOn":true}]}]})")},
           Row{"share_without_sso", FakeResponse::json(R"({"results":[{"shares":[{"protocol":"SMB"}]}]})")},
           Row{"configuration_without_shares", FakeResponse::json(R"({"results":[{"uuid":"c"},{"shares":[]}]})")},
           // An expired session must not read as "no shares assigned".
           Row{"unauthorized_error_object", FakeResponse::json(R"({"message":"Unauthorized"})", 401)},
       }) {
    SCOPED_TRACE(row.name);
    server.route("GET", kConfigurationsPath, row.response);
    auto result = await<Result<std::vector<BrenvoldFilesConfiguration>>>(
        [](auto done) { AuthorizedDeviceApi::getBrenvoldFilesConfigurations(nullptr, done); });
    EXPECT_FALSE(result);
  }
}

}  // namespace
}  // namespace brenvoldkit
