// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "OlderClientTestSupport.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/LoadUnboundedDeviceHandler.h"
#include "app/olderclient/RegisterPushDeviceWithInstalledAppsHandler.h"
#include "app/olderclient/UpdateDeviceHandler.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeResponse;
using AppVersion = RegisterPushDeviceWithInstalledAppsHandler::AppVersion;

// Drives the device lookup, update, refresh and push registration handlers against a fake HTTP
// server and checks both the requests they send and what their completions report. Answers arrive
// through the main run loop, so a test sets its route first, starts the handler, pumps until the
// expected result is in, and then often runs the loop idle to catch a surplus callback. The two
// fixtures share the session and server of OlderClientTest, whose settings and reset count the
// tests change or read directly.
constexpr const char* kUnboundedPath = "/brenvold/api/v1/devices/unbounded";
constexpr const char* kPushPath = "/brenvold/api/v1/push/devices/";

class DeviceHandlersTest : public OlderClientTest {
 protected:
  using Lookup = std::pair<std::optional<std::string>, std::optional<std::string>>;

  // Runs one enrolment lookup to its end and returns what the completion received. The answer is
  // routed before the start, and the same handler serves repeated calls, which also shows that it
  // is free again after each answer.
  Lookup lookup(const FakeResponse& answer) {
    server.route("GET", kUnboundedPath, answer);
    std::vector<Lookup> results;
    EXPECT_TRUE(
        unbounded->loadUnboundedDevice([&](auto uuid, auto password) { results.emplace_back(uuid, password); }));
    pumpUntil([&] { return !results.empty(); });
    // Gives a second, unwanted completion the chance to arrive before the count is checked.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(results.size(), 1u);
    return results.at(0);
  }

  std::shared_ptr<LoadUnboundedDeviceHandler> unbounded = std::make_shared<LoadUnboundedDeviceHandler>(session);
};

TEST_F(DeviceHandlersTest, EnrolmentLookupReadsTheDeviceUuidAndKey) {
  auto device = platform::DeviceInfo::phone();
  device.model = "Phone & Co";
  device.systemVersion = "17.2";
  // The device is process-wide state, so the previous one is put back as soon as the lookup is
  // over, before the checks.
  auto previous = platform::DeviceInfo::setCurrentForTesting(device);
  auto result = lookup(FakeResponse::json(R"({"results":[{"devicePassword":"pw","device":{"uuid":"D-1"}}]})"));
  platform::DeviceInfo::setCurrentForTesting(previous);
  EXPECT_EQ(result, (Lookup{"D-1", "pw"}));
  EXPECT_EQ(unbounded->deviceUuid(), "D-1");
  // The ampersand and spaces of "Phone & Co" must arrive escaped; a bare ampersand would split the
  // model name into two parameters.
  EXPECT_EQ(server.requests().at(0).query, "platform=IOS&modelName=Phone%20%26%20Co&osVersion=17.2");

  // No result at all, a password that is a number, and a device that is a string: each lacks at
  // least one usable half, yet the lookup must still complete.
  for (const char* body : {R"({"results":[]})", R"({"results":[{"devicePassword":7,"device":{"uuid":"D-2"}}]})",
                           R"({"results":[{"devicePassword":"pw","device":"D-3"}]})"}) {
    SCOPED_TRACE(body);
    auto partial = lookup(FakeResponse::json(body));
    EXPECT_FALSE(partial.first && partial.second) << "the chain stores nothing unless both came";
  }
}

TEST_F(DeviceHandlersTest, SecondLookupWhileOneRunsIsRefusedAndOnlyTheFirstCompletes) {
  server.route("GET", kUnboundedPath, FakeResponse::json("{}"));
  int first = 0, second = 0;
  ASSERT_TRUE(unbounded->loadUnboundedDevice([&](auto, auto) { ++first; }));
  // The first lookup cannot have completed yet, since the loop has not been pumped, so the handler
  // is still busy.
  EXPECT_FALSE(unbounded->loadUnboundedDevice([&](auto, auto) { ++second; }));
  pumpUntil([&] { return first == 1; });
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(second, 0);
}

TEST_F(DeviceHandlersTest, PropertiesUpdateAndRefreshBy200404And500) {
  struct Row {
    int status;
    bool success;
    int resets;
  };
  for (auto row : std::vector<Row>{{200, true, 0}, {404, false, 1}, {500, false, 0}}) {
    SCOPED_TRACE(row.status);
    server.clearRequests();
    session->resets = 0;
    // The routes hold the uuid "D 1" with its space, so they match only if the handlers' URLs
    // decode back to exactly that text.
    server.route("PUT", "/brenvold/api/v1/devices/D 1", FakeResponse::json("{}", row.status));
    server.route("PUT", "/brenvold/api/v1/devices/D 1/refresh", FakeResponse::json("{}", row.status));
    std::vector<bool> answers;
    {
      auto update = URLConnectionHandler::handler<UpdateDeviceHandler>(session);
      ASSERT_TRUE(update->updateDeviceWithUuid("D 1", nlohmann::json{{"pushEnabled", true}, {"boundApp", "app"}},
                                               [&](bool ok) { answers.push_back(ok); }));
      ASSERT_TRUE(URLConnectionHandler::handler<DeviceRefreshHandler>(session)->deviceRefreshWithUuid(
          "D 1", [&](bool ok) { answers.push_back(ok); }));
    }  // the running connections keep their handlers alive
    pumpUntil([&] { return answers.size() == 2; });
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{row.success, row.success}));
    // Update and refresh each reset the session once on a 404, hence twice the row's number; a 500
    // fails without any reset.
    EXPECT_EQ(session->resets, 2 * row.resets);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
      EXPECT_EQ(request.method, "PUT");
      if (request.path.ends_with("/refresh")) {
        EXPECT_TRUE(request.body.empty());
      } else {
        EXPECT_EQ(nlohmann::json::parse(request.body), (nlohmann::json{{"pushEnabled", true}, {"boundApp", "app"}}));
        EXPECT_EQ(request.header("Content-Type"), "application/json");
      }
    }
  }
}

TEST_F(DeviceHandlersTest, DeviceRequestsWithoutUuidOrPropertiesSendNothing) {
  int calls = 0;
  auto count = [&](bool) { ++calls; };
  EXPECT_FALSE(
      URLConnectionHandler::handler<UpdateDeviceHandler>(session)->updateDeviceWithUuid("D1", std::nullopt, count));
  // The empty object counts as given properties, so here it is the missing uuid that causes the
  // refusal.
  EXPECT_FALSE(URLConnectionHandler::handler<UpdateDeviceHandler>(session)->updateDeviceWithUuid(
      std::nullopt, nlohmann::json::object(), count));
  EXPECT_FALSE(
      URLConnectionHandler::handler<DeviceRefreshHandler>(session)->deviceRefreshWithUuid(std::nullopt, count));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(server.requestCount(), 0u);
}

class PushRegistrationTest : public OlderClientTest {
 protected:
  void SetUp() override {
    OlderClientTest::SetUp();
    session->pushToken = "00ff";
    server.route("POST", kPushPath, FakeResponse::json("{}"));
  }
  bool send(const std::vector<AppVersion>& versions) {
    // Waits for one more request than before and for the handler to be idle, because the server
    // sees the request before the handler has dealt with its answer. A refused call returns at
    // once, without pumping.
    auto before = server.requestCount();
    bool started = push->sendInstalledApps(versions, 2);
    if (started) pumpUntil([&] { return server.requestCount() == before + 1 && !push->isBusy(); });
    return started;
  }

  std::shared_ptr<RegisterPushDeviceWithInstalledAppsHandler> push =
      std::make_shared<RegisterPushDeviceWithInstalledAppsHandler>(session);
  // One app for each case: installed, known but not installed, and without an app uuid, which must
  // be left out of the upload.
  std::vector<AppVersion> installed = {
      {"A1", "V1", "1.0", true}, {"A2", "V2", "2.0", false}, {std::nullopt, "V3", "3", true}};
};

TEST_F(PushRegistrationTest, BodyListsInstalledVersionsAndTheCurrentToken) {
  session->pushToken = "abcd01";  // changed after the handler was made
  ASSERT_TRUE(send(installed));
  auto sent = server.requests().at(0);
  // The ordered variant keeps the keys as they were sent; plain nlohmann::json would sort them and
  // hide a wrong order.
  auto body = nlohmann::ordered_json::parse(sent.body);
  std::vector<std::string> keys;
  for (const auto& item : body.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"token", "providerType", "vendor", "osVersion", "model", "name", "appPackageName",
                                      "appVersion", "language", "country", "badge", "attributes"}));
  EXPECT_EQ(body["token"], "abcd01");
  EXPECT_EQ(body["providerType"], "APNS");
  EXPECT_EQ(body["badge"], 2);
  EXPECT_EQ(body["language"], applicationLocale().substr(0, applicationLocale().find('_')));
  if (applicationLocale().find('_') == std::string::npos) {
    EXPECT_TRUE(body["country"].is_null());
  }
  // Converted to plain json so that the order of the attributes does not matter. A2 is not
  // installed: null in the body, an empty string in the last upload.
  EXPECT_EQ(nlohmann::json(body["attributes"]), (nlohmann::json{{"A1", "V1"}, {"A2", nullptr}}));
  EXPECT_EQ(push->lastUpload(), (std::map<std::string, std::string>{{"A1", "1.0"}, {"A2", ""}}));
}

TEST_F(PushRegistrationTest, SameVersionsAreSentOnceUntilTheyChange) {
  ASSERT_TRUE(send(installed));
  EXPECT_FALSE(send(installed));
  // Only the installed flag changes, which turns A2's entry in the last upload from empty to "2.0"
  // and is enough for a new request.
  installed[1] = {"A2", "V2", "2.0", true};
  EXPECT_TRUE(send(installed));
  server.route("POST", kPushPath, FakeResponse::json("{}", 500));
  installed.push_back({"A4", "V4", "4", true});
  EXPECT_TRUE(send(installed));
  EXPECT_FALSE(send(installed)) << "an error answer is not retried until something changes";
  // The first list, the changed A2 and the added A4 were sent; the two repeats were not.
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(PushRegistrationTest, ConnectionFailureEmptiesTheLastUploadSoTheNextCallSends) {
  server.route("POST", kPushPath, FakeResponse{200, {}, "{}", "application/json", platform::Seconds(0), true, 0});
  ASSERT_TRUE(push->sendInstalledApps(installed, 0));
  // Waits on the handler alone, since send would also wait for the request count to rise.
  pumpUntil([&] { return !push->isBusy(); });
  // An empty map differs from the list's entries, so the unchanged list goes out again below,
  // unlike after an error answer.
  EXPECT_EQ(push->lastUpload(), (std::map<std::string, std::string>{}));
  server.route("POST", kPushPath, FakeResponse::json("{}"));
  EXPECT_TRUE(send(installed));
}

TEST_F(PushRegistrationTest, NothingWithoutTokenOrList) {
  EXPECT_FALSE(push->sendInstalledApps(std::nullopt, 0));
  session->pushToken.reset();
  EXPECT_FALSE(push->sendInstalledApps(installed, 0));
  // Nothing was ever uploaded, so there is no map at all, as opposed to the empty one a connection
  // failure leaves.
  EXPECT_FALSE(push->lastUpload());
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace brenvold::testing
