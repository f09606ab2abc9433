// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program `brenvold` on driver scripts against the demo server on loopback, as scripts/run.sh
// runs it. Every run is a fresh start of the program over the same data folder and keychain, so a
// test can quit and start it again; what the program printed and logged is kept for all runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/components/GrayscaleAlertView.h"
#include "app/components/NotificationWindow.h"
#include "app/session/AppSettings.h"
#include "app/session/DataManager.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NativeInstaller.h"
#include "app/session/SessionModels.h"
#include "app/session/UserSession.h"
#include "app/session/tests/DataManagerFixture.h"
#include "app/shell/ProgramDriver.h"
#include "app/support/AppEnvironment.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Asset.h"
#include "platform/media/CaptureAuthorization.h"
#include "platform/media/ImagePickerController.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/testing/ScratchPath.h"
#include "platform/testing/ServiceVariables.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold::testing {

inline bool printed(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// Runs each task at once on the thread that posts it: pictures are decoded where they arrive, so
/// that a screen shows them as soon as their download ends.
class DecodeAtOnce final : public platform::DispatchQueue {
 public:
  void async(Task task) override { task(); }
  void asyncAfter(platform::Seconds, Task task) override { task(); }
  bool isCurrent() const override { return false; }
};

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = platform::Log::setSink([this](const platform::LogRecord& record) {
      std::lock_guard lock(logMutex_);
      logRecords_.push_back(record);
    });
    previousKeychain_ = platform::security::Keychain::setShared(keychain);
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    dataHome_ = platform::testing::scratchPath("brenvold-program-test");
    std::filesystem::remove_all(dataHome_);
    std::filesystem::create_directories(dataHome_);

    demo::DemoServerOptions options;
    // The hooks run side by side: one that holds a request back (until another is answered) lets
    // the others through.
    options.requestObserver = [this](const std::string& request) {
      log.add(request);
      std::shared_lock lock(hookMutex_);
      if (onRequest_) onRequest_(request);
    };
    options.requestLog = [this](const std::string& line) {
      std::shared_lock lock(hookMutex_);
      if (onAnswer_) onAnswer_(line);
    };
    if (realFileShares) {
      // The shares of the demo's file-share configuration are the test services' servers.
      using platform::testing::serviceVariable;
      options.webdavShare = serviceVariable("BRENVOLD_WEBDAV_URL");
      options.smbShare = serviceVariable("BRENVOLD_SMB_URL");
      options.smbShareAccount = serviceVariable("BRENVOLD_SMB_USER") + ":" + serviceVariable("BRENVOLD_SMB_PASSWORD");
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
    std::string error;
    server = std::make_unique<demo::DemoServer>(options, demo::DemoData::load(demoData, &error));
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server->start().has_value());
  }

  void TearDown() override {
    quit();
    server->stop();
    setOnRequest(nullptr);
    setOnAnswer(nullptr);
    platform::UserDefaults::setRootForTesting(std::nullopt);
    platform::FileManager::setDefaultRootForTesting(std::nullopt);
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    platform::security::Keychain::setShared(previousKeychain_);
    platform::Log::setDebugEnabled(false);
    platform::Log::setSink(previousSink_);
    std::filesystem::remove_all(dataHome_);
  }

  /// Starts the program with `arguments` added to the server and data folder (a fresh process over
  /// the same data folder and keychain) and prints its first screen.
  void start(const std::vector<std::string>& arguments = {}) {
    ASSERT_FALSE(program_) << "the program is running";
    std::vector<std::string> all{"--server", server->baseUrl(), "--data-home", dataHome_.string(), "--manual-clock"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto parsed = ProgramOptions::parse(all);
    ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed)) << std::get<std::string>(parsed);
    out << "=== start " << ++starts_ << "\n";
    // The process's environment, built here so that it outlives the driver for the clean-up.
    environment_ = std::make_shared<AppEnvironment>();
    environment_->keychain = keychain;
    environment_->pictureDecodes = pictureDecodes;
    scope_.emplace(environment_);
    installed_.emplace();
    program_ = std::make_unique<ProgramDriver>(std::get<ProgramOptions>(parsed), out, environment_);
    program_->launch();
    manager_ = program_->coordinator();
  }

  /// Feeds `script` to the running program; the number of failed commands and checks.
  int send(const std::string& script) {
    if (!program_) {
      ADD_FAILURE() << "the program is not running";
      return -1;
    }
    std::istringstream in(script);
    return program_->run(in);
  }

  /// Ends the running program.
  void quit() {
    if (!program_) return;
    program_.reset();
    endSession();
    installed_.reset();
    scope_.reset();
    environment_.reset();
  }

  /// start, send and quit: 0 when every command and check passed.
  int run(const std::string& script, const std::vector<std::string>& arguments = {}) {
    start(arguments);
    const int failed = send(script);
    quit();
    return failed;
  }

  /// The text of the shipped script scripts/journeys/`name`.
  static std::string journeyScript(const std::string& name) {
    std::ifstream file(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "scripts" / "journeys" / name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(file.good()) << "no journey " << name;
    return text.str();
  }

  /// Runs the shipped script scripts/journeys/`name`.
  int runJourney(const std::string& name, const std::vector<std::string>& arguments = {}) {
    return run(journeyScript(name), arguments);
  }

  /// Feeds the shipped script scripts/journeys/`name` to the running program.
  int sendJourney(const std::string& name) { return send(journeyScript(name)); }

  /// What the program printed after the `occurrence`-th "> command" line (counted over all
  /// starts), up to the next command.
  std::string screenAfter(const std::string& command, int occurrence = 1) const {
    const std::string text = out.str();
    const std::string marker = "> " + command + "\n";
    std::size_t at = std::string::npos;
    for (std::size_t from = 0; occurrence-- > 0; from = at + 1) {
      at = text.find(marker, from);
      if (at == std::string::npos) return "(no command " + command + ")";
    }
    const auto start = at + marker.size();
    const auto end = text.find("\n> ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }

  /// Every log line of all starts, "LEVEL category: message".
  std::vector<std::string> logLines() const {
    std::lock_guard lock(logMutex_);
    std::vector<std::string> lines;
    for (const auto& record : logRecords_) {
      const char* level = record.level == platform::LogLevel::debug  ? "debug"
                          : record.level == platform::LogLevel::info ? "info"
                                                                     : "error";
      lines.push_back(std::string(level) + " " + record.category + ": " + record.message);
    }
    return lines;
  }

  const std::filesystem::path& dataHome() const { return dataHome_; }
  /// The running program's driver (none between runs).
  ProgramDriver* program() const { return program_.get(); }
  /// Hears "METHOD /path" of every request as the server receives it, before it answers (on the
  /// server's threads, side by side: a hook that holds one request back lets the others through).
  /// Replacing the hook waits for the calls that run.
  void setOnRequest(std::function<void(const std::string&)> hook) {
    std::unique_lock lock(hookMutex_);
    onRequest_ = std::move(hook);
  }
  /// Hears the line "METHOD /path -> STATUS\n" of every answer once the server has sent it (on the
  /// server's threads).
  void setOnAnswer(std::function<void(const std::string&)> hook) {
    std::unique_lock lock(hookMutex_);
    onAnswer_ = std::move(hook);
  }
  /// The running program's session coordinator.
  const std::shared_ptr<DataManager>& coordinator() const { return manager_; }

  /// The enrolment lookup hands out no unbound tablet: the device stays unenrolled, and its menu
  /// offers the logout.
  void keepDeviceUnenrolled() {
    server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/devices/unbounded"));
  }

  /// Set before SetUp: the demo's WebDAV and SMB shares are the real servers that
  /// scripts/with-services.sh starts (the test fails without them); otherwise they are down.
  bool realFileShares = false;
  /// Set before SetUp: the demo server's data folder.
  std::filesystem::path demoData = BRENVOLD_DEMO_DATA_DIR;
  /// Set before `start`: where the program decodes its pictures.
  std::shared_ptr<platform::DispatchQueue> pictureDecodes = std::make_shared<DecodeAtOnce>();
  RequestLog log;
  std::unique_ptr<demo::DemoServer> server;
  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::ostringstream out;
  std::ostringstream err;

 private:
  /// What ends with the process: its objects, its session cookies, its screens.
  void endSession() {
    GrayscaleAlertView::cancelVisibleAlertViews();
    if (manager_) {
      if (auto session = manager_->modern()->session()) session->invalidateAndCancel();
    }
    platform::RunLoop::main().runUntilIdle();
    manager_.reset();
    NotificationWindow::resetForTesting();
    platform::ui::UserNotificationCenter::resetForTesting();
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    // The camera of this machine is played anew for the next start.
    platform::media::CaptureAuthorization::shared().resetForTesting();
    platform::media::ImagePickerController::resetForTesting();
    platform::media::Asset::resetForTesting();
  }

  std::filesystem::path dataHome_;
  std::shared_ptr<AppEnvironment> environment_;
  std::optional<AppEnvironment::Scope> scope_;
  std::optional<InstalledScopes> installed_;
  std::unique_ptr<ProgramDriver> program_;
  std::shared_ptr<DataManager> manager_;
  int starts_ = 0;
  std::shared_mutex hookMutex_;
  std::function<void(const std::string&)> onRequest_;
  std::function<void(const std::string&)> onAnswer_;
  mutable std::mutex logMutex_;
  std::vector<platform::LogRecord> logRecords_;
  platform::Log::Sink previousSink_;
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

}  // namespace brenvold::testing
