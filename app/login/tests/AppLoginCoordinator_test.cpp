// SPDX-License-Identifier: Apache-2.0
// The login steps' session over the process's own objects: the custom login settings as a kit request.
#include <gtest/gtest.h>

#include "app/login/AppLoginCoordinator.h"
#include "app/session/AppBrenvoldApiDependencies.h"
#include "app/session/AppSettings.h"
#include "app/session/DataManager.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NullFileShares.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeHttpServer;
using platform::testing::FakeResponse;

// Exercises the login coordinator against process-wide objects and two fake HTTP servers. SetUp()
// swaps in a manual clock, an in-memory keychain, test settings and the kit's dependencies, and
// TearDown() takes the last three out again so that later tests do not inherit them. settingsOf()
// sends a request and runs the main loop until its answer arrives. The tests cover which headers
// and query go out, how failures are reported, and what the coordinator answers after its
// DataManager has gone.
class AppLoginCoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::resetMainForTesting(clock);
    // Returns the keychain that was shared until now, which TearDown() puts back.
    previousKeychain_ = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    modern = std::make_shared<ModernDataManager>(settings, UserLifetime::make()->token());
    brenvoldkit::setupBrenvoldApi(std::make_shared<AppBrenvoldApiDependencies>(
        [newer = modern] {
          return AppBrenvoldApiDependencies::User{nullptr, newer};
        },
        settings));
    // Both servers give the same answer, so a difference between the requests they record comes
    // from the client's side.
    for (auto* server : {&own, &other}) {
      server->route(
          "GET", "/brenvold/api/v1/settings/customLoginSettings",
          FakeResponse::json(R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[)"
                             R"({"providerName":"Demo IdP","providerValue":"demo","providerType":"OIDC"}]})"));
    }
  }
  void TearDown() override {
    // Cancelled first, before the kit's dependencies and the settings it works with are taken
    // away.
    if (auto session = modern->session()) session->invalidateAndCancel();
    brenvoldkit::setupBrenvoldApi(nullptr);
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain_);
  }

  /// Asks for the settings of `server` and waits for the answer on the main loop.
  std::optional<brenvoldkit::CustomLoginSettings> settingsOf(const FakeHttpServer& server,
                                                             const std::optional<std::string>& user) {
    // Kept apart from `answer`, because an empty answer is a valid result: the flag tells
    // "answered with none" from "not answered yet".
    bool answered = false;
    std::optional<brenvoldkit::CustomLoginSettings> answer;
    coordinator.getCustomLoginSettings(server.baseUrl(), user, [&](auto settings) {
      EXPECT_TRUE(platform::RunLoop::isMainThread());
      answered = true;
      answer = std::move(settings);
    });
    // Stops as soon as the flag is set and fails the test after ten seconds, so a lost callback
    // cannot hang it.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return answered; }, platform::Seconds(10)));
    return answer;
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<ModernDataManager> modern;
  // A plain server until a test names its address as the managed server URL; `other` is never
  // named so.
  FakeHttpServer own;
  FakeHttpServer other;
  // The custom login settings are a kit request: they ask neither the session nor the settings store.
  AppLoginCoordinator coordinator{nullptr, nullptr};

 private:
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

// Sends the same kind of request to the device's own server and to another one, so that the device
// headers are the telling difference.
TEST_F(AppLoginCoordinatorTest, CustomLoginSettingsGoOutAsAKitRequestWithDeviceHeadersOnlyToTheDevicesServer) {
  // Makes `own` the device's server; the key and UUID set next are what its request must carry.
  settings->setManagedServerUrl(own.baseUrl());
  settings->setManagedDeviceKey("device-key-1");
  settings->setManagedDeviceUuid("12000000-0000-4000-8000-000000000001");

  // The space in the user name is deliberate: it has to arrive percent-encoded, as
  // "emma%20employee".
  const auto answer = settingsOf(own, "emma employee");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->loginProviders.size(), 1u);
  // An ASSERT, because requests()[0] below needs at least one recorded request.
  ASSERT_EQ(own.requestCount(), 1u);
  const auto request = own.requests()[0];
  EXPECT_EQ(request.path, "/brenvold/api/v1/settings/customLoginSettings");
  EXPECT_EQ(request.query, "userId=emma%20employee");
  EXPECT_EQ(request.header("Accept"), "application/json; charset=utf-8");
  EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(request.header("Brenvold-Device-Key"), "device-key-1");
  EXPECT_EQ(request.header("Brenvold-Device-Uuid"), "12000000-0000-4000-8000-000000000001");

  // A typed server that is not the device's own gets the same request without the device headers.
  ASSERT_TRUE(settingsOf(other, std::nullopt));
  ASSERT_EQ(other.requestCount(), 1u);
  const auto typed = other.requests()[0];
  // Without a user the query is empty altogether, not a "userId=" with no value.
  EXPECT_EQ(typed.query, "");
  EXPECT_EQ(typed.header("Accept"), "application/json; charset=utf-8");
  // nullopt means that the header is absent, which an empty header value would not satisfy.
  EXPECT_EQ(typed.header("Brenvold-Device-Key"), std::nullopt);
  EXPECT_EQ(typed.header("Brenvold-Device-Uuid"), std::nullopt);
}

TEST_F(AppLoginCoordinatorTest, CustomLoginSettingsAreNoneOnAFailingAnswerOrAnUnusableServer) {
  // The body is still well-formed settings JSON, so the 404 status alone has to turn the answer
  // into none.
  own.route("GET", "/brenvold/api/v1/settings/customLoginSettings",
            FakeResponse::json(R"({"customLogoAvailable":false,"ssoAvailable":false,"loginProviders":[]})", 404));
  EXPECT_FALSE(settingsOf(own, std::nullopt));

  bool answered = false;
  // The space in the host makes the address unusable. The call bypasses settingsOf(), which would
  // run the loop and hide whether the callback came during the call.
  coordinator.getCustomLoginSettings("https://no server", std::nullopt, [&](auto settings) {
    EXPECT_FALSE(settings);
    answered = true;
  });
  EXPECT_FALSE(answered) << "always on the main queue, after the call";
  // Runs what the call queued, which is where the callback is expected.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(answered);
}

TEST_F(AppLoginCoordinatorTest, ThePortAnswersForItsCoordinatorWithoutKeepingIt) {
  auto manager = DataManager::make(settings);
  AppLoginCoordinator port(manager, settings);
  EXPECT_EQ(port.newerSession(), manager->modern());
  EXPECT_EQ(port.configuration(), manager->configuration());
  // Set to true here so that the false expected further down cannot be just the default value.
  manager->setUserHasLoggedOut(true);
  EXPECT_TRUE(port.userHasLoggedOut());

  // Once the coordinator has gone every answer is "no session": no login starts, nothing is
  // configured, and the newer session is nobody's.
  const std::weak_ptr<DataManager> gone = manager;
  manager.reset();
  // Shows that the port did not keep its coordinator alive; if it had, the checks below would be
  // asking a living one.
  ASSERT_TRUE(gone.expired());
  EXPECT_FALSE(port.loginWithUser("emma.employee", "demo-emma-2024", own.baseUrl(), {}, std::nullopt, std::nullopt));
  EXPECT_FALSE(port.loginManaged({}));
  EXPECT_EQ(port.configuration(), nullptr);
  EXPECT_EQ(port.brenvoldApi(), nullptr);
  // The flag was true before the coordinator went, so false shows that the port does not remember
  // old answers.
  EXPECT_FALSE(port.userHasLoggedOut());
  EXPECT_EQ(port.loginErrorMessage(), "");
  // Still an object and not null, unlike configuration() and brenvoldApi() above.
  ASSERT_NE(port.newerSession(), nullptr);
  EXPECT_FALSE(port.isShared());
  // The login attempt named this server, so zero requests shows that it was refused before
  // anything was sent.
  EXPECT_EQ(own.requestCount(), 0u);
}

}  // namespace
}  // namespace brenvold::testing
