// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/KeychainAccessor.h"
#include "app/files/Share.h"
#include "app/files/ShareManager.h"
#include "app/files/tests/CheckPrograms.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileProviderManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/Keychain.h"
#include "platform/testing/ScratchPath.h"

namespace brenvold::testing {

inline constexpr const char* kServerUrl = "https://mdm.test";

/// The session as the file shares see it; every answer is a field.
class FakeFilesSession final : public FilesSession {
 public:
  std::optional<std::string> serverUrl() const override { return server; }
  /// The session of `lifetime`; without one, a session that never ends.
  UserLifetime::Token sessionToken() const override { return lifetime ? lifetime->token() : UserLifetime::Token(); }
  std::optional<std::string> signedInUserName() const override { return userName; }
  bool isEnrolled() const override { return enrolled; }
  bool isShared() const override { return shared; }
  std::optional<std::string> savedLoginPassword(const std::string& name, const std::string& host) const override {
    auto found = loginPasswords.find(host + "|" + name);
    return found == loginPasswords.end() ? std::nullopt : std::optional(found->second);
  }

  std::optional<std::string> server = kServerUrl;
  std::optional<std::string> userName = "Alice";
  bool enrolled = false;
  bool shared = false;
  std::map<std::string, std::string> loginPasswords;
  std::shared_ptr<UserLifetime> lifetime;
};

/// Runs every task at once on the calling thread.
class InlineQueue final : public platform::DispatchQueue {
 public:
  void async(Task task) override { task(); }
  void asyncAfter(platform::Seconds, Task task) override { task(); }
  bool isCurrent() const override { return false; }
};

/// The process's keychain, each write told to `beforeWrite` first ("save a=pw", "add a=pw", "delete a",
/// "delete all of S"), which answers whether the keychain takes it.
class ObservedKeychain : public CredentialsAccessor {
 public:
  std::optional<std::string> retrievePasswordForAccount(const std::string& account, const std::string& service,
                                                        const std::string& group) const override {
    return keychain_->retrievePasswordForAccount(account, service, group);
  }
  bool savePassword(const std::string& password, const std::string& service, const std::string& account,
                    const std::string& group) override {
    return beforeWrite("save " + account + "=" + password) &&
           keychain_->savePassword(password, service, account, group);
  }
  bool addPassword(const std::string& password, const std::string& service, const std::string& account,
                   const std::string& group) override {
    return beforeWrite("add " + account + "=" + password) && keychain_->addPassword(password, service, account, group);
  }
  void deletePasswordForAccount(const std::string& account, const std::string& service,
                                const std::string& group) override {
    if (beforeWrite("delete " + account)) keychain_->deletePasswordForAccount(account, service, group);
  }
  void deleteAllPasswords(const std::string& service, const std::string& group) override {
    if (beforeWrite("delete all of " + service)) keychain_->deleteAllPasswords(service, group);
  }
  std::vector<std::string> accounts(const std::string& service, const std::string& group) const override {
    return keychain_->accounts(service, group);
  }

 protected:
  virtual bool beforeWrite(const std::string& write) = 0;

 private:
  std::shared_ptr<KeychainAccessor> keychain_ = KeychainAccessor::shared();
};

/// A checker that answers at once (or, with `hold`, when the test says): success for every share
/// unless `results` names its path. Records the copies and the stops it was given.
class FakeChecker final : public SMBConnectionChecker {
 public:
  void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) override {
    std::optional<ShareCheckResult> result;
    {
      std::lock_guard lock(mutex);
      checked.push_back(share);
      stops.push_back(std::move(stop));
      if (auto found = results.find(share->path()); found != results.end()) result = found->second;
      if (hold) {
        held.emplace_back(std::move(completion), result.value_or(ShareCheckResult(true)));
        return;
      }
    }
    completion(result.value_or(ShareCheckResult(true)));
  }

  /// Answers the oldest held check.
  void answerNext() {
    std::pair<Completion, ShareCheckResult> next{nullptr, ShareCheckResult(true)};
    {
      std::lock_guard lock(mutex);
      ASSERT_FALSE(held.empty());
      next = std::move(held.front());
      held.erase(held.begin());
    }
    next.first(next.second);
  }

  std::size_t count() const {
    std::lock_guard lock(mutex);
    return checked.size();
  }

  void rest() override { ++rests; }
  std::atomic<int> rests = 0;

  mutable std::mutex mutex;
  std::map<std::string, ShareCheckResult> results;
  std::vector<std::shared_ptr<const Share>> checked;
  std::vector<std::shared_ptr<CheckStop>> stops;
  bool hold = false;
  std::vector<std::pair<Completion, ShareCheckResult>> held;
};

/// The WebDAV side of a fake checker pair.
class FakeWebDAVChecker final : public WebDAVConnectionChecker {
 public:
  explicit FakeWebDAVChecker(std::shared_ptr<FakeChecker> answers) : answers_(std::move(answers)) {}
  void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) override {
    answers_->check(std::move(share), std::move(stop), std::move(completion));
  }

 private:
  std::shared_ptr<FakeChecker> answers_;
};

/// A data source whose answer the test sets: each fetch is answered at once with `answer` (or, with
/// `hold`, when the test says). A held fetch that is stopped is answered with nothing then.
class FakeDataSource final : public ShareManagerDataSource {
 public:
  Stop loadServerShares(Completion completion) override {
    ++calls;
    if (!hold) {
      give(completion);
      return nullptr;
    }
    auto fetch = std::make_shared<Completion>(std::move(completion));
    held.push_back(fetch);
    return [this, fetch] {
      ++stops;
      if (stopsTooLate) return;
      if (auto stopped = std::exchange(*fetch, nullptr)) stopped(std::nullopt);
    };
  }
  /// Answers the oldest held fetch not stopped with what `answer` is now.
  void answerNext() {
    std::erase_if(held, [](const auto& fetch) { return !*fetch; });
    ASSERT_FALSE(held.empty());
    auto next = std::exchange(*held.front(), nullptr);
    held.erase(held.begin());
    give(next);
  }
  std::optional<ShareManager::ShareList> answer;
  int calls = 0;
  int stops = 0;
  bool hold = false;
  /// A stop comes after the answer is on its way: the fetch is still answered.
  bool stopsTooLate = false;
  std::vector<std::shared_ptr<Completion>> held;

 private:
  void give(const Completion& completion) const {
    // Each answer is read into shares of its own, as the server's would be.
    if (!answer) return completion(std::nullopt);
    ShareManager::ShareList fresh;
    for (const auto& share : *answer) fresh.push_back(std::make_shared<Share>(*share));
    completion(std::move(fresh));
  }
};

class CountingListener final : public ShareRefreshListener {
 public:
  void sharesRefreshed() override { ++calls; }
  int calls = 0;
};

/// A share manager on fakes: a manual clock on the main loop, an in-memory keychain, a defaults
/// suite in a file of a scratch folder, checks answered at once, and a log that is kept.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::resetMainForTesting(clock);
    previousKeychain = platform::security::Keychain::setShared(keychain);
    previousSink = platform::Log::setSink([this](const platform::LogRecord& record) {
      std::lock_guard lock(logMutex);
      logLines.push_back(record.message);
    });
    scratch = platform::testing::scratchPath("files-test");
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    defaultsFile = scratch / "group.json";
    manager = makeManager();
  }

  void TearDown() override {
    manager.reset();
    platform::RunLoop::main().runUntilIdle();
    platform::Log::setSink(previousSink);
    platform::security::Keychain::setShared(previousKeychain);
    std::filesystem::remove_all(scratch);
  }

  std::shared_ptr<ShareManager> makeManager() {
    ShareManager::Environment environment{.session = session,
                                          .credentials = KeychainAccessor::shared(),
                                          .background = &inlineQueue,
                                          .smbChecks = &inlineQueue,
                                          .fileProvider = &fileProvider,
                                          .appGroupDefaultsSupplier = [this] { return openDefaults(); }};
    return std::make_shared<ShareManager>(dataSource, checker, std::make_shared<FakeWebDAVChecker>(checker),
                                          std::move(environment));
  }

  /// The suite as another process (the extension) would read it now.
  std::shared_ptr<platform::UserDefaults> openDefaults() {
    if (!defaultsAvailable) return nullptr;
    return std::make_shared<platform::UserDefaults>(defaultsFile);
  }

  platform::PropertyList::Array storedList() {
    auto list = openDefaults()->arrayForKey(ShareManager::kSharesKey);
    return list.value_or(platform::PropertyList::Array{});
  }

  std::optional<std::string> keychainPassword(const std::string& account) {
    platform::security::KeychainItem item;
    auto result =
        keychain->copyMatching({std::string(kFilesKeychainService), account, std::string(filesAccessGroup)}, item);
    if (!result.ok() || !item.data) return std::nullopt;
    return std::string(item.data->begin(), item.data->end());
  }

  void storePassword(const std::string& account, const std::string& password) {
    ASSERT_TRUE(KeychainAccessor::shared()->savePassword(password, std::string(kFilesKeychainService), account,
                                                         std::string(filesAccessGroup)));
  }

  std::vector<std::string> keychainAccounts() {
    return KeychainAccessor::shared()->accounts(std::string(kFilesKeychainService), std::string(filesAccessGroup));
  }

  bool logged(const std::string& text) {
    std::lock_guard lock(logMutex);
    for (const auto& line : logLines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  /// Writes the stored list as an older version or another program would have.
  void storeList(const platform::PropertyList::Array& list) {
    openDefaults()->setObject(platform::PropertyList(list), ShareManager::kSharesKey);
  }

  static std::shared_ptr<Share> userShare(const std::string& path, std::optional<std::string> user = std::nullopt,
                                          Share::ShareProtocol protocol = Share::ShareProtocol::webDAV) {
    return std::make_shared<Share>(protocol, path, std::move(user));
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<platform::security::InMemoryKeychain> keychain =
      std::make_shared<platform::security::InMemoryKeychain>();
  std::shared_ptr<platform::security::Keychain> previousKeychain;
  platform::Log::Sink previousSink;
  std::mutex logMutex;
  std::vector<std::string> logLines;
  std::filesystem::path scratch;
  std::filesystem::path defaultsFile;
  bool defaultsAvailable = true;
  std::shared_ptr<FakeFilesSession> session = std::make_shared<FakeFilesSession>();
  std::shared_ptr<FakeDataSource> dataSource = std::make_shared<FakeDataSource>();
  std::shared_ptr<FakeChecker> checker = std::make_shared<FakeChecker>();
  InlineQueue inlineQueue;
  platform::FileProviderManager fileProvider;
  std::shared_ptr<ShareManager> manager;
};

}  // namespace brenvold::testing
