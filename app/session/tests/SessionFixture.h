// SPDX-License-Identifier: Apache-2.0
#pragma once

// The newer session state against a loopback server: in-memory keychain and defaults, a fake
// session coordinator and the application's own dependencies object registered with the kit.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppBrenvoldApiDependencies.h"
#include "app/session/AppSettings.h"
#include "app/session/CatalogueVersion.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/ModernDataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvold::testing {

/// A catalogue version with the answers a test sets.
struct TestVersion : CatalogueVersion {
  // Each field starts without a value, which the accessor of the same name passes on as it is. A
  // test can thus leave out exactly the answer whose absence it wants to try.
  std::optional<std::string> appUuid_, uuid_, bundleId_, version_, type_, bundleVersion_;
  int actionTypeChanges = 0;

  std::optional<std::string> appUuid() const override { return appUuid_; }
  std::optional<std::string> uuid() const override { return uuid_; }
  std::optional<std::string> bundleId() const override { return bundleId_; }
  std::optional<std::string> version() const override { return version_; }
  std::optional<std::string> type() const override { return type_; }
  std::optional<std::string> bundleVersion() const override { return bundleVersion_; }
  void postActionTypeChanged() override { ++actionTypeChanges; }
};

// Only the two uuids must be given, and either may be nullopt. The bundle version has no parameter
// here; a test that needs one sets the field on the result.
inline std::shared_ptr<TestVersion> makeVersion(std::optional<std::string> appUuid, std::optional<std::string> uuid,
                                                std::optional<std::string> bundleId = std::nullopt,
                                                std::optional<std::string> version = std::nullopt,
                                                std::optional<std::string> type = std::nullopt) {
  auto v = std::make_shared<TestVersion>();
  v->appUuid_ = std::move(appUuid);
  v->uuid_ = std::move(uuid);
  v->bundleId_ = std::move(bundleId);
  v->version_ = std::move(version);
  v->type_ = std::move(type);
  return v;
}

/// The session coordinator as far as the newer session state asks it.
struct FakeCoordinator : DataManagerProtocol {
  std::optional<std::string> url;
  // Left unset, the coordinator answers with the older client's default timeout.
  std::optional<double> timeout;
  std::optional<bool> extendedSubscription;
  // No value means that no list is loaded, while an empty vector is a loaded list without entries:
  // hasApplicationList() is false for the first and true for the second.
  std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> versions;
  std::optional<bool> useCategories;
  int validateCalls = 0;

  std::optional<bool> serverSettingsUseCategories() const override { return useCategories; }
  std::optional<std::string> serverUrl() const override { return url; }
  double connectionTimeout() const override { return timeout.value_or(OlderClientSession::kDefaultConnectionTimeout); }
  void prepareUrlRequest(platform::URLRequest&) const override {}
  std::optional<bool> versionHasExtendedPushSubscription() const override { return extendedSubscription; }
  bool hasApplicationList() const override { return versions.has_value(); }
  void validateActionTypes() override { ++validateCalls; }
  /// The validations that had run when the installs were confirmed, one entry per confirmation.
  std::vector<int> confirmations;
  // Stores the count of validations so far, which makes the order of the two calls visible:
  // validating and then confirming records 1, confirming first records 0.
  void installedAppsConfirmed() override { confirmations.push_back(validateCalls); }
  std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> allAppVersionsSorted() const override {
    return versions;
  }
  std::vector<std::shared_ptr<CatalogueVersion>> versionsOfApp(const std::string& appUuid) const override {
    std::vector<std::shared_ptr<CatalogueVersion>> out;
    if (versions) {
      for (const auto& v : *versions) {
        // A version without app uuid compares unequal to every string, even an empty one, so it is
        // never returned. Matches keep the order of the list.
        if (v->appUuid() == appUuid) out.push_back(v);
      }
    }
    return out;
  }
};

// Test cases get an object of their own from the framework, so the server, keychain and defaults
// start new for each. Process-wide objects (log sink, keychain, settings instance, kit
// dependencies) are replaced in SetUp and must be given back in TearDown, or the next test would
// run with them. A derived fixture with its own SetUp or TearDown has to call these.
class SessionFixture : public ::testing::Test {
 protected:
  static constexpr const char* kApi = "/brenvold/api/v1";

  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    // The shared keychain is exchanged before the settings and the manager are made, so that
    // nothing they do can reach the real one.
    previousKeychain_ = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    coordinator->url = server.baseUrl();
    manager = std::make_shared<ModernDataManager>(settings, lifetime->token());
    manager->setCoordinator(coordinator);
    // The kit keeps a callback that captures this fixture and reads coordinator and manager when
    // it is called, not now. Replacing either member later therefore takes effect, but the
    // callback must not outlive the fixture.
    brenvoldkit::setupBrenvoldApi(std::make_shared<AppBrenvoldApiDependencies>(
        [this] {
          return AppBrenvoldApiDependencies::User{coordinator, manager};
        },
        settings));
  }
  void TearDown() override {
    // Cancelled requests may still have completions waiting on the main loop. They run next, while
    // the dependencies, the settings and the server are all still in place; only then are these
    // taken down.
    if (manager->session()) manager->session()->invalidateAndCancel();
    platform::RunLoop::main().runUntilIdle();
    // Releases the callback that captures this fixture before its members are destroyed.
    brenvoldkit::setupBrenvoldApi(nullptr);
    server.stop();
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain_);
    platform::Log::setSink(previousSink_);
  }

  void enrol(const std::string& key = "device-key", const std::string& uuid = "dev-1") {
    settings->setManagedDeviceKey(key);
    settings->setManagedDeviceUuid(uuid);
  }
  /// Pumps the main run loop until `done` holds; false after 10 s.
  bool pumpUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, platform::Seconds(10));
  }
  /// Pumps until the server saw `count` requests.
  bool pumpUntilRequests(std::size_t count) {
    // The count is the server's running total, not the number since the last call, and a higher
    // total also satisfies it. After earlier traffic, add the requests already seen.
    return pumpUntil([&] { return server.requestCount() >= count; });
  }

  platform::testing::FakeHttpServer server;
  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<FakeCoordinator> coordinator = std::make_shared<FakeCoordinator>();
  /// The lifetime of the user whose newer session state `manager` is.
  std::shared_ptr<UserLifetime> lifetime = UserLifetime::make();
  // Made in SetUp, because it needs the settings and the lifetime's token. As the last of the
  // shared members it is destroyed before the lifetime, coordinator and server declared above it.
  std::shared_ptr<ModernDataManager> manager;

 private:
  platform::Log::Sink previousSink_;
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

}  // namespace brenvold::testing
