// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppBrenvoldApiDependencies.h"

#include <gtest/gtest.h>

#include "app/session/ServerSettings.h"
#include "app/session/tests/SessionFixture.h"
#include "kit/devices/DeviceApi.h"
#include "platform/testing/CompletionWaiter.h"

namespace brenvold {
namespace {

using platform::testing::FakeHttpServer;
using platform::testing::FakeResponse;

// These tests read the kit's registered dependencies back and compare them with the fixture's
// coordinator, manager and settings. Registration is shared state: a test that needs another
// session, or none, registers a new set first, and the next call of `dependencies()` then answers
// from that one. The same path is followed for the timeout, the server URLs, the URL session and
// the device headers, last with real requests to loopback servers. The final test checks the
// edition and localhost rules, where only the authorization held by the manager matters.
class AppBrenvoldApiDependenciesTest : public testing::SessionFixture {
 protected:
  std::shared_ptr<brenvoldkit::BrenvoldApiDependencies> dependencies() { return brenvoldkit::registeredDependencies(); }
  /// No user's session: nobody is signed in.
  void withoutUser() {
    // The callback yields an empty `User`, neither session nor newer state, while the settings are
    // still passed, as they don't depend on a user.
    brenvoldkit::setupBrenvoldApi(
        std::make_shared<AppBrenvoldApiDependencies>([] { return AppBrenvoldApiDependencies::User{}; }, settings));
  }
  /// The user's session is `session`, its newer session state the fixture's.
  void withSession(const std::shared_ptr<DataManagerProtocol>& session) {
    // The manager and the dependencies are pointed at the same session; otherwise the two could
    // answer from different ones.
    manager->setCoordinator(session);
    brenvoldkit::setupBrenvoldApi(std::make_shared<AppBrenvoldApiDependencies>(
        [session, newer = manager] {
          // Both pointers are captured by value, so the session lives on in the registered
          // callback after the test's own pointer is gone.
          return AppBrenvoldApiDependencies::User{session, newer};
        },
        settings));
  }
};

TEST_F(AppBrenvoldApiDependenciesTest, TimeoutAndServerUrlsComeFromTheSession) {
  EXPECT_EQ(dependencies()->requestTimeout(), platform::Seconds(60));
  // Zero is passed on as zero and doesn't count as unset, which would give 60.
  coordinator->timeout = 0.0;
  EXPECT_EQ(dependencies()->requestTimeout(), platform::Seconds(0));
  coordinator->timeout = 12.5;
  EXPECT_EQ(dependencies()->requestTimeout(), platform::Seconds(12.5));

  EXPECT_EQ(dependencies()->primaryServerUrl(), server.baseUrl());
  EXPECT_EQ(dependencies()->fallbackServerUrl(), std::nullopt);  // neither enrolled nor managed
  // Without a session URL the primary stays empty even though a managed URL is set; that one is
  // reported only as the fallback.
  coordinator->url.reset();
  settings->setManagedServerUrl("https://enrol.example");
  EXPECT_EQ(dependencies()->primaryServerUrl(), std::nullopt);
  EXPECT_EQ(dependencies()->fallbackServerUrl(), "https://enrol.example");

  withoutUser();
  // The fixture's coordinator still says 12.5 here, so the 60 is the value for having no user.
  EXPECT_EQ(dependencies()->requestTimeout(), platform::Seconds(60));
  EXPECT_EQ(dependencies()->primaryServerUrl(), std::nullopt);
}

TEST_F(AppBrenvoldApiDependenciesTest, SessionIsMadeOnceAndReplacedAfterALogin) {
  // The session is made by the first `urlSession()` call, not before, and the manager then holds
  // it.
  EXPECT_EQ(manager->session(), nullptr);
  auto first = dependencies()->urlSession();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(manager->session(), first);
  EXPECT_EQ(dependencies()->urlSession(), first);
  manager->reinitUrlSession();
  // `first` still owns the old session, so the new one can't get the same address and compare
  // equal by chance.
  EXPECT_NE(dependencies()->urlSession(), first);
  EXPECT_EQ(dependencies()->urlSession(), manager->session());
}

TEST_F(AppBrenvoldApiDependenciesTest, OlderPathRequestsGetTheDeviceHeadersBoundToTheirServers) {
  // This coordinator sets nothing but the user agent, so the device headers found below must come
  // from the dependencies themselves.
  struct UserAgentCoordinator : testing::FakeCoordinator {
    void prepareUrlRequest(platform::URLRequest& request) const override { request.setValue("Agent", "User-Agent"); }
  };
  auto withAgent = std::make_shared<UserAgentCoordinator>();
  withAgent->url = "https://session.example";
  withSession(withAgent);
  enrol();

  platform::URLRequest request(*platform::URL::fromString("https://session.example/vizaz/x"));
  dependencies()->prepare(request);
  EXPECT_EQ(request.value("User-Agent"), "Agent");
  EXPECT_FALSE(request.value("Brenvold-Device-Key"));  // never a plain field
  std::vector<std::string> goesTo;
  // Device headers travel as fields bound to an origin, and each field decides by URL whether it
  // applies. The names are collected in order, so the comparison below also fixes key before uuid.
  for (const auto& field : request.originBoundHeaderFields()) {
    if (field.appliesTo(*platform::URL::fromString("https://session.example/a"))) goesTo.push_back(field.name);
    // A host that merely begins with the session's host name is another origin and must not match.
    EXPECT_FALSE(field.appliesTo(*platform::URL::fromString("https://session.example.attacker.net/a")));
  }
  EXPECT_EQ(goesTo, (std::vector<std::string>{"Brenvold-Device-Key", "Brenvold-Device-Uuid"}));
}

/// A kit facade on the application's session against loopback servers.
TEST_F(AppBrenvoldApiDependenciesTest, KitRequestsCarryTheDeviceHeadersOnlyToTheSessionsServers) {
  FakeHttpServer other;
  enrol();
  settings->setManagedServerUrl(server.baseUrl());
  const std::string record = R"({"results":[{"uuid":"dev-1","installedApps":[],"managedApps":[],"properties":{}}]})";
  server.route("GET", "/brenvold/api/v1/devices/dev-1", FakeResponse::json(record));
  other.route("GET", "/brenvold/api/v1/devices/dev-1", FakeResponse::json(record));

  // Runs one request to its end on the main run loop, for at most 10 seconds. True needs both an
  // answer in time and a successful result; a timeout leaves `outcome` empty and gives false.
  auto get = [&] {
    platform::testing::CompletionWaiter<bool> waiter(platform::Seconds(10), &platform::RunLoop::main());
    auto done = waiter.callback();
    brenvoldkit::DeviceApi::get("dev-1", [done](auto result) { done(static_cast<bool>(result)); });
    auto outcome = waiter.wait();
    return outcome && std::get<0>(*outcome);
  };
  ASSERT_TRUE(get());
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].header("Brenvold-Device-Key"), "device-key");
  EXPECT_EQ(server.requests()[0].header("Brenvold-Device-Uuid"), "dev-1");

  // The session's server changes without a new session: the headers stay with their origin.
  coordinator->url = other.baseUrl();
  // The request must succeed at the second server, so that the missing headers below come from the
  // origin binding and not from a request that never arrived.
  ASSERT_TRUE(get());
  ASSERT_EQ(other.requestCount(), 1u);
  EXPECT_FALSE(other.requests()[0].header("Brenvold-Device-Key"));
  EXPECT_FALSE(other.requests()[0].header("Brenvold-Device-Uuid"));
}

TEST_F(AppBrenvoldApiDependenciesTest, EditionAndLocalhostRules) {
  // The edition is compared as a whole word without regard to case: "Education" counts,
  // "Educational" doesn't, and a missing edition is no education.
  struct Row {
    std::optional<std::string> edition;
    bool expected;
  } rows[] = {{"education", true},    {"FREE", true},        {"Education", true},
              {"Educational", false}, {"Enterprise", false}, {std::nullopt, false}};
  const std::shared_ptr<brenvoldkit::UserInfoWrapper> none;
  EXPECT_FALSE(ServerSettings(none).isEducation());  // no authorization
  // Taken once before the loop, while the authorization is replaced in each round, so the settings
  // have to look at the current authorization whenever they are asked.
  const auto& serverSettings = manager->serverSettings();
  for (const auto& row : rows) {
    auto authorization = std::make_shared<brenvoldkit::UserInfoWrapper>();
    authorization->licenseInfos = brenvoldkit::LicenseInfos{row.edition};
    manager->setCurrentAuthorization(authorization);
    EXPECT_EQ(serverSettings.isEducation(), row.expected) << row.edition.value_or("<none>");
  }

  struct Host {
    const char* url;
    bool expected;
  } hosts[] = {{"http://localhost:8080/dav", true},
               {"http://127.0.0.1/", true},
               {"http://127.0.0.2/", false},
               {"file:///tmp/x", false}};
  for (const auto& host : hosts)
    EXPECT_EQ(isLocalhost(*platform::URL::fromString(host.url)), host.expected) << host.url;
}

}  // namespace
}  // namespace brenvold
