// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>

#include "OlderClientTestSupport.h"
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/GetUsernameHandler.h"
#include "app/olderclient/LoadSettingsHandler.h"
#include "app/olderclient/LoadUnboundedDeviceHandler.h"
#include "app/olderclient/UpdateDeviceHandler.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeResponse;
using Report = std::function<void(std::string)>;

/// Turns every delegate answer into one text.
class Answers : public GetUsernameDelegate, public LoadSettingsDelegate, public LoginHandlerDelegate {
 public:
  explicit Answers(Report report) : report_(std::move(report)) {}
  // The error is left out of the report; a null user is what marks the failure.
  void userLoaded(std::shared_ptr<UserModel> user, const platform::ErrorPtr&) override {
    report_(user ? "model" : "none");
  }
  void settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) override { report_(settings ? "model" : "none"); }
  void loginSucceded() override { report_("succeeded"); }
  // Keeps two failures apart: with a connection the status is named, so a 200 whose body can't be
  // read becomes "failed 200", while a dropped or timed-out request has no connection and becomes
  // "failed without answer".
  void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) override {
    report_(connection ? "failed " + std::to_string(connection->statusCode()) : "failed without answer");
  }

 private:
  Report report_;
};

// One handler under test, with the route its request will hit. `start` returns whether the request
// was started. It may put into `keep` whatever has to outlive the call; the test holds that until
// the round is over.
struct Subject {
  std::string name;
  std::string method;
  std::string path;
  /// Makes a fresh handler and starts its request; the handler reports through `report`.
  std::function<bool(const Report&, std::shared_ptr<void>& keep)> start;
};

// The closures hold the session by value as a shared pointer, so they stay valid after this
// function returns. Handlers are made inside `start`, which gives each round a fresh one without
// state from the fault before.
std::vector<Subject> subjects(const std::string& server, const std::shared_ptr<OlderClientSession>& session) {
  return {
      {"current user", "GET", "/vizaz/system/security/currentAuthorization",
       [session](const Report& report, std::shared_ptr<void>& keep) {
         auto handler = std::make_shared<GetUsernameHandler>(session);
         auto answers = std::make_shared<Answers>(report);
         // A `shared_ptr<void>` remembers how to delete what it was made from, so one slot can own
         // the handler and its delegate together, whatever their types.
         keep = std::make_shared<std::pair<decltype(handler), decltype(answers)>>(handler, answers);
         return handler->loadUsername(answers);
       }},
      {"settings", "GET", "/brenvold/api/v1/settings",
       [session](const Report& report, std::shared_ptr<void>& keep) {
         auto handler = std::make_shared<LoadSettingsHandler>(session);
         auto answers = std::make_shared<Answers>(report);
         keep = std::make_shared<std::pair<decltype(handler), decltype(answers)>>(handler, answers);
         return handler->loadSettings(answers);
       }},
      {"enrolment lookup", "GET", "/brenvold/api/v1/devices/unbounded",
       [session](const Report& report, std::shared_ptr<void>& keep) {
         auto handler = std::make_shared<LoadUnboundedDeviceHandler>(session);
         keep = handler;
         // Joins both values, so a lookup that found nothing reads "none,none".
         return handler->loadUnboundedDevice(
             [report](auto uuid, auto password) { report(uuid.value_or("none") + "," + password.value_or("none")); });
       }},
      {"device update", "PUT", "/brenvold/api/v1/devices/D1",
       [session](const Report& report, std::shared_ptr<void>&) {
         // `keep` stays unused here and in the refresh below: the test holds no reference to these
         // handlers, and their report still has to arrive.
         return URLConnectionHandler::handler<UpdateDeviceHandler>(session)->updateDeviceWithUuid(
             "D1", nlohmann::json{{"pushEnabled", false}}, [report](bool ok) { report(ok ? "YES" : "NO"); });
       }},
      {"device refresh", "PUT", "/brenvold/api/v1/devices/D1/refresh",
       [session](const Report& report, std::shared_ptr<void>&) {
         return URLConnectionHandler::handler<DeviceRefreshHandler>(session)->deviceRefreshWithUuid(
             "D1", [report](bool ok) { report(ok ? "YES" : "NO"); });
       }},
      {"login", "POST", "/vizaz/security/rest/auth/login",
       [server, session](const Report& report, std::shared_ptr<void>& keep) {
         auto answers = std::make_shared<Answers>(report);
         auto handler = std::make_shared<DefaultBrenvoldLoginHandler>(session, answers);
         keep = std::make_shared<std::pair<decltype(handler), decltype(answers)>>(handler, answers);
         // Unlike the other requests, the login is given the server's address as an argument,
         // which is why this closure captures `server` too.
         return handler->loginWithUser("u", "p", server, std::nullopt, std::nullopt);
       }},
  };
}

TEST_F(OlderClientTest, EveryHandlerReportsEachFailureExactlyOnce) {
  // Far below the 30 seconds by which the "timeout" answer is delayed, so that request ends by its
  // timeout and not by the answer.
  session->timeout = 0.3;
  std::map<std::string, FakeResponse> faults = {
      {"4xx", FakeResponse::json(R"({"results":[]})", 401)},
      {"5xx", FakeResponse::json(R"({"results":[]})", 500)},
      {"malformed", FakeResponse::json(R"({"results":[{"device":)")},
      {"dropped", FakeResponse{200, {}, R"({"results":[]})", "application/json", platform::Seconds(0), true, 3}},
      {"timeout", FakeResponse{200, {}, "{}", "application/json", platform::Seconds(30)}},
  };
  // What each handler hands on: loaders none, device requests NO (their body is not read, so a
  // malformed 200 passes), the login its failure.
  std::map<std::string, std::map<std::string, std::string>> expected = {
      {"current user",
       {{"4xx", "none"}, {"5xx", "none"}, {"malformed", "none"}, {"dropped", "none"}, {"timeout", "none"}}},
      {"settings", {{"4xx", "none"}, {"5xx", "none"}, {"malformed", "none"}, {"dropped", "none"}, {"timeout", "none"}}},
      {"enrolment lookup",
       {{"4xx", "none,none"},
        {"5xx", "none,none"},
        {"malformed", "none,none"},
        {"dropped", "none,none"},
        {"timeout", "none,none"}}},
      {"device update", {{"4xx", "NO"}, {"5xx", "NO"}, {"malformed", "YES"}, {"dropped", "NO"}, {"timeout", "NO"}}},
      {"device refresh", {{"4xx", "NO"}, {"5xx", "NO"}, {"malformed", "YES"}, {"dropped", "NO"}, {"timeout", "NO"}}},
      {"login",
       {{"4xx", "failed 401"},
        {"5xx", "failed 500"},
        {"malformed", "failed 200"},
        {"dropped", "failed without answer"},
        {"timeout", "failed without answer"}}},
  };
  // Runs 6 subjects against 5 faults, 30 rounds in all, on one session.
  for (const auto& subject : subjects(server.baseUrl(), session)) {
    for (const auto& [fault, answer] : faults) {
      SCOPED_TRACE(subject.name + " / " + fault);
      // The path stays the same within a subject, so its route is set anew for each fault before
      // the request starts.
      server.route(subject.method, subject.path, answer);
      // Declared before `keep`, so the handler and its delegate are released first, while the
      // vector their callback writes to still exists.
      std::vector<std::string> reports;
      std::shared_ptr<void> keep;
      ASSERT_TRUE(subject.start([&reports](std::string r) { reports.push_back(std::move(r)); }, keep));
      pumpUntil([&] { return !reports.empty(); });
      // `pumpUntil` stops at the first report. Running the loop until it is idle gives a second
      // one the chance to arrive; without this step a handler that reports twice would pass.
      platform::RunLoop::main().runUntilIdle();
      // Comparing the whole vector checks the text and the count at once. A subject or fault
      // missing from the table yields an empty text, which matches no report, so the gap shows as
      // a failure.
      EXPECT_EQ(reports, std::vector<std::string>{expected[subject.name][fault]});
    }
  }
  // The faults hold a 401 and a 500 but no 404, so none of the 30 rounds may have reset the
  // device.
  EXPECT_EQ(session->resets, 0) << "only a 404 forgets the device";
}

}  // namespace
}  // namespace brenvold::testing
