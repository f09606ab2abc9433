// SPDX-License-Identifier: Apache-2.0
#include "app/session/ModernDataManager.h"

#include <gtest/gtest.h>

#include "app/config/HashType.h"
#include "app/session/tests/SessionFixture.h"
#include "app/support/UserDefaultsSetSaveObject.h"
#include "kit/catalog/ItunesSearchApi.h"
#include "kit/testing/FakeDependencies.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeUrlSession.h"
#include "platform/testing/HeapPeak.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace brenvold {
namespace {

using brenvoldkit::Device;
using brenvoldkit::PushDevice;
using platform::PropertyList;
using platform::UserDefaults;
using platform::testing::FakeHttpServer;
using platform::testing::FakeResponse;
using SharedStatus = Device::SharedDeviceStatus;
using testing::makeVersion;
namespace status = installation_status;

// Drives one session manager through enrolment, device and push records, catalogue joins, login,
// teacher courses and logout, and checks both its answers and the requests it sends. A test stores
// settings, fills the coordinator's fields, routes answers on a fake HTTP server and pumps the
// main run loop until an answer has taken effect. Device record, push record, installing list and
// stored settings outlive a single call, so table loops set what a row depends on before asking.
// Where a request index is checked, it counts from the start of the test or from the last
// clearing.
class ModernDataManagerTest : public testing::SessionFixture {
 protected:
  // The authorization holds a user uuid and nothing else. Setting it also writes the user into a
  // push record that already exists, so it may come before or after initPushDeviceWithApnToken.
  void signIn(const std::string& userUuid) {
    auto authorization = std::make_shared<brenvoldkit::UserInfoWrapper>();
    authorization->user = std::make_shared<brenvoldkit::User>();
    authorization->user->uuid = userUuid;
    manager->setCurrentAuthorization(authorization);
  }
  // An empty status gives a record whose status is absent, which is another case than passing a
  // null record to the manager.
  std::shared_ptr<Device> record(std::optional<SharedStatus> sharedStatus) {
    auto device = std::make_shared<Device>();
    device->sharedDeviceStatus = sharedStatus;
    return device;
  }
  /// The older envelope around one record.
  static FakeResponse legacy(const std::string& record, int status = 200) {
    // The text closes the results list and the envelope itself, so the argument has to be exactly
    // one complete JSON object.
    return FakeResponse::json(R"({"total":1,"status":"OK","message":"","results":[)" + record + "]}", status);
  }
  // The parse result is taken without a check, so this is only for requests that carry a JSON
  // body.
  static platform::Json bodyOf(const platform::testing::RecordedRequest& request) {
    return platform::parseJson(request.body).value();
  }
};

// The device key decides first: without a key, or with an empty one, all six answers are false
// even though the record describes a signed-in shared user. With a key, the record and its shared
// status select the rest.
TEST_F(ModernDataManagerTest, DerivedStateFollowsKeyRecordAndSharedStatus) {
  struct Row {
    const char* situation;
    std::optional<std::string> key;  // none: no key at all
    bool hasRecord;
    std::optional<SharedStatus> sharedStatus;
    // isEnrolled, isShared, needsSharedDeviceLogin, isLoggedInManaged, shouldPerformManagedLogin,
    // shouldLoadManagedDevice
    std::string flags;
  } rows[] = {
      {"not enrolled", std::nullopt, true, SharedStatus::sharedUserLoggedIn, "000000"},
      {"empty key", "", true, SharedStatus::sharedUserLoggedIn, "000000"},
      {"enrolled, no record", "k", false, std::nullopt, "100101"},
      {"status absent", "k", true, std::nullopt, "100110"},
      {"not shared", "k", true, SharedStatus::notShared, "100110"},
      {"shared, nobody signed in", "k", true, SharedStatus::sharedUserNotLoggedIn, "111000"},
      {"shared, signed in", "k", true, SharedStatus::sharedUserLoggedIn, "110110"},
      {"unknown status", "k", true, SharedStatus::unknown, "110110"},
  };
  for (const auto& row : rows) {
    // The whole managed dictionary is written or removed for each row, so that no row depends on
    // the one before it. The empty key is stored as a real value, because it has to count as not
    // enrolled just like a missing one.
    if (row.key) {
      defaults->setObject(PropertyList(UserDefaults::Dictionary{{"devicePassword", PropertyList(*row.key)}}),
                          "com.apple.configuration.managed");
    } else {
      defaults->removeObjectForKey("com.apple.configuration.managed");
    }
    manager->setDeviceRecord(row.hasRecord ? record(row.sharedStatus) : nullptr);
    std::string flags;
    // The order here has to match the digits in the table. For "111000" the device is enrolled,
    // shared and waiting for a login, and the last three answers are false. For "100101" there is
    // a key but no record: the device is enrolled, counts as logged in, and its record is still to
    // be loaded.
    for (bool flag :
         {manager->isEnrolled(), manager->isShared(), manager->needsSharedDeviceLogin(), manager->isLoggedInManaged(),
          manager->shouldPerformManagedLogin(), manager->shouldLoadManagedDevice()}) {
      flags += flag ? '1' : '0';
    }
    EXPECT_EQ(flags, row.flags) << row.situation;
  }
  // A manager may be built without a settings store; it then answers as not enrolled.
  EXPECT_FALSE(ModernDataManager(nullptr, lifetime->token()).isEnrolled()) << "no settings store";
}

// The device key and uuid are bound to server addresses instead of being plain session headers.
// The test first looks at the configuration before enrolment, then enrols, and finally asks each
// bound field which URLs it applies to.
TEST_F(ModernDataManagerTest, SessionConfigurationBindsTheDeviceHeadersToTheTwoServers) {
  auto plain = manager->makeSessionConfiguration();
  EXPECT_EQ(plain.httpAdditionalHeaders.value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(plain.httpAdditionalHeaders.value("Accept"), "application/json; charset=utf-8");
  EXPECT_TRUE(plain.originBoundHeaderFields.empty());
  // The fields come from a function and not from a fixed list, because the configuration is made
  // once while key and uuid may be stored later. Here it returns nothing, as no key is stored yet.
  ASSERT_TRUE(plain.originBoundHeaderSource);
  EXPECT_TRUE(plain.originBoundHeaderSource().empty()) << "not enrolled";
  auto session = manager->sessionCreatingIfNeeded();
  EXPECT_EQ(manager->sessionCreatingIfNeeded(), session);

  // A key stored after the session was made goes with the session's next request.
  enrol();
  settings->setManagedServerUrl("https://enrol.example/base");
  EXPECT_EQ(manager->session(), session);
  auto fields = manager->session()->configuration().originBoundHeaderSource();
  // Additional headers go with every request of a session, whatever its host, so the key must not
  // appear among them.
  EXPECT_FALSE(manager->session()->configuration().httpAdditionalHeaders.value("Brenvold-Device-Key"));
  // Two headers for each of two servers, the managed URL set above and the fixture's own server,
  // make 2 x 2 = 4 fields.
  ASSERT_EQ(fields.size(), 4u);

  // Joins the fields that apply to a URL, in the order the source gave them, each followed by a
  // space. An empty result means that no field would go to that URL, and the trailing space is why
  // the expected text ends in one.
  auto sent = [&](const std::string& url) {
    std::string names;
    auto target = platform::URL::fromString(url);
    for (const auto& field : fields) {
      if (field.appliesTo(*target)) names += field.name + "=" + field.value + " ";
    }
    return names;
  };
  const std::string both = "Brenvold-Device-Key=device-key Brenvold-Device-Uuid=dev-1 ";
  // Scheme, host, port and whole path segments have to match. With the base /base, both /base and
  // /base/api belong to it, while /basement/x only shares its first letters. In the URL with
  // "@evil" the host is evil and enrol.example is mere user information; user information before
  // the right host is refused as well. The fixture's server is bound without a path, so any path
  // there matches, but localhost is a different host name even on the same port.
  struct Row {
    std::string url;
    std::string expected;
  } rows[] = {
      {"https://enrol.example/base/api", both},
      {"https://enrol.example/base", both},
      {"https://enrol.example/basement/x", ""},
      {"https://enrol.example/other", ""},
      {"https://enrol.example.attacker.net/base/api", ""},
      {"https://enrol.example@evil/base/api", ""},
      {"https://user@enrol.example/base/api", ""},
      {"http://enrol.example/base/api", ""},
      {"https://enrol.example:8443/base/api", ""},
      {server.url("/any/path"), both},
      {"http://localhost:" + std::to_string(server.port()) + "/any", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(sent(row.url), row.expected) << row.url;
}

TEST_F(ModernDataManagerTest, ReplacedSessionIsInvalidated) {
  // The answer is held back for two seconds, which keeps the task running while the session is
  // replaced. If the old session were merely dropped, the task could still finish without an error
  // and the last check would fail.
  server.route("GET", "/slow", FakeResponse{200, {}, "{}", "application/json", platform::Seconds(2)});
  auto old = manager->sessionCreatingIfNeeded();
  platform::testing::CompletionWaiter<bool> waiter(platform::Seconds(10), &platform::RunLoop::main());
  auto done = waiter.callback();
  old->dataTask(*platform::URL::fromString(server.url("/slow")),
                [done](auto, auto, auto error) { done(error.has_value()); })
      ->resume();
  // The request has to be at the server before the session is replaced, otherwise the error would
  // not show that a running task is ended.
  ASSERT_TRUE(pumpUntilRequests(1));
  manager->reinitUrlSession();
  auto failed = waiter.wait();
  ASSERT_TRUE(failed);
  EXPECT_TRUE(std::get<0>(*failed));
}

/// Requests through the application's session and the older path, captured by loopback servers.
TEST_F(ModernDataManagerTest, DeviceHeadersReachOnlyTheirOriginInRealRequests) {
  // A second loopback server supplies an origin that differs from the first in its port.
  FakeHttpServer other;
  // Coordinator and managed settings name the same address here, and it includes a path, so the
  // sibling /tenant2 on the same server is outside the bound part.
  coordinator->url = server.url("/tenant");
  settings->setManagedServerUrl(server.url("/tenant"));
  enrol();
  server.route("GET", "/tenant/x", FakeResponse::json("{}"));
  server.route("GET", "/tenant2/x", FakeResponse::json("{}"));
  server.route("GET", "/tenant/redirect", FakeResponse::redirect(other.url("/tenant/x")));
  server.route("GET", "/tenant/lookup", FakeResponse::json(R"({"resultCount":0,"results":[]})"));
  other.route("GET", "/tenant/x", FakeResponse::json("{}"));
  auto session = manager->sessionCreatingIfNeeded();

  // Pumps the main run loop until the task has completed. The outcome is dropped on purpose, since
  // the rows are judged by what the servers recorded.
  auto fetch = [&](const std::string& url) {
    platform::testing::CompletionWaiter<bool> waiter(platform::Seconds(10), &platform::RunLoop::main());
    auto done = waiter.callback();
    session->dataTask(*platform::URL::fromString(url), [done](auto, auto, auto error) { done(!error); })->resume();
    waiter.wait();
  };
  // The receiver is the server at which the request finally arrives. In the user-info row the
  // first server's address stands before the "@", so the host is really localhost on the other
  // server's port. That server has to see the request, and without the device headers.
  struct Row {
    std::string what;
    std::string url;
    FakeHttpServer* receiver;
    std::string path;
    bool carriesHeaders;
  } rows[] = {
      {"same origin", server.url("/tenant/x"), &server, "/tenant/x", true},
      {"sibling path prefix", server.url("/tenant2/x"), &server, "/tenant2/x", false},
      {"other host", "http://localhost:" + std::to_string(server.port()) + "/tenant/x", &server, "/tenant/x", false},
      {"other port", other.url("/tenant/x"), &other, "/tenant/x", false},
      {"user-info trick",
       "http://127.0.0.1:" + std::to_string(server.port()) + "@localhost:" + std::to_string(other.port()) + "/tenant/x",
       &other, "/tenant/x", false},
      {"redirect to another origin", server.url("/tenant/redirect"), &other, "/tenant/x", false},
  };
  for (const auto& row : rows) {
    // Both servers forget earlier requests before each row, so the last recorded request belongs
    // to the row being checked.
    server.clearRequests();
    other.clearRequests();
    fetch(row.url);
    auto requests = row.receiver->requests();
    ASSERT_FALSE(requests.empty()) << row.what;
    // The redirect row fetches from one server and is judged at the other, which is why the row
    // names its receiver instead of deriving it from the URL.
    const auto& last = requests.back();
    EXPECT_EQ(last.path, row.path) << row.what;
    EXPECT_EQ(last.header("Brenvold-Device-Key").has_value(), row.carriesHeaders) << row.what;
    EXPECT_EQ(last.header("Brenvold-Device-Uuid").has_value(), row.carriesHeaders) << row.what;
  }
  // The first hop of the redirect carried them; the public store lookup on the same origin does not.
  ASSERT_EQ(server.requestCount(), 1u);
  // This reads what the final row of the loop left on the first server, so the redirect row has to
  // stay last in the table.
  EXPECT_EQ(server.requests()[0].header("Brenvold-Device-Key"), "device-key");
  server.clearRequests();
  // The lookup address lies below the bound /tenant path. A missing key therefore comes from the
  // lookup's own requests and not from the path rule tested above.
  brenvoldkit::ItunesSearchApi lookup(server.url("/tenant/lookup"));
  platform::testing::CompletionWaiter<std::vector<brenvoldkit::ItunesResult>> waiter;
  lookup.lookup({"com.example"}, waiter.callback());
  waiter.wait();
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_FALSE(server.requests()[0].header("Brenvold-Device-Key"));
}

// A load needs both a device key and a device uuid. Lacking either, it sends nothing and does not
// call the handler, so a caller cannot count on being called back. Once a request is sent, the
// handler is called on success and on failure.
TEST_F(ModernDataManagerTest, DeviceLoadKeepsTheRecordAndAFailedReloadDropsIt) {
  int calls = 0;
  std::shared_ptr<Device> received;
  auto handler = [&](std::shared_ptr<Device> device) {
    // The count tells a handler that was never called from one called with a null device; the
    // pointer alone would look the same in both cases.
    ++calls;
    received = std::move(device);
  };
  manager->loadDeviceWithDeviceLoadedHandler(handler);  // not enrolled
  settings->setManagedDeviceKey("key");
  manager->loadDeviceWithDeviceLoadedHandler(handler);  // no uuid
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(server.requestCount(), 0u);

  settings->setManagedDeviceUuid("dev-1");
  server.route("GET", std::string(kApi) + "/devices/dev-1",
               FakeResponse::json(R"({"results":[{"uuid":"dev-1","sharedDeviceStatus":"SHARED_USER_LOGGED_IN",
                                   "installedApps":[],"managedApps":[],"properties":{}}]})"));
  manager->loadDeviceWithDeviceLoadedHandler(handler);
  ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
  ASSERT_NE(received, nullptr);
  // The manager keeps the very object it hands to the handler, so a change made through one is
  // seen through the other.
  EXPECT_EQ(manager->managedDevice().device, received);
  EXPECT_TRUE(manager->isShared());

  // Routing the same path again changes the answer for the next load. The 404 has to remove the
  // record that is held, not leave it in place: isShared falls back to false and a load becomes
  // due again.
  server.route("GET", std::string(kApi) + "/devices/dev-1", FakeResponse::json("{}", 404));
  manager->loadDeviceWithDeviceLoadedHandler(handler);
  ASSERT_TRUE(pumpUntil([&] { return calls == 2; }));
  EXPECT_EQ(received, nullptr);
  EXPECT_FALSE(manager->isShared());
  EXPECT_TRUE(manager->shouldLoadManagedDevice());
}

TEST_F(ModernDataManagerTest, RefreshEmptiesTheInstallingListAndPostsOnlyAfterARecordArrived) {
  enrol();
  coordinator->versions.emplace();
  // One install is pending from the start, which shows that a failed refresh leaves the list alone
  // and a successful one clears it.
  manager->addInstallingApp(makeVersion("a", "v"));
  int posts = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      ModernDataManager::kInstalledAppsLoadedNotification, manager.get(), [&](const auto&) { ++posts; });

  // A failed reload drops the record held before and posts nothing.
  server.route("GET", std::string(kApi) + "/devices/dev-1", FakeResponse::json("{}", 500));
  // A record is put in place first so that the loop below has a change to wait for. With no record
  // held, its condition would be true before any answer had come.
  manager->setDeviceRecord(std::make_shared<Device>());
  manager->refreshInstalledApps();
  ASSERT_TRUE(pumpUntil([&] { return manager->managedDevice().device == nullptr; }));
  // Runs whatever is still queued, so that a notification sent by mistake would be counted before
  // the checks read the counter.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(posts, 0);
  // The failure drops the device record but not the pending install, which is still waiting for a
  // record that can settle it.
  EXPECT_EQ(manager->managedDevice().installingApps.size(), 1u);
  EXPECT_TRUE(coordinator->confirmations.empty());

  server.route(
      "GET", std::string(kApi) + "/devices/dev-1",
      FakeResponse::json(R"({"results":[{"uuid":"dev-1","installedApps":[],"managedApps":[],"properties":{}}]})"));
  manager->refreshInstalledApps();
  ASSERT_TRUE(pumpUntil([&] { return posts == 1; }));
  EXPECT_TRUE(manager->managedDevice().installingApps.empty());
  // The count covers both refreshes, so a validation after the failed one would make it two.
  EXPECT_EQ(coordinator->validateCalls, 1);
  // The coordinator ends the installs the record reports, before the actions are validated.
  EXPECT_EQ(coordinator->confirmations, std::vector<int>{0});
  // The observer refers to the local counter, so it has to be removed before that counter goes out
  // of scope.
  platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// An enrolled device is judged by its record and the installing list, any other device by its push
// subscriptions. Extended subscription comes before both: if it is off, or no user model can tell,
// the status is unknown and the source undetermined.
TEST_F(ModernDataManagerTest, InstallationStatusFromTheDeviceRecordOrThePushSubscriptions) {
  auto device = std::make_shared<Device>();
  brenvoldkit::InstalledApp installed;
  installed.identifier = "com.installed";
  installed.version = "2.0";
  device->installedApps.push_back(installed);
  brenvoldkit::ManagedApp updating;
  updating.identifier = "com.updating";
  updating.status = brenvoldkit::ManagedAppStatus::updating;
  device->managedApps.push_back(updating);
  brenvoldkit::ManagedApp managed;
  managed.identifier = "com.managed";
  managed.status = brenvoldkit::ManagedAppStatus::managed;
  device->managedApps.push_back(managed);

  // These three share one bundle identifier, and the record says 2.0 is installed. The native 2.0
  // is installed and the native 1.0 is not, whereas the public app counts as installed although
  // its catalogue version is 9.9.
  auto sameVersion = makeVersion("a1", "v1", "com.installed", "2.0", "NATIVE");
  auto otherVersion = makeVersion("a1", "v0", "com.installed", "1.0", "NATIVE");
  auto publicApp = makeVersion("a2", "v2", "com.installed", "9.9", "PUBLIC");
  auto beingUpdated = makeVersion("a3", "v3", "com.updating", "1.0", "NATIVE");
  // A managed app whose state is plain managed does not count as installed. Only the list of
  // installed apps can say that, and this identifier is not in it.
  auto managedOnly = makeVersion("a4", "v4", "com.managed", "1.0", "NATIVE");
  // The record knows nothing of this identifier. It is found by its version uuid v5 in the
  // installing list, which the loop fills with a separate object of the same uuid.
  auto queued = makeVersion("a5", "v5", "com.nothing", "1.0", "NATIVE");

  struct Row {
    const char* what;
    bool enrolled;
    // Three states are needed: true and false are answers of the user model, and empty stands for
    // having no user model.
    std::optional<bool> extended;
    std::shared_ptr<testing::TestVersion> version;
    InstallationStatus expectedStatus;
    InstallationDetectionSource expectedSource;
  } rows[] = {
      {"no extended subscription", true, false, sameVersion, status::unknown,
       InstallationDetectionSource::undetermined},
      {"no user model", true, std::nullopt, sameVersion, status::unknown, InstallationDetectionSource::undetermined},
      {"installed version", true, true, sameVersion, status::installed, InstallationDetectionSource::managedDevice},
      {"other version", true, true, otherVersion, status::notInstalled, InstallationDetectionSource::managedDevice},
      {"public app, any version", true, true, publicApp, status::installed, InstallationDetectionSource::managedDevice},
      {"managed app updating", true, true, beingUpdated, status::installing,
       InstallationDetectionSource::managedDevice},
      {"managed app done", true, true, managedOnly, status::notInstalled, InstallationDetectionSource::managedDevice},
      {"in the installing list", true, true, queued, status::installing, InstallationDetectionSource::managedDevice},
      {"subscribed to this version", false, true, sameVersion, status::installed,
       InstallationDetectionSource::pushSubscription},
      {"subscribed to another version", false, true, otherVersion, status::notInstalled,
       InstallationDetectionSource::pushSubscription},
      {"not subscribed", false, true, publicApp, status::notInstalled, InstallationDetectionSource::pushSubscription},
  };
  manager->initPushDeviceWithApnToken("tok");
  // Subscriptions map an app uuid to a single version uuid. With a1 on v1, the version v0 of the
  // same app is not installed, and a2 has no entry at all.
  manager->pushDeviceRecord()->subscribedApps()["a1"] = "v1";
  for (const auto& row : rows) {
    manager->setDeviceRecord(device);
    // The list is set again for every row, because asking about the updating app adds it there and
    // that entry would carry over into later rows.
    manager->setInstallingApps({makeVersion("a5", "v5")});
    if (row.enrolled) {
      settings->setManagedDeviceKey("key");
    } else {
      settings->setManagedDeviceKey(std::nullopt);
    }
    coordinator->extendedSubscription = row.extended;
    auto result = manager->detectInstallationStatusOfAppVersion(row.version);
    EXPECT_EQ(result.installationStatus, row.expectedStatus) << row.what;
    EXPECT_EQ(result.source, row.expectedSource) << row.what;
  }

  // An updating app is listed once, however often it is asked about, and stays installing until a
  // refresh brought a record.
  settings->setManagedDeviceKey("key");
  manager->setInstallingApps({});
  manager->detectInstallationStatusOfAppVersion(beingUpdated);
  manager->detectInstallationStatusOfAppVersion(beingUpdated);
  EXPECT_EQ(manager->managedDevice().installingApps.size(), 1u);
  // The state changes inside the record the manager already holds. Plain managed alone would give
  // notInstalled, as for com.managed above, so it is the entry left in the installing list that
  // keeps the answer at installing.
  device->managedApps[0].status = brenvoldkit::ManagedAppStatus::managed;
  EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(beingUpdated).installationStatus, status::installing);

  // Without a push device nothing is known on a device that is not enrolled.
  settings->setManagedDeviceKey(std::nullopt);
  manager->setPushDeviceRecord(nullptr);
  EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(sameVersion).installationStatus, status::unknown);
  EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(nullptr).source, InstallationDetectionSource::undetermined);

  // Numbers are checked when they are turned into a source: 2 is accepted, while 3 and -1 lie
  // outside the range and give no value.
  EXPECT_EQ(installationDetectionSource(2), InstallationDetectionSource::pushSubscription);
  EXPECT_EQ(installationDetectionSource(3), std::nullopt);
  EXPECT_EQ(installationDetectionSource(-1), std::nullopt);
}

TEST_F(ModernDataManagerTest, InstalledVersionAndNewerChecks) {
  auto device = std::make_shared<Device>();
  brenvoldkit::InstalledApp installed;
  installed.identifier = "com.app";
  // The number is chosen so that comparing text would give the wrong answer: as text "1.10" sorts
  // before "1.9", but as version numbers 10 is greater than 9.
  installed.version = "1.10";
  device->installedApps.push_back(installed);
  manager->setDeviceRecord(device);
  coordinator->extendedSubscription = true;
  settings->setManagedDeviceKey("key");

  auto native = makeVersion("a", "v9", "com.app", "1.9", "NATIVE");
  auto webclip = makeVersion("a", "v9", "com.app", "1.9", "WEBCLIP");
  auto result = manager->detectInstalledVersionForApp(native);
  EXPECT_EQ(result.installedVersion, "1.10");
  EXPECT_TRUE(result.isInstalled());
  EXPECT_EQ(result.source, InstallationDetectionSource::managedDevice);
  // For the web clip the version asked about is returned itself, 1.9, although the record lists
  // 1.10 under the same identifier.
  EXPECT_EQ(manager->detectInstalledVersionOf(*webclip), "1.9");
  EXPECT_TRUE(manager->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(*native));
  // Newer is meant strictly, so an installed 1.10 is not newer than a catalogue 1.10.
  EXPECT_FALSE(manager->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(
      *makeVersion("a", "v", "com.app", "1.10", "NATIVE")));

  // Without extended subscription the installed version is not reported either, even though the
  // device is still enrolled and its record is unchanged.
  coordinator->extendedSubscription = false;
  EXPECT_FALSE(manager->detectInstalledVersionForApp(native).isInstalled());

  // The subscribed version of the catalogue counts first.
  coordinator->extendedSubscription = true;
  settings->setManagedDeviceKey(std::nullopt);
  auto newer = makeVersion("a", "v20", "com.app", "2.0", "NATIVE");
  // A subscription holds only a version uuid. The catalogue list is needed to get from v20 to the
  // version number 2.0 that the comparisons below use.
  coordinator->versions = std::vector<std::shared_ptr<CatalogueVersion>>{native, newer};
  manager->initPushDeviceWithApnToken("tok");
  manager->pushDeviceRecord()->subscribedApps()["a"] = "v20";
  EXPECT_EQ(manager->detectInstalledVersionForApp(native).installedVersionUuid, "v20");
  // The subscribed version 2.0 is compared with 1.11 here and with an equal 2.0 in the check that
  // follows, which is again not newer.
  auto older = makeVersion("a", "v", "com.app", "1.11", "NATIVE");
  EXPECT_TRUE(manager->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(*older));
  EXPECT_FALSE(manager->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(*makeVersion("a", "v", "x", "2.0")));
}

// The device's apps are matched to catalogue versions by bundle identifier, and the data includes
// repeated and missing identifiers and missing version numbers, for which the outcome depends on
// the order or on how absent values compare.
TEST_F(ModernDataManagerTest, CatalogueVersionsJoinTheDevicesAppsByBundleIdentifier) {
  auto device = std::make_shared<Device>();
  // Every call appends to the same record, so the order of the calls below is the order in which
  // the apps are found.
  const auto installedApp = [&](std::optional<std::string> identifier, std::optional<std::string> version) {
    brenvoldkit::InstalledApp app;
    app.identifier = std::move(identifier);
    app.version = std::move(version);
    device->installedApps.push_back(app);
  };
  installedApp("com.twice", "1.0");
  installedApp("com.twice", "2.0");
  // An app without an identifier must not be matched by a catalogue version that has none either.
  // The row asking for 3.0 without a bundle identifier would otherwise find this entry.
  installedApp(std::nullopt, "3.0");
  installedApp("com.once", std::nullopt);
  // Two managed entries share one identifier, first managed and then installing. The first one
  // decides, so the row expects notInstalled although the second would give installing.
  for (const auto status : {brenvoldkit::ManagedAppStatus::managed, brenvoldkit::ManagedAppStatus::installing}) {
    brenvoldkit::ManagedApp app;
    app.identifier = "com.managed";
    app.status = status;
    device->managedApps.push_back(app);
  }
  manager->setDeviceRecord(device);
  manager->setInstallingApps({});
  coordinator->extendedSubscription = true;
  settings->setManagedDeviceKey("key");

  // The first app of a repeated identifier is the installed one; any of them has its version.
  const struct {
    const char* what;
    std::optional<std::string> bundleId, version;
    // This and the status may disagree for a repeated identifier. Version 2.0 of com.twice reports
    // 1.0, the first entry, as the installed version, yet its status is installed because the
    // second entry has 2.0. For com.once both versions are absent, and two absent versions count
    // as equal.
    std::optional<std::string> installedVersion;
    InstallationStatus status;
  } rows[] = {
      {"no match", "com.none", "1.0", std::nullopt, status::notInstalled},
      {"no bundle identifier", std::nullopt, "3.0", std::nullopt, status::notInstalled},
      {"one match, no version on either side", "com.once", std::nullopt, std::nullopt, status::installed},
      {"one match, another version", "com.once", "1.0", std::nullopt, status::notInstalled},
      {"repeated: the first one's version", "com.twice", "1.0", "1.0", status::installed},
      {"repeated: the second one's version", "com.twice", "2.0", "1.0", status::installed},
      {"repeated: neither version", "com.twice", "9.0", "1.0", status::notInstalled},
      {"repeated managed apps: the first one's state", "com.managed", "1.0", std::nullopt, status::notInstalled},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto version = makeVersion("a", "v", row.bundleId, row.version, "NATIVE");
    EXPECT_EQ(manager->detectInstalledVersionOf(*version), row.installedVersion);
    EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(version).installationStatus, row.status);
  }

  // The installing list by version uuid: none, one, repeated, and a version without uuid.
  manager->setInstallingApps({makeVersion("a", "i1"), makeVersion("a", "i2"), makeVersion("a", "i2"), nullptr});
  // The list set above also holds a null pointer. It is passed over and does not stand for a
  // version without a uuid, which is why the last row expects notInstalled.
  const struct {
    std::optional<std::string> uuid;
    InstallationStatus status;
  } installing[] = {{"i0", status::notInstalled},
                    {"i1", status::installing},
                    {"i2", status::installing},
                    {std::nullopt, status::notInstalled}};
  for (const auto& row : installing) {
    SCOPED_TRACE(row.uuid.value_or("(none)"));
    const auto version = makeVersion("a", row.uuid, "com.none", "1.0", "NATIVE");
    EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(version).installationStatus, row.status);
  }
  // A real entry without a uuid is another matter than the null pointer: it does match a version
  // that has no uuid, so the answer changes to installing.
  manager->addInstallingApp(makeVersion("a", std::nullopt));
  EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(makeVersion("a", std::nullopt, "com.none", "1.0", "NATIVE"))
                .installationStatus,
            status::installing);
  // Emptying the list has to take effect at once: i1 was found as installing before and is not any
  // more.
  manager->setInstallingApps({});
  EXPECT_EQ(manager->detectInstallationStatusOfAppVersion(makeVersion("a", "i1", "com.none", "1.0", "NATIVE"))
                .installationStatus,
            status::notInstalled);

  // Another record is joined anew.
  auto next = std::make_shared<Device>();
  // The new record holds only the second com.twice entry, so the reported version moves from 1.0
  // to 2.0. The old answer would mean that lookups prepared for the previous record were still in
  // use.
  next->installedApps.push_back(device->installedApps[1]);
  manager->setDeviceRecord(next);
  EXPECT_EQ(manager->detectInstalledVersionOf(*makeVersion("a", "v", "com.twice", "9.0", "NATIVE")), "2.0");
  manager->setDeviceRecord(nullptr);
  EXPECT_EQ(manager->detectInstalledVersionOf(*makeVersion("a", "v", "com.twice", "9.0", "NATIVE")), std::nullopt);
}

TEST_F(ModernDataManagerTest, AppDeploymentDescribesThisDevice) {
  enrol();
  const std::string path = std::string(kApi) + "/apps/a/versions/v/deployments";
  server.route("POST", path, FakeResponse::json(R"({"results":[{"versionUuid":"v","deploymentProviders":[]}]})", 201));
  bool called = false;
  // The version lacks its app uuid. The call then ends silently, without a request and without
  // calling the completion, so a caller must not wait for an answer in that case.
  manager->createAppDeployment(makeVersion(std::nullopt, "v"), [&](auto) { called = true; });
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(called);

  platform::testing::CompletionWaiter<std::shared_ptr<brenvoldkit::AppDeployment>> waiter(platform::Seconds(10),
                                                                                          &platform::RunLoop::main());
  manager->createAppDeployment(makeVersion("a", "v"), waiter.callback());
  auto answer = waiter.wait();
  ASSERT_TRUE(answer);
  EXPECT_NE(std::get<0>(*answer), nullptr);
  // The first request recorded is the complete deployment's, as the call without an app uuid sent
  // nothing.
  auto body = bodyOf(server.requests().at(0));
  auto device = platform::DeviceInfo::current();
  EXPECT_EQ(body["versionUuid"], "v");
  EXPECT_EQ(body["deviceUuid"], "dev-1");
  EXPECT_EQ(body["deviceModel"], device.model);
  EXPECT_EQ(body["deviceDetailedModel"], ModernDataManager::deviceModelIdentifier());
  EXPECT_EQ(body["platform"], "IOS");
}

TEST_F(ModernDataManagerTest, RegistrationCreatesAndRemembersTheUuidPerServerAndUser) {
  const std::string path = std::string(kApi) + "/push/devices";
  // Each registration gets a new number, so p-1 and p-2 show which answer ended up in which user's
  // entry.
  int created = 0;
  server.route("POST", path, [&](const auto&) {
    return legacy(R"({"uuid":"p-)" + std::to_string(++created) + R"(","badge":4})", 201);
  });
  coordinator->extendedSubscription = false;
  manager->initPushDeviceWithApnToken("tok");
  signIn("u-1");
  manager->retrieveOrRegisterPushDevice();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(server.requestCount(), 0u);  // only with extended subscription

  coordinator->extendedSubscription = true;
  manager->retrieveOrRegisterPushDevice();
  // The record has no uuid until the server's answer is merged, so waiting for p-1 waits for the
  // whole round trip. The badge of 4 arrives with the same answer.
  ASSERT_TRUE(pumpUntil([&] { return manager->pushDeviceRecord()->uuid == "p-1"; }));
  EXPECT_EQ(manager->pushDeviceRecord()->badge, 4);
  auto body = bodyOf(server.requests().at(0));
  EXPECT_EQ(body["token"], "tok");
  EXPECT_EQ(body["user"], "u-1");
  EXPECT_EQ(body["providerType"], "APNS");

  // Another user on the same server gets an entry of their own.
  manager->initPushDeviceWithApnToken("tok");
  // The record was made anew just before and has no uuid. The stored p-1 belongs to u-1, so u-2
  // finds no entry and is registered with a second request.
  signIn("u-2");
  manager->retrieveOrRegisterPushDevice();
  ASSERT_TRUE(pumpUntil([&] { return manager->pushDeviceRecord()->uuid == "p-2"; }));
  // The outer key is the server's base address and the inner one the user's uuid. The second
  // registration has to add to the inner map and leave u-1 in place, and the stored uuid is then
  // looked up for the user who is signed in.
  AppSettings::PushDeviceUuids expected{{server.baseUrl(), {{"u-1", "p-1"}, {"u-2", "p-2"}}}};
  EXPECT_EQ(settings->pushDeviceUuids(), expected);
  EXPECT_EQ(manager->storedPushDeviceUuid(), "p-2");
}

// With a uuid already stored for this server and user, registration fetches that record, brings it
// up to date and sends it back, instead of creating another.
TEST_F(ModernDataManagerTest, RegistrationFetchesAndUpdatesTheStoredRecord) {
  coordinator->extendedSubscription = true;
  // This application in the catalogue, so it subscribes itself.
  const auto& bundle = platform::Bundle::main();
  auto own = makeVersion("own-app", "own-v", bundle.bundleIdentifier());
  // Identifier and build version both have to be those of the running application before it
  // subscribes itself to an entry.
  own->bundleVersion_ = bundle.buildVersion();
  coordinator->versions = std::vector<std::shared_ptr<CatalogueVersion>>{own};

  signIn("u-1");
  // This stored entry is what leads to the GET below. An empty store would lead to a POST, as in
  // the previous test.
  settings->setPushDeviceUuids({{server.baseUrl(), {{"u-1", "p-1"}}}});
  const std::string path = std::string(kApi) + "/push/devices/p-1";
  server.route("GET", path, legacy(R"({"uuid":"p-1","token":"old","deviceIdentifier":"srv-dev",
                         "user":"u-1","badge":3,"model":"old model","attributes":{"app":"ver"}})"));
  server.route("PUT", path, legacy(R"({"uuid":"p-1","badge":5,"attributes":{"app":"ver","x":"y"}})"));
  manager->initPushDeviceWithApnToken("new-token");
  manager->retrieveOrRegisterPushDevice();
  // Only the answer to the PUT carries badge 5, while the fetched record has 3, so the wait ends
  // after the second exchange and not after the first.
  ASSERT_TRUE(pumpUntil([&] { return manager->pushDeviceRecord()->badge == 5; }));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "PUT");
  auto body = bodyOf(requests[1]);
  // The body mixes both sides. Token and model are this device's present values and replace "old"
  // and "old model", whereas the device identifier and badge 3 are kept from the fetched record,
  // as this test stores no device uuid.
  EXPECT_EQ(body["token"], "new-token");
  EXPECT_EQ(body["model"], platform::DeviceInfo::current().model);
  EXPECT_EQ(body["deviceIdentifier"], "srv-dev");
  EXPECT_EQ(body["badge"], 3);
  // The application's own subscription is added to the fetched attributes, and the existing entry
  // stays.
  EXPECT_EQ(body["attributes"], (platform::Json{{"app", "ver"}, {"own-app", "own-v"}}));
  EXPECT_EQ(manager->pushDeviceRecord()->uuid, "p-1");
  // The server's answer has the last word on attributes: own-app was sent but is not in the
  // answer, so it is gone from the local record too, and x is new.
  EXPECT_EQ(manager->pushDeviceRecord()->attributes, (PushDevice::Attributes{{"app", "ver"}, {"x", "y"}}));
  EXPECT_GE(coordinator->validateCalls, 1);

  // A failed fetch registers a new record instead.
  server.route("GET", path, FakeResponse::json("{}", 404));
  // The 404 on the stored uuid leads to a POST, and the p-9 it returns replaces p-1 in the
  // settings. Without that replacement the next start would ask for the missing record again.
  server.route("POST", std::string(kApi) + "/push/devices", legacy(R"({"uuid":"p-9"})", 201));
  server.clearRequests();
  manager->initPushDeviceWithApnToken("tok");
  manager->retrieveOrRegisterPushDevice();
  ASSERT_TRUE(pumpUntil([&] { return manager->pushDeviceRecord()->uuid == "p-9"; }));
  EXPECT_EQ(settings->pushDeviceUuids().at(server.baseUrl()).at("u-1"), "p-9");
}

TEST_F(ModernDataManagerTest, MergeTakesOnlyTheOwnRecordAndAdoptsAUuidWhileNoneIsHeld) {
  auto answer = [](std::optional<std::string> uuid) {
    auto device = std::make_shared<PushDevice>();
    device->uuid = std::move(uuid);
    // The badge of 7 marks an answer that was taken over; a fresh or reset local record does not
    // have it.
    device->badge = 7;
    device->attributes = {{"app", "v"}};
    return device;
  };
  manager->mergeServerPushDevice(answer("p-1"));  // no local record: nothing
  manager->initPushDeviceWithApnToken("tok");
  // An empty uuid counts as holding none, so the first answer may supply it.
  manager->pushDeviceRecord()->uuid = "";
  manager->mergeServerPushDevice(answer("p-1"));
  EXPECT_EQ(manager->pushDeviceRecord()->uuid, "p-1");
  EXPECT_EQ(manager->pushDeviceRecord()->badge, 7);

  // Resetting the badge makes a wrong merge visible, because either of the next two answers would
  // bring the 7 back.
  manager->pushDeviceRecord()->badge = 0;
  // Once p-1 is held, an answer for another uuid and one without any uuid are both ignored. This
  // entry point and the merge called directly follow the same rule.
  manager->pushDeviceUpdated(answer("p-other"));
  manager->mergeServerPushDevice(answer(std::nullopt));
  EXPECT_EQ(manager->pushDeviceRecord()->uuid, "p-1");
  EXPECT_EQ(manager->pushDeviceRecord()->badge, 0);
}

// A server's record may carry many attributes: the merge takes them over rather than holding a
// copy beside the record's own.
TEST_F(ModernDataManagerTest, MergeTakesTheServersAttributesOverWithoutACopy) {
  auto device = std::make_shared<PushDevice>();
  device->uuid = "p-1";
  // The values alone come to 20000 x 40 = 800,000 characters, far above the limit of 65,536 bytes
  // checked at the end, so a copy cannot go unnoticed.
  for (int i = 0; i < 20000; ++i) device->attributes.emplace("attribute-" + std::to_string(i), std::string(40, 'v'));
  // The copy for comparison is made before the heap is measured, since it would otherwise count as
  // memory used by the merge. It is also needed because the merge may empty the source.
  const auto expected = device->attributes;
  manager->initPushDeviceWithApnToken("tok");
  // Without the matching uuid this would test adoption of a new record; with it the merge treats
  // the answer as its own record.
  manager->pushDeviceRecord()->uuid = "p-1";
  std::optional<std::size_t> taken;
  {
    // The measuring object lives only around the merge, so neither the setup nor the comparison
    // afterwards enters the figure.
    platform::testing::HeapPeak heap;
    manager->mergeServerPushDevice(device);
    taken = heap.taken();
  }
  EXPECT_EQ(manager->pushDeviceRecord()->attributes, expected);
  // The contents are compared before this point, so a build that cannot measure the heap still
  // checks that the attributes arrived.
  if (!taken) GTEST_SKIP() << "this build cannot count the heap";
  EXPECT_LT(*taken, std::size_t{64} << 10) << "the attributes were copied";
}

TEST_F(ModernDataManagerTest, SubscriptionsAndThisApplicationsOwnEntry) {
  coordinator->extendedSubscription = true;
  const auto& bundle = platform::Bundle::main();
  auto older = makeVersion("own-app", "own-1", bundle.bundleIdentifier());
  // The identifier is this application's but the build is "0", which makes it an entry of the same
  // app that is not the running version.
  older->bundleVersion_ = "0";
  coordinator->versions = std::vector<std::shared_ptr<CatalogueVersion>>{makeVersion("x", "x1", "com.other"), older};
  manager->initPushDeviceWithApnToken("tok");

  // Only an older version of this application is listed: it is recognised but not subscribed.
  EXPECT_EQ(manager->ownCatalogueEntry().first, "own-app");
  // The app uuid and the version are found separately: the identifier is enough for the first,
  // while the second stays null until the running build is listed.
  EXPECT_EQ(manager->ownCatalogueEntry().second, nullptr);
  EXPECT_TRUE(manager->isVersionOfThisApp(older.get()));
  EXPECT_FALSE(manager->isVersionOfThisApp(nullptr));
  manager->subscribeToThisApp();
  EXPECT_TRUE(manager->pushDeviceRecord()->attributes.empty());

  auto current = makeVersion("own-app", "own-2", bundle.bundleIdentifier());
  current->bundleVersion_ = bundle.buildVersion();
  // The list is changed in the coordinator, and the next call has to see it, so the entry cannot
  // be one remembered from the earlier question.
  coordinator->versions->push_back(current);
  manager->subscribeToThisApp();  // local record without uuid: recorded, not sent
  EXPECT_EQ(manager->pushDeviceRecord()->attributes.at("own-app"), "own-2");
  // The change is counted on the version itself. It happens when the subscription is recorded, and
  // the repeated call must not cause it again.
  EXPECT_EQ(current->actionTypeChanges, 1);
  manager->subscribeToThisApp();  // already subscribed
  EXPECT_EQ(current->actionTypeChanges, 1);

  // A second version of an app replaces the first one's subscription.
  manager->hasInstalledWithAppVersion(*makeVersion("b", "b1"));
  manager->hasInstalledWithAppVersion(*makeVersion("b", "b2"));
  EXPECT_EQ(manager->subscribedToVersionOfAppWithUuid("b"), "b2");
  EXPECT_TRUE(manager->isSubscribedToAppWithUuid("b"));
  EXPECT_FALSE(manager->isSubscribedToAppWithUuid("c"));
  // None of the subscriptions above was sent, because the local record still has no uuid by which
  // the server could know it.
  EXPECT_EQ(server.requestCount(), 0u);

  // Switching the feature off hides the recorded subscription instead of denying it: the status
  // becomes unknown, not notInstalled, and no version is given.
  coordinator->extendedSubscription = false;
  EXPECT_EQ(manager->isSubscribedToAppVersion(*makeVersion("b", "b2")), status::unknown);
  EXPECT_EQ(manager->subscribedToVersionOfAppWithUuid("b"), std::nullopt);
}

TEST_F(ModernDataManagerTest, PushDeviceDescribesTokenDeviceAndLanguage) {
  enrol();
  manager->didSetApnToken("early");  // no record yet: dropped
  EXPECT_EQ(manager->pushDeviceRecord(), nullptr);
  manager->initPushDeviceWithApnToken("tok");
  manager->didSetApnToken("later");
  // The early token is lost because there was no record to hold it, but the later one replaces the
  // token given when the record was made.
  const auto& device = *manager->pushDeviceRecord();
  EXPECT_EQ(device.token, "later");
  EXPECT_EQ(device.vendor, "Apple");
  EXPECT_EQ(device.deviceIdentifier, std::nullopt) << "named when it is sent";
  // A record made before anyone signed in has an empty user, whereas taking the authorization away
  // later leaves the user absent. The last check of this test relies on that difference.
  EXPECT_EQ(device.user, "");
  EXPECT_EQ(device.appVersion, platform::Bundle::main().buildVersion());
  EXPECT_EQ(device.language, "en");  // a language without region
  EXPECT_EQ(device.country, std::nullopt);

  signIn("u-7");
  EXPECT_EQ(manager->pushDeviceRecord()->user, "u-7");
  manager->setCurrentAuthorization(nullptr);
  EXPECT_EQ(manager->pushDeviceRecord()->user, std::nullopt);
}

TEST_F(ModernDataManagerTest, TheRecordNamesTheDeviceStoredWhenItIsSent) {
  coordinator->extendedSubscription = true;
  const std::string path = std::string(kApi) + "/push/devices";
  server.route("POST", path, legacy(R"({"uuid":"p-1"})", 201));
  server.route("PUT", path + "/p-1", legacy(R"({"uuid":"p-1"})"));
  // The argument is the total number of requests so far, so the newest one is at count - 1. It
  // waits for exactly that total and then returns the identifier from its body.
  const auto sentIdentifier = [&](std::size_t count) {
    EXPECT_TRUE(pumpUntil([&] { return server.requestCount() == count; }));
    return bodyOf(server.requests().at(count - 1))["deviceIdentifier"];
  };
  // The user's record is made with the device stored then; the device is reset before it is sent
  // (the next user's record is made as the user who leaves ends, before the reset forgets the device).
  enrol();
  manager->initPushDeviceWithApnToken("tok");
  signIn("u-1");
  // This forgets the stored device after the record was made. If the identifier had been fixed at
  // that time, the request below would still name dev-1.
  settings->clearKeychain();
  manager->retrieveOrRegisterPushDevice();
  EXPECT_TRUE(sentIdentifier(1).is_null());

  // The login's enrolment lookup stores a device after the record was made: the next send names it.
  enrol();
  // The uuid has to arrive before the next step, since a subscription on a record without one is
  // only noted locally and no second request would follow.
  ASSERT_TRUE(pumpUntil([&] { return manager->pushDeviceRecord()->uuid == "p-1"; }));
  manager->hasInstalledWithAppVersion(*makeVersion("b", "b1"));
  EXPECT_EQ(sentIdentifier(2), "dev-1");
}

TEST_F(ModernDataManagerTest, AuthorizationFromDataAndTheLoginBody) {
  // Missing data and data that is not JSON both leave the manager without an authorization, and
  // neither is reported to the caller.
  manager->initCurrentAuthorizationLoadedWithData(std::nullopt);
  std::string bad = "{not json";
  manager->initCurrentAuthorizationLoadedWithData(platform::Data(bad.begin(), bad.end()));
  EXPECT_EQ(manager->currentAuthorization(), nullptr);
  // The second role has no name, which must not keep the rest of the authorization from being
  // read.
  std::string text = R"({"user":{"uuid":"u-1"},"organization":{"uniqueName":"org"},
                         "roles":[{"name":"education_user"},{"uuid":"r"}]})";
  manager->initCurrentAuthorizationLoadedWithData(platform::Data(text.begin(), text.end()));
  ASSERT_NE(manager->currentAuthorization(), nullptr);
  EXPECT_FALSE(manager->hasEducationUserRole());  // letter case counts

  // Accepted terms need both a kind and a version number. Here the kind is empty, and below the
  // number is missing, so neither login carries any terms.
  auto login = manager->createLoginObjectForUser("bob", "pw", "", 3);
  EXPECT_EQ(login.orgaName, std::nullopt);  // not a shared device
  EXPECT_EQ(login.acceptedTerms, std::nullopt);
  EXPECT_EQ(manager->createLoginObjectForUser("bob", "pw", "EULA", std::nullopt).acceptedTerms, std::nullopt);

  enrol();
  // The organization's name is taken from the authorization loaded above, but it goes into the
  // login only for a shared device, which this record makes it.
  manager->setDeviceRecord(record(SharedStatus::sharedUserLoggedIn));
  login = manager->createLoginObjectForUser("bob", std::nullopt, "EULA", 3);
  EXPECT_EQ(login.orgaName, "org");
  EXPECT_EQ(login.password, std::nullopt);
  ASSERT_TRUE(login.acceptedTerms);
  ASSERT_EQ(login.acceptedTerms->size(), 1u);
  EXPECT_EQ((*login.acceptedTerms)[0].action, brenvoldkit::TermAction::accept);
  EXPECT_EQ((*login.acceptedTerms)[0].version, 3);
}

TEST_F(ModernDataManagerTest, TeacherCoursesSortByNameAndAFailureKeepsThem) {
  signIn("u-1");
  const std::string path = std::string(kApi) + "/education/users/u-1/courses";
  server.route("GET", path, FakeResponse::json(R"({"results":[
      {"uuid":"1","name":"B"},{"uuid":"2","name":"a"},{"uuid":"3","name":"A"},{"uuid":"4"},{"uuid":"5","name":"A"}]})"));
  platform::testing::CompletionWaiter<> first(platform::Seconds(10), &platform::RunLoop::main());
  manager->reloadTeacherCoursesWithCompletion(first.callback());
  ASSERT_TRUE(first.wait());
  std::string order;
  // The uuids spell the resulting order. The course without a name comes first, then the two named
  // A in the order the server sent them, 3 before 5, then B and last the lower-case a, because
  // letters are compared by their character codes.
  for (const auto& course : manager->education().teacherCourses) order += course.uuid.value_or("?");
  EXPECT_EQ(order, "43512");
  EXPECT_NE(server.requests().at(0).query.find("TEACHER"), std::string::npos);

  // The device description is replaced for the whole process, so the earlier one is kept and put
  // back after both checks. With the same user and courses, the teacher view shows on the tablet
  // and not on the phone.
  auto previous = platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
  EXPECT_TRUE(manager->showTeacherView());
  platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::phone());
  EXPECT_FALSE(manager->showTeacherView());
  platform::DeviceInfo::setCurrentForTesting(previous);

  // The completion has to come after a failure as well, as the wait shows, and the five courses
  // loaded before stay.
  server.route("GET", path, FakeResponse::json("{}", 500));
  platform::testing::CompletionWaiter<> second(platform::Seconds(10), &platform::RunLoop::main());
  manager->reloadTeacherCoursesWithCompletion(second.callback());
  ASSERT_TRUE(second.wait());
  EXPECT_EQ(manager->education().teacherCourses.size(), 5u);

  // Without a signed-in user there is nobody to ask for, so the completion runs inside the call
  // and the request count stays at the two made before.
  manager->setCurrentAuthorization(nullptr);
  platform::testing::CompletionWaiter<> third;
  manager->reloadTeacherCoursesWithCompletion(third.callback());
  EXPECT_TRUE(third.called());  // at once, nothing requested
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ModernDataManagerTest, DataCollectionNoticeRules) {
  manager->setDataCollectionText("We collect data.");
  auto digest = *sha1(manager->dataCollectionText());
  using Managed = std::optional<bool>;
  // The rows follow the order in which the rules win. Acceptance in this run comes first, then the
  // managed configuration, then the user defaults, and last the stored digest of the text.
  struct Row {
    const char* what;
    bool shownThisRun;
    bool store;
    Managed managedHide;  // none: no managed configuration
    bool defaultsHide;
    std::optional<std::string> accepted;
    bool expected;
  } rows[] = {
      {"accepted in this run", true, true, std::nullopt, false, std::nullopt, false},
      {"managed configuration hides it", false, true, true, false, std::nullopt, false},
      {"managed configuration without the flag", false, true, false, true, std::nullopt, true},
      {"user defaults hide it", false, true, std::nullopt, true, std::nullopt, false},
      {"no settings store", false, false, std::nullopt, false, std::nullopt, true},
      {"nothing accepted", false, true, std::nullopt, false, std::nullopt, true},
      {"this text accepted", false, true, std::nullopt, false, digest, false},
      {"another text accepted", false, true, std::nullopt, false, "0000", true},
  };
  for (const auto& row : rows) {
    // The row without a store needs a manager of its own, since the fixture's manager has its
    // settings from the start. With no place to look up an earlier acceptance, the notice is
    // shown.
    const auto subject = row.store ? manager : std::make_shared<ModernDataManager>(nullptr, lifetime->token());
    subject->setDataCollectionScreenShown(row.shownThisRun);
    if (row.managedHide) {
      UserDefaults::Dictionary configuration{{"serverUrl", PropertyList("https://m")}};
      // The flag is left out, not set to false, when the row does not hide the notice. A managed
      // configuration that is merely present still outranks the user defaults: in the third row
      // those say hide, and the notice is shown all the same.
      if (*row.managedHide) configuration["hideDataCollectionHint"] = PropertyList(true);
      defaults->setObject(PropertyList(configuration), "com.apple.configuration.managed");
    } else {
      defaults->removeObjectForKey("com.apple.configuration.managed");
    }
    defaults->setBool(row.defaultsHide, "hideDataCollectionHint");
    setString(*defaults, row.accepted, "dontShowTermsWithSha1", false);
    EXPECT_EQ(subject->shouldShowDataCollectionScreen(), row.expected) << row.what;
  }
}

TEST_F(ModernDataManagerTest, LogoutLeavesNothingOfThePreviousUser) {
  server.route("POST", "/vizaz/security/rest/auth/logout", FakeResponse::json("{}"));
  bool sharesCleared = false;
  // The manager is only given a function for clearing the shares, so the test needs no file shares
  // and just sees whether logout calls it.
  manager->setFileShareClearing([&] { sharesCleared = true; });
  signIn("u-1");
  manager->initPushDeviceWithApnToken("tok");
  server.route("GET", std::string(kApi) + "/education/users/u-1/courses",
               FakeResponse::json(R"({"results":[{"uuid":"1","name":"A"},{"uuid":"2","name":"B"}]})"));
  platform::testing::CompletionWaiter<> courses(platform::Seconds(10), &platform::RunLoop::main());
  manager->reloadTeacherCoursesWithCompletion(courses.callback());
  ASSERT_TRUE(courses.wait());
  // Courses, authorization and push record have to be there before the logout, or the checks for
  // their absence would prove nothing.
  ASSERT_EQ(manager->education().teacherCourses.size(), 2u);
  manager->setDeviceRecord(record(SharedStatus::notShared));

  manager->logout();
  EXPECT_TRUE(sharesCleared);
  EXPECT_EQ(manager->currentAuthorization(), nullptr);
  EXPECT_EQ(manager->pushDeviceRecord(), nullptr);
  EXPECT_TRUE(manager->education().teacherCourses.empty());
  EXPECT_NE(manager->managedDevice().device, nullptr);  // the device's record is not the user's
  ASSERT_TRUE(pumpUntilRequests(2));
  // Request 0 was the loading of the courses, so the logout is the second.
  EXPECT_EQ(server.requests()[1].path, "/vizaz/security/rest/auth/logout");
}

TEST_F(ModernDataManagerTest, TheDeviceRecordIsAskedForOnceTheServerAnsweredEveryLogout) {
  // Asked for while the server still ends the session, a shared device's record could name the
  // user who just left (the server may take the two requests in either order).
  using platform::NetworkError;
  using platform::testing::FakeAnswer;
  enrol();
  // This session answers nothing by itself. Each request stays open until the test completes it by
  // its index, which lets the test hold a logout open and look at what has been sent meanwhile.
  auto session = std::make_shared<platform::testing::FakeUrlSession>(manager->makeSessionConfiguration(),
                                                                     &platform::DispatchQueue::main());
  // Every kit request goes on the fake session, also each logout's, which has a session of its own.
  auto dependencies = std::make_shared<brenvoldkit::testing::FakeDependencies>();
  dependencies->primary = server.baseUrl();
  dependencies->session = session;
  brenvoldkit::setupBrenvoldApi(dependencies);
  // The paths are in sending order, so a position in this list is also the index used to complete
  // that call.
  const auto paths = [&] {
    std::vector<std::string> sent;
    for (const auto& call : session->calls()) sent.push_back(call.request.url().path());
    return sent;
  };
  const std::string logout = "/vizaz/security/rest/auth/logout";
  const std::string device = std::string(kApi) + "/devices/dev-1";
  std::vector<std::shared_ptr<Device>> loaded;
  const auto handler = [&](std::shared_ptr<Device> record) { loaded.push_back(std::move(record)); };
  // Completes a device request and then runs the queued work, so the handler has been called by
  // the time this returns.
  const auto answerDevice = [&](std::size_t index) {
    ASSERT_TRUE(session->complete(
        index, FakeAnswer::http(200, R"({"results":[{"uuid":"dev-1","sharedDeviceStatus":"SHARED_USER_NOT_LOGGED_IN",
                                     "installedApps":[],"managedApps":[],"properties":{}}]})")));
    platform::RunLoop::main().runUntilIdle();
  };

  manager->logout();
  // The load is asked for while the logout is still open. It must be kept and not dropped: no
  // device request shows yet, and it goes out by itself once the logout has been answered.
  manager->loadDeviceWithDeviceLoadedHandler(handler);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(paths(), std::vector<std::string>({logout}));
  ASSERT_TRUE(session->complete(0, FakeAnswer::http(200, "{}")));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(paths(), std::vector<std::string>({logout, device}));
  answerDevice(1);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(manager->needsSharedDeviceLogin());

  // Two logouts: the record waits for both answers, a failed and a cancelled one answers too.
  manager->logout();
  // The new logouts are calls 2 and 3, after the first logout and its device request. With one of
  // them answered the list still has four entries; the device request appears as the fifth only
  // after the other.
  manager->logout();
  manager->loadDeviceWithDeviceLoadedHandler(handler);
  ASSERT_TRUE(session->complete(2, FakeAnswer::failure(NetworkError(NetworkError::Kind::timedOut))));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(paths().size(), 4u);
  ASSERT_TRUE(session->complete(3, FakeAnswer::failure(NetworkError(NetworkError::Kind::cancelled))));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(paths().size(), 5u);
  EXPECT_EQ(paths()[4], device);
  answerDevice(4);
  EXPECT_EQ(loaded.size(), 2u);

  // With no logout waiting, the record is asked for at once.
  manager->loadDeviceWithDeviceLoadedHandler(handler);
  // The run loop is not turned between the load and this check, so the request has to be sent
  // within the call itself.
  ASSERT_EQ(paths().size(), 6u);
  answerDevice(5);
  EXPECT_EQ(loaded.size(), 3u);
}

}  // namespace
}  // namespace brenvold
