// SPDX-License-Identifier: Apache-2.0
#pragma once

// The session coordinator against the demo server on loopback, in an environment of its own: manual
// clock, in-memory keychain and defaults, fresh newer session and application object, every request
// the server answered kept in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/components/GrayscaleAlertView.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppBrenvoldApiDependencies.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/DataManager.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NativeInstaller.h"
#include "app/session/SessionModels.h"
#include "app/session/UserSession.h"
#include "app/shell/InstalledScopes.h"
#include "app/support/AppEnvironment.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/testing/NetworkTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserNotificationCenter.h"
#include "tools/demo-server/DemoServer.h"

namespace brenvold::testing {

inline const std::string kEnrolledDevice = "12000000-0000-4000-8000-000000000001";
inline const std::string kEnrolledDeviceKey = "demo-device-key-1";

/// "METHOD /path" of every request the server received, in the order they arrived.
class RequestLog {
 public:
  void add(const std::string& request) {
    std::lock_guard lock(mutex_);
    lines_.push_back(request);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  /// The requests whose path begins with one of `paths`.
  std::vector<std::string> requests(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    for (const auto& request : lines()) {
      const auto path = request.substr(request.find(' ') + 1);
      if (std::any_of(paths.begin(), paths.end(), [&](const auto& p) { return path.rfind(p, 0) == 0; }))
        out.push_back(request);
    }
    return out;
  }
  std::size_t count(const std::string& request) const {
    const auto all = lines();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), request));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

/// Counts the answers a login gets.
struct LoginRecorder : LoginHandlerDelegate {
  std::vector<std::string> answers;
  void loginSucceded() override { answers.emplace_back("succeeded"); }
  void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) override {
    answers.push_back(connection ? "failed " + std::to_string(connection->statusCode()) : "failed");
  }
};

/// The application delegate's way back to the login screen, recorded.
struct RecordingAppDelegate : platform::ui::ApplicationDelegate, brenvold::ApplicationDelegate {
  std::vector<std::string> calls;
  std::weak_ptr<DataManager> coordinator;
  void reloadControllerAnimated(bool animated) override { calls.emplace_back(animated ? "reload animated" : "reload"); }
  void popToRootViewControllerAnimated(bool animated) override {
    calls.emplace_back(animated ? "pop animated" : "pop");
  }
  void applicationDidReceiveRemoteNotification(platform::ui::Application&, const nlohmann::json& payload) override {
    if (auto manager = coordinator.lock()) manager->push().didReceiveRemoteNotification(payload);
  }
};

class DataManagerTest : public ::testing::Test {
 protected:
  static constexpr const char* kApi = "/brenvold/api/v1";

  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    clock = std::make_shared<platform::ManualClock>();
    environment->clock = clock;
    scope_.emplace(environment);
    installed_.emplace();
    previousKeychain_ = platform::security::Keychain::setShared(keychain);
    settings = std::make_shared<AppSettings>(defaults, platform::Bundle::main());
    AppSettings::slot().set(settings);
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    platform::ui::Application::resetForTesting();
    platform::ui::UserNotificationCenter::resetForTesting();
    auto& application = platform::ui::Application::shared();
    application.registerOpenableScheme("itms-services");
    application.setDelegate(appDelegate);
    application.becomeActive();
    startServer();
    manager =
        DataManager::make(settings, {.applicationDelegate = appDelegate,
                                     .pictures = pictures,
                                     .areaParts = {.makeActionHandler = makeActionHandler, .makeParts = makeParts}});
    appDelegate->coordinator = manager;
    AppBrenvoldApiDependencies::setup(manager);
  }

  void TearDown() override {
    GrayscaleAlertView::cancelVisibleAlertViews();
    // Requests nobody waits for (a device update) end before the next test replaces the main loop.
    setOnRequest(nullptr);
    platform::testing::finishActiveLoads();
    if (auto session = modernManager()->session()) session->invalidateAndCancel();
    platform::RunLoop::main().runUntilIdle();
    brenvoldkit::setupBrenvoldApi(nullptr);
    server->stop();
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    platform::ui::Application::resetForTesting();
    installed_.reset();
    scope_.reset();
    platform::security::Keychain::setShared(previousKeychain_);
    platform::Log::setSink(previousSink_);
  }

  void startServer(std::chrono::milliseconds latency = std::chrono::milliseconds(0)) {
    std::string error;
    demo::DemoServerOptions options;
    options.requestObserver = [this](const std::string& request) {
      log.add(request);
      std::lock_guard lock(hookMutex_);
      if (onRequest_) onRequest_(request);
    };
    options.latency = latency;
    server = std::make_unique<demo::DemoServer>(options, demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error));
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server->start().has_value());
  }

  void enrol(const std::string& uuid = kEnrolledDevice, const std::string& key = kEnrolledDeviceKey) {
    settings->setManagedDeviceKey(key);
    settings->setManagedDeviceUuid(uuid);
    settings->setManagedServerUrl(server->baseUrl());
  }

  /// Hears "METHOD /path" of every request as the server receives it, before it answers (on the
  /// server's threads).
  void setOnRequest(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(hookMutex_);
    onRequest_ = std::move(hook);
  }

  bool pumpUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, platform::Seconds(10));
  }
  void pumpUntilAnswered(const LoginRecorder& recorder, std::size_t count = 1) {
    ASSERT_TRUE(pumpUntil([&] { return recorder.answers.size() >= count; }));
    // Requests that the chain does not wait for (device update, installed apps) end too.
    pumpUntil([&] { return idle(); });
  }
  /// No load under way, no reload and nothing new in the log over one pass of the main loop. (A
  /// quiet log alone is no proof: a request sent without waiting may not have arrived yet.)
  bool idle() {
    const auto before = log.lines().size();
    platform::RunLoop::main().runUntilIdle();
    return !manager->models().isApplicationListReloading() && log.lines().size() == before &&
           platform::HttpTransport::shared().activeLoadCount() == 0;
  }

  void loginWithPassword(const std::string& user, const std::string& password) {
    ASSERT_TRUE(manager->beginLogin().loginWithUser(user, password, server->baseUrl(), recorder));
    pumpUntilAnswered(*recorder, recorder->answers.size() + 1);
  }
  void loginManaged() {
    ASSERT_TRUE(manager->beginLogin().loginManagedWithLoginDelegate(recorder));
    clock->advance(platform::Seconds(0.01));
    pumpUntilAnswered(*recorder, recorder->answers.size() + 1);
  }

  std::shared_ptr<AppEnvironment> environment = std::make_shared<AppEnvironment>();
  std::shared_ptr<platform::ManualClock> clock;
  RequestLog log;
  std::unique_ptr<demo::DemoServer> server;
  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<AppSettings> settings;
  /// The newer session state of the user whose session runs now.
  std::shared_ptr<ModernDataManager> modernManager() const { return manager->modern(); }
  std::shared_ptr<DataManager> manager;
  /// Set before SetUp: the maker of each user's action handler (none: no handler).
  std::function<std::shared_ptr<ApplicationActionHandler>(UserSession& user)> makeActionHandler;
  /// Set before SetUp: the makers of each user's other parts.
  std::vector<std::function<std::shared_ptr<UserSessionPart>(UserSession& user)>> makeParts;
  std::shared_ptr<LoginRecorder> recorder = std::make_shared<LoginRecorder>();
  /// The pictures of the coordinator's users.
  std::shared_ptr<ImageLoader> pictures = std::make_shared<ImageLoader>();
  std::shared_ptr<RecordingAppDelegate> appDelegate = std::make_shared<RecordingAppDelegate>();

 private:
  platform::Log::Sink previousSink_;
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
  std::optional<AppEnvironment::Scope> scope_;
  std::optional<InstalledScopes> installed_;
  std::mutex hookMutex_;
  std::function<void(const std::string&)> onRequest_;
};

}  // namespace brenvold::testing
