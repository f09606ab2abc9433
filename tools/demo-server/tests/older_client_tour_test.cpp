// SPDX-License-Identifier: Apache-2.0
// The older HTTP client's handlers against the demo server: every request they send, answered.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DemoServerFixture.h"
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/GetUsernameHandler.h"
#include "app/olderclient/LoadSettingsHandler.h"
#include "app/olderclient/LoadUnboundedDeviceHandler.h"
#include "app/olderclient/RegisterPushDeviceWithInstalledAppsHandler.h"
#include "app/olderclient/UpdateDeviceHandler.h"
#include "app/olderclient/tests/OlderClientTestSupport.h"

namespace demo::testing {
namespace {

using brenvold::testing::FakeOlderClientSession;

// Runs the older client's handlers one after another against the running demo server and checks
// both what they report and what the server then holds. A single recorder serves as delegate for
// login, user and settings: its callbacks append to lists, and the tests pump the main run loop
// until a list has grown. The fixture builds one fake session around the server's address and lets
// the login handler answer the session's check callback. The handlers share that session, so the
// login has to come before the loads and updates that follow it.
class Recorder : public brenvold::LoginHandlerDelegate,
                 public brenvold::GetUsernameDelegate,
                 public brenvold::LoadSettingsDelegate {
 public:
  void loginSucceded() override { logins.emplace_back("succeeded"); }
  // A null connection means that no answer came, which gets a text of its own; a refusal carries
  // its status, so a 401 is recorded as "failed 401".
  void loginFailedWithResponse(std::shared_ptr<brenvold::URLConnection> connection) override {
    logins.push_back(connection ? "failed " + std::to_string(connection->statusCode()) : "failed without answer");
    // Kept so that a test can still read the body after the callback; moved only now because the
    // line above reads the status from it.
    failed = std::move(connection);
  }
  // The error is dropped and a null user is stored as it comes, so a wait for an entry also ends
  // on a failed load and the test has to check the pointer.
  void userLoaded(std::shared_ptr<brenvold::UserModel> user, const platform::ErrorPtr& /*error*/) override {
    users.push_back(std::move(user));
  }
  void settingsLoaded(std::shared_ptr<brenvold::ServerSettingsModel> s) override { settings.push_back(std::move(s)); }

  std::vector<std::string> logins;
  std::shared_ptr<brenvold::URLConnection> failed;
  std::vector<std::shared_ptr<brenvold::UserModel>> users;
  std::vector<std::shared_ptr<brenvold::ServerSettingsModel>> settings;
};

class OlderClientTourTest : public DemoServerTest {
 protected:
  // The base class goes first, since the address of its server is read further down.
  void SetUp() override {
    DemoServerTest::SetUp();
    platform::RunLoop::resetMainForTesting(std::make_shared<platform::ManualClock>());
    // The shared store outlives a single test, so a cookie left by an earlier login would
    // otherwise go along with this one's requests.
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    session = std::make_shared<FakeOlderClientSession>();
    session->server = server_->baseUrl();
    login = std::make_shared<brenvold::DefaultBrenvoldLoginHandler>(session, recorder);
    // The lambda holds a raw pointer to the fixture and looks up the login handler at each call,
    // so the check may only run while the fixture lives.
    session->check = [this](const brenvold::URLConnection& c, bool logout) { return login->checkResponse(c, logout); };
  }
  void TearDown() override { platform::HTTPCookieStorage::shared().deleteAllCookies(); }
  // A gtest assertion in a helper leaves only the helper: after ten seconds without success the
  // failure is recorded and the calling test goes on.
  void pumpUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(10)));
  }
  void logIn(const std::string& user, const std::string& password) {
    // Counted before the request so that a second login waits for its own result: with one entry
    // present, the wait ends at two.
    auto before = recorder->logins.size();
    ASSERT_TRUE(login->loginWithUser(user, password, server_->baseUrl(), std::nullopt, std::nullopt));
    pumpUntil([&] { return recorder->logins.size() == before + 1; });
  }

  std::shared_ptr<FakeOlderClientSession> session;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<brenvold::DefaultBrenvoldLoginHandler> login;
};

TEST_F(OlderClientTourTest, LoginAndTheSessionLoadsOfAnEmployee) {
  logIn("emma.employee", "demo-emma-2024");
  ASSERT_EQ(recorder->logins.back(), "succeeded");
  EXPECT_TRUE(login->isLoggedIn());

  auto settingsLoader = std::make_shared<brenvold::LoadSettingsHandler>(session);
  ASSERT_TRUE(settingsLoader->loadSettings(recorder));
  pumpUntil([&] { return !recorder->settings.empty(); });
  // The list has also grown if null was delivered, hence the check before the first use.
  ASSERT_TRUE(recorder->settings[0]);
  EXPECT_EQ(recorder->settings[0]->title(), "Demo School Apps");
  EXPECT_EQ(recorder->settings[0]->email(), "it@demo-school.example");
  EXPECT_FALSE(recorder->settings[0]->faqs().empty());

  auto userLoader = std::make_shared<brenvold::GetUsernameHandler>(session);
  ASSERT_TRUE(userLoader->loadUsername(recorder));
  pumpUntil([&] { return !recorder->users.empty(); });
  ASSERT_TRUE(recorder->users[0]);
  EXPECT_TRUE(recorder->users[0]->isAppstoreUser());
  EXPECT_TRUE(recorder->users[0]->versionHasAppDeploying()) << "the demo server says 4.12";
  EXPECT_EQ(session->authorizations.size(), 1u);

  std::optional<std::string> uuid, key;
  // A separate flag, because an answer without a device leaves both values empty and would look
  // like no answer at all.
  bool looked = false;
  auto lookup = std::make_shared<brenvold::LoadUnboundedDeviceHandler>(session);
  ASSERT_TRUE(lookup->loadUnboundedDevice([&](auto u, auto k) {
    uuid = u;
    key = k;
    looked = true;
  }));
  pumpUntil([&] { return looked; });
  ASSERT_TRUE(uuid && key) << "the shipped data holds one unbound device";

  // Update and refresh are both under way before the loop is pumped and may finish in either
  // order; expecting true from both makes the order irrelevant.
  std::vector<bool> answers;
  ASSERT_TRUE(brenvold::URLConnectionHandler::handler<brenvold::UpdateDeviceHandler>(session)->updateDeviceWithUuid(
      uuid, nlohmann::json{{"pushEnabled", true}, {"boundApp", "Brenvold"}}, [&](bool ok) { answers.push_back(ok); }));
  ASSERT_TRUE(brenvold::URLConnectionHandler::handler<brenvold::DeviceRefreshHandler>(session)->deviceRefreshWithUuid(
      uuid, [&](bool ok) { answers.push_back(ok); }));
  pumpUntil([&] { return answers.size() == 2; });
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(session->resets, 0);
  // Looks into the server's own data, which shows that the property was stored and not merely
  // acknowledged.
  server_->inspect([&](DemoData& data) {
    EXPECT_EQ((*data.find("devices", *uuid, "/device/uuid"))["device"]["properties"]["boundApp"], "Brenvold");
  });

  ASSERT_TRUE(brenvold::URLConnectionHandler::handler<brenvold::UpdateDeviceHandler>(session)->updateDeviceWithUuid(
      "12000000-0000-4000-8000-00000000ffff", nlohmann::json::object(), [&](bool ok) { answers.push_back(ok); }));
  // The list still holds the two earlier answers, so the third entry is the one for the unknown
  // device.
  pumpUntil([&] { return answers.size() == 3; });
  EXPECT_FALSE(answers.back());
  EXPECT_EQ(session->resets, 1) << "a device the server does not know resets the application";

  session->pushToken = "0a0b0c";
  auto push = std::make_shared<brenvold::RegisterPushDeviceWithInstalledAppsHandler>(session);
  ASSERT_TRUE(push->sendInstalledApps(
      std::vector<brenvold::RegisterPushDeviceWithInstalledAppsHandler::AppVersion>{{"A1", "V1", "1.0", true}}, 1));
  // No callback is passed here, so the end of the work is the only signal; it does not tell
  // success from failure, which is why the server's data is searched next.
  pumpUntil([&] { return !push->isBusy(); });
  server_->inspect([&](DemoData& data) {
    bool registered = false;
    // The default value keeps an entry without a token from throwing; one match among the devices
    // is enough.
    for (const auto& device : data["pushDevices"]) registered = registered || device.value("token", "") == "0a0b0c";
    EXPECT_TRUE(registered);
  });
}

TEST_F(OlderClientTourTest, RefusedLogins) {
  logIn("emma.employee", "wrong");
  EXPECT_EQ(recorder->logins.back(), "failed 401");
  EXPECT_EQ(login->errorMessage(), "User auth failed");

  logIn("paul.pending", "demo-paul-2024");
  EXPECT_EQ(recorder->logins.back(), "failed 451");
  // This is the connection of the latest failure, the 451; its body is optional and must exist
  // before it is parsed.
  ASSERT_TRUE(recorder->failed && recorder->failed->responseString());
  EXPECT_FALSE(nlohmann::json::parse(*recorder->failed->responseString()).at("terms").empty())
      << "the terms to accept come with the answer";
}

}  // namespace
}  // namespace demo::testing
