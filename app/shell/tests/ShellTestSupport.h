// SPDX-License-Identifier: Apache-2.0
#pragma once

// The application shell headless: manual clock, the application's own application object, empty
// storyboards, in-memory keychain and defaults, fresh newer session state and a session
// coordinator whose answers are plain fields.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config/Configuration.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ModernDataManager.h"
#include "app/shell/Application.h"
#include "app/shell/ShortcutItemHelper.h"
#include "app/shell/tests/NullShellSession.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UserNotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace brenvold::testing {

/// The session coordinator as the shell asks it: answers from fields, events recorded.
class FakeShellSession : public NullShellSession {
 public:
  // Holds one entry per recorded call, in call order, so a test can check the sequence as well as
  // the calls. A remote notification becomes "remote " followed by the payload's compact JSON;
  // installs go to `installs` instead, and the getters leave no trace.
  std::vector<std::string> events;
  bool loggedIn = false;
  std::shared_ptr<ApplicationListModel> list;
  std::shared_ptr<UserModel> user;
  std::shared_ptr<ServerSettingsModel> settings;
  // One element per `installApplications` call, so a call with no versions still adds an empty
  // element and `installs.empty()` means that it was not called at all.
  std::vector<std::vector<std::shared_ptr<AppVersionModel>>> installs;
  /// The newer session state the device and user answers come from.
  std::shared_ptr<ModernDataManager> newer;

  void registerAPN() override { events.emplace_back("registerAPN"); }
  void applicationWillResignActive() override { events.emplace_back("willResignActive"); }
  void applicationDidBecomeActive() override { events.emplace_back("didBecomeActive"); }
  void applicationWillEnterForeground() override { events.emplace_back("willEnterForeground"); }
  void didReceiveRemoteNotification(const nlohmann::json& payload) override {
    events.push_back("remote " + payload.dump());
  }
  bool isLoggedIn() const override { return loggedIn; }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return list; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return settings; }
  std::shared_ptr<UserModel> userModel() const override { return user; }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    installs.push_back(versions);
  }
  // This answer and the three below come from `newer` when it is set and otherwise fall back to
  // false or null, so the fake also works outside `ShellTest`, whose constructor fills `newer` in.
  bool isShared() const override { return newer && newer->isShared(); }
  bool isEnrolled() const override { return newer && newer->isEnrolled(); }
  bool showTeacherView() const override { return newer && newer->showTeacherView(); }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override {
    return newer ? newer->currentAuthorization() : nullptr;
  }
};

/// A user whose rights show the store (and with it the updates).
inline std::shared_ptr<UserModel> appstoreUser() {
  // The nested braces make `roles` an array with a single object, which has a `uuid` and a `name`.
  return std::make_shared<UserModel>(nlohmann::json{{"roles", {{{"uuid", "APPSTORE_USER"}, {"name", "Store user"}}}}},
                                     "3.0");
}

/// A screen that records its name and what the shell hands it.
class TestScreen : public platform::ui::ViewController, public ShortcutItemHelperHolder {
 public:
  // The parameter hides the member and has been moved from by the time the body runs, so the title
  // has to be read through `this->name`.
  explicit TestScreen(std::string name) : name(std::move(name)) { setTitle(this->name); }
  void setShortcutItemHelper(std::shared_ptr<ShortcutItemHelper> helper) override { this->helper = std::move(helper); }
  std::string name;
  std::shared_ptr<ShortcutItemHelper> helper;
};

/// The name of a controller as the tests registered it; the root's for a navigation controller.
inline std::string screenName(const std::shared_ptr<platform::ui::ViewController>& controller) {
  // For a navigation controller the first controller of the stack counts, not the top one, so
  // pushing further screens does not change the name. An empty stack gives null.
  auto shown = controller;
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(controller)) {
    shown = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
  }
  auto screen = std::dynamic_pointer_cast<TestScreen>(shown);
  // "none" means there is no controller, "?" that there is one which is not a `TestScreen`.
  return screen ? screen->name : shown ? "?" : "none";
}

// Swaps the process-wide objects of the shell for test ones in the constructor and puts them back
// or resets them in the destructor, so that tests in one process do not see each other's state.
// `settings`, `modern` and `session` are linked: what `enrol` and `share` change is what the
// session answers from.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    // The sink comes first so that messages from the rest of the set-up land in `log` too. It
    // captures `this`, so the destructor has to put the former sink back before `log` is
    // destroyed.
    previousSink_ =
        platform::Log::setSink([this](const platform::LogRecord& record) { log.push_back(record.message); });
    // The main run loop takes its time from the manual clock, which a test moves itself through
    // `clock`.
    platform::RunLoop::resetMainForTesting(clock);
    platform::ui::Application::resetForTesting();
    platform::ui::Application::setShared(std::make_shared<brenvold::Application>());
    platform::ui::Storyboard::resetForTesting();
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    platform::ui::Image::resetCatalogForTesting();
    platform::ui::UserNotificationCenter::resetForTesting();
    previousKeychain_ =
        platform::security::Keychain::setShared(std::make_shared<platform::security::InMemoryKeychain>());
    settings = std::make_shared<AppSettings>(std::make_shared<platform::UserDefaults>(), platform::Bundle::main());
    AppSettings::setInstanceForTesting(settings);
    modern = std::make_shared<ModernDataManager>(settings, UserLifetime::make()->token());
    // The session shares this manager rather than having its own, so a change made through
    // `modern` shows in `isShared`, `isEnrolled` and the other answers.
    session->newer = modern;
    brenvoldkit::setupBrenvoldApi(nullptr);
  }
  ~ShellTest() override {
    // Work still queued runs here, while the test's settings, keychain and application object are
    // in place; after the lines below it would meet the restored ones.
    platform::RunLoop::main().runUntilIdle();
    brenvoldkit::setupBrenvoldApi(nullptr);
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain_);
    platform::ui::Storyboard::resetForTesting();
    platform::ui::Application::resetForTesting();
    platform::Log::setSink(previousSink_);
  }

  /// Registers the initial scene of `storyboard` as a TestScreen named `name`, wrapped in a
  /// navigation controller when `navigation`.
  static void registerScreen(const std::string& storyboard, const std::string& name, bool navigation = true) {
    platform::ui::Storyboard::registerInitialScene(
        storyboard, [name, navigation]() -> std::shared_ptr<platform::ui::ViewController> {
          // A new screen is made each time the scene is instantiated, so a test that needs the
          // shown instance has to take it from the controllers. The lambda copies `name` because
          // it outlives this call.
          auto screen = std::make_shared<TestScreen>(name);
          if (!navigation) return screen;
          return std::make_shared<platform::ui::NavigationController>(screen);
        });
  }
  // Compares whole messages; part of a message does not match.
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  void enrol() { settings->setManagedDeviceKey("device-key"); }
  void share() {
    enrol();
    modern->setDeviceRecord(std::make_shared<brenvoldkit::Device>());
    // The status is written into the record set on the line before, so the two lines cannot change
    // places.
    modern->managedDevice().device->sharedDeviceStatus = brenvoldkit::Device::SharedDeviceStatus::sharedUserLoggedIn;
  }

  // Initialised here, as is `session`, because the constructor body already uses both; `settings`
  // and `modern` are null until that body assigns them.
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::vector<std::string> log;
  std::shared_ptr<AppSettings> settings;
  std::shared_ptr<ModernDataManager> modern;
  std::shared_ptr<FakeShellSession> session = std::make_shared<FakeShellSession>();

 private:
  platform::Log::Sink previousSink_;
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

}  // namespace brenvold::testing
