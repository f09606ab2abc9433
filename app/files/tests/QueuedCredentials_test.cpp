// SPDX-License-Identifier: Apache-2.0
#include "app/files/QueuedCredentials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/files/KeychainAccessor.h"
#include "app/files/tests/FilesTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/Keychain.h"

namespace brenvold::testing {
namespace {

// Tests a credentials store that queues its keychain writes: what it reads while writes wait,
// which writes reach the keychain and in what order, and what a listener hears about them. The
// store writes through a gate into an in-memory keychain. A test typically puts items straight
// into that keychain, holds the writer at the closed gate, asks for more writes, and compares
// reads through the store with the keychain's own contents. It then opens the gate, waits for the
// queue to empty and checks the recorded writes. Waiting for the queue with the gate still closed
// would never end.
const std::string kService = "Shares";
const std::string kGroup = "group.shares";

/// The process's keychain behind a gate: every write waits until the gate is open, and the writes
/// made are recorded in order.
class GatedKeychain final : public ObservedKeychain {
 public:
  // Wakes all waiters, because writes at the gate and a test waiting for one to arrive share one
  // condition variable.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  /// Until a write waits at the closed gate.
  void waitForAWriteAtTheGate() {
    // A write that finds the gate open counts itself in and out without letting go of the mutex,
    // so it is not seen here. Call this with the gate closed and a write on its way, or it waits
    // forever.
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return atGate_ > 0; });
  }
  std::vector<std::string> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  bool refuseSaves = false;
  /// Each write moves this clock on by `writeTakes`, as a keychain that takes that long.
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::atomic<double> writeTakes{0};

 private:
  // Runs on whichever thread makes the write. The wait releases the mutex, so a test can still
  // call open() or writes() while a write is held. A write is recorded once it passes the gate,
  // before the keychain itself changes and even if it is then refused.
  bool beforeWrite(const std::string& write) override {
    std::unique_lock lock(mutex_);
    ++atGate_;
    opened_.notify_all();
    opened_.wait(lock, [this] { return open_; });
    --atGate_;
    writes_.push_back(write);
    // The manual clock moves while the write is under way, so a slow keychain is simulated without
    // any real delay.
    clock->advance(platform::Seconds(writeTakes.load()));
    // Only writes recorded as "save ..." can be refused; adds and deletions still pass.
    return !refuseSaves || !write.starts_with("save ");
  }

  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int atGate_ = 0;
  std::vector<std::string> writes_;
};

class QueuedCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This thread is the main one: its writes are queued.
    platform::RunLoop::resetMainForTesting(platform::Clock::system());
    previousKeychain =
        platform::security::Keychain::setShared(std::make_shared<platform::security::InMemoryKeychain>());
  }
  void TearDown() override {
    // The gate opens first because destroying the store waits for its writes, and one held at the
    // gate would block that forever. The shared keychain is put back only once the store is gone.
    gated->open();
    queued.reset();
    platform::security::Keychain::setShared(previousKeychain);
  }

  /// Straight into the keychain, as an earlier run left it.
  static void stored(const std::string& account, const std::string& password, const std::string& service = kService) {
    ASSERT_TRUE(KeychainAccessor::shared()->savePassword(password, service, account, kGroup));
  }
  // Goes past the queue, so it shows only what has really been written, while read() also takes
  // account of waiting writes.
  static std::optional<std::string> inKeychain(const std::string& account, const std::string& service = kService) {
    return KeychainAccessor::shared()->retrievePasswordForAccount(account, service, kGroup);
  }
  std::optional<std::string> read(const std::string& account) const {
    return queued->retrievePasswordForAccount(account, kService, kGroup);
  }
  std::vector<std::string> accounts() const {
    auto all = queued->accounts(kService, kGroup);
    // Sorted so that the checks don't depend on the order in which the store lists accounts.
    std::sort(all.begin(), all.end());
    return all;
  }
  /// Holds the writer in the keychain until the gate opens: what is asked for next waits its turn.
  void holdTheWriter() {
    // The arguments are password, service, account and group, so this is recorded as "add held=x".
    // Its own service keeps it out of the accounts listed for kService.
    queued->addPassword("x", "Held", "held", kGroup);
    gated->waitForAWriteAtTheGate();
  }

  std::shared_ptr<platform::security::Keychain> previousKeychain;
  std::shared_ptr<GatedKeychain> gated = std::make_shared<GatedKeychain>();
  // Declared after `gated`, whose object and clock it is built from. Sharing the clock lets the
  // store see the time that a gated write appears to take.
  std::unique_ptr<QueuedCredentials> queued = std::make_unique<QueuedCredentials>(gated, gated->clock);
};

TEST_F(QueuedCredentialsTest, ReadsFindTheWritesNotMadeYetAndTheWriterMakesOnlyTheNewestOfEachItem) {
  stored("gone", "old");
  stored("kept", "as-is");
  holdTheWriter();
  queued->savePassword("1", kService, "a", kGroup);
  queued->savePassword("2", kService, "a", kGroup);
  queued->addPassword("b", kService, "b", kGroup);
  queued->deletePasswordForAccount("gone", kService, kGroup);
  queued->addPassword("d", kService, "d", kGroup);
  queued->deletePasswordForAccount("d", kService, kGroup);

  struct Case {
    std::string account;
    std::optional<std::string> password;
  };
  const std::vector<Case> expected = {
      {"a", "2"}, {"b", "b"}, {"gone", std::nullopt}, {"d", std::nullopt}, {"kept", "as-is"}};
  for (const auto& [account, password] : expected) EXPECT_EQ(read(account), password) << account << " before";
  EXPECT_EQ(accounts(), (std::vector<std::string>{"a", "b", "kept"}));
  EXPECT_EQ(inKeychain("a"), std::nullopt) << "nothing is written while the writer is held";

  gated->open();
  queued->waitForWrites();
  // Seven writes were asked for and five are made: "a=2" replaces "a=1", and the deletion of "d"
  // replaces its add. The held add had already left the queue.
  EXPECT_EQ(gated->writes(),
            (std::vector<std::string>{"add held=x", "save a=2", "add b=b", "delete gone", "delete d"}));
  for (const auto& [account, password] : expected) {
    EXPECT_EQ(inKeychain(account), password) << account << " in the keychain";
    EXPECT_EQ(read(account), password) << account << " after";
  }
}

TEST_F(QueuedCredentialsTest, DeletingEveryItemDropsTheWritesBeforeItAndLeavesOtherServicesAlone) {
  stored("old", "o");
  stored("other", "kept", "Other");
  holdTheWriter();
  std::vector<bool> heard;
  std::mutex heardMutex;
  // Listeners can be called on the writer's thread, hence the mutex.
  queued->savePasswordAndReport("1", kService, "a", kGroup, [&](bool saved) {
    std::lock_guard lock(heardMutex);
    heard.push_back(saved);
  });
  queued->savePassword("2", "Other", "other", kGroup);
  queued->deleteAllPasswords(kService, kGroup);
  queued->addPassword("e", kService, "e", kGroup);

  EXPECT_EQ(heard, std::vector<bool>{false}) << "the dropped write is told at once";
  EXPECT_EQ(read("a"), std::nullopt);
  EXPECT_EQ(read("old"), std::nullopt) << "the keychain's own items are as good as deleted";
  EXPECT_EQ(read("e"), "e");
  EXPECT_EQ(accounts(), std::vector<std::string>{"e"});
  EXPECT_EQ(queued->retrievePasswordForAccount("other", "Other", kGroup), "2");

  gated->open();
  queued.reset();  // the end waits for the writes
  // "save a=1" is gone, dropped by the deletion of its service. The save to "Other" stays, and the
  // add of "e", asked for after the deletion, is made after it.
  EXPECT_EQ(gated->writes(),
            (std::vector<std::string>{"add held=x", "save other=2", "delete all of Shares", "add e=e"}));
  EXPECT_EQ(KeychainAccessor::shared()->accounts(kService, kGroup), std::vector<std::string>{"e"});
  EXPECT_EQ(inKeychain("other", "Other"), "2");
  // Still a single answer: emptying the queue does not tell the dropped write's listener again.
  EXPECT_EQ(heard, std::vector<bool>{false});
}

TEST_F(QueuedCredentialsTest, AUsersCredentialReadsAsTheKeychainWouldAfterTheWrites) {
  // The keychain reads "host|user" in lower case first, then as given; a deletion takes both.
  stored("h|Bob", "given");
  stored("h|carol", "lower");
  stored("h|Carol", "given");
  holdTheWriter();
  queued->savePassword("typed", kService, "h|bob", kGroup);
  queued->deletePasswordForAccount("h|Carol", kService, kGroup);
  queued->savePassword("new", kService, "h|Dave", kGroup);

  struct Case {
    std::string account;
    std::optional<std::string> password;
  };
  // "h|Bob" finds the waiting "h|bob" before its own stored "given". Deleting "h|Carol" hides both
  // spellings. "h|Dave" was saved only as given, so asking for "h|dave" finds nothing.
  const std::vector<Case> cases = {
      {"h|Bob", "typed"},        {"h|bob", "typed"}, {"h|Carol", std::nullopt},
      {"h|carol", std::nullopt}, {"h|Dave", "new"},  {"h|dave", std::nullopt},
  };
  for (const auto& [account, password] : cases) EXPECT_EQ(read(account), password) << account << " before";
  gated->open();
  queued->waitForWrites();
  for (const auto& [account, password] : cases) EXPECT_EQ(read(account), password) << account << " after";

  // A removal of the lower-case form alone leaves the form given readable once it is made.
  stored("h|Erin", "given");
  stored("h|erin", "lower");
  queued->deletePasswordForAccount("h|erin", kService, kGroup);
  EXPECT_EQ(read("h|Erin"), "given");
}

TEST_F(QueuedCredentialsTest, AWriteTheKeychainRefusesIsToldLoggedAndReadsAsBefore) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  const auto previousSink = platform::Log::setSink([&](const platform::LogRecord& record) {
    std::lock_guard lock(linesMutex);
    lines.push_back(record.message);
  });
  stored("a", "old");
  gated->refuseSaves = true;
  std::optional<bool> heard;
  queued->savePasswordAndReport("new", kService, "a", kGroup, [&](bool saved) { heard = saved; });
  gated->open();
  queued->waitForWrites();
  // Put back before the checks, since the sink refers to this test's locals and a failed ASSERT
  // returns early.
  platform::Log::setSink(previousSink);

  EXPECT_EQ(heard, false);
  EXPECT_EQ(read("a"), "old");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("new"), std::string::npos) << "no password in the log";
}

TEST_F(QueuedCredentialsTest, OffTheMainThreadAWriteIsMadeAtOnceUntilTheKeychainTurnsOutSlow) {
  // Joins before returning, so the work is off the main thread yet still in step with the test. A
  // write blocked at the gate would hang here.
  const auto offTheMainThread = [](const std::function<void()>& work) { std::thread(work).join(); };
  gated->open();
  // A fast keychain: made before the call returns, in the caller's thread.
  offTheMainThread([&] {
    EXPECT_TRUE(queued->addPassword("a", kService, "a", kGroup));
    EXPECT_EQ(gated->writes(), std::vector<std::string>{"add a=a"});
    EXPECT_FALSE(queued->writesPending());
  });

  // Behind a queued write to the same item, it waits its turn in the queue.
  gated->close();
  holdTheWriter();
  queued->savePassword("1", kService, "b", kGroup);  // the main thread's: queued
  // Returns although the gate is closed, which shows the write was queued. It takes the place of
  // the waiting "b=1", so only "save b=2" is recorded.
  offTheMainThread([&] { queued->savePassword("2", kService, "b", kGroup); });
  EXPECT_EQ(read("b"), "2");
  gated->open();
  queued->waitForWrites();
  EXPECT_EQ(gated->writes(), (std::vector<std::string>{"add a=a", "add held=x", "save b=2"}));
  EXPECT_EQ(inKeychain("b"), "2");

  // Writes that take long, several in a row: from then on, every write is queued.
  gated->writeTakes = QueuedCredentials::kSlowWrite.count();
  // Even the last of these is made at once; only the write after the full run is queued.
  for (int i = 0; i < QueuedCredentials::kSlowWritesInARow; ++i) {
    offTheMainThread([&] { queued->savePassword("slow", kService, "c" + std::to_string(i), kGroup); });
    EXPECT_EQ(inKeychain("c" + std::to_string(i)), "slow") << "made at once";
  }
  gated->close();
  offTheMainThread([&] {
    queued->deletePasswordForAccount("a", kService, kGroup);
    EXPECT_TRUE(queued->writesPending());
  });
  EXPECT_EQ(read("a"), std::nullopt);
  EXPECT_EQ(inKeychain("a"), "a") << "queued, not made";
  gated->open();
  queued->waitForWrites();
  EXPECT_EQ(inKeychain("a"), std::nullopt);
}

TEST_F(QueuedCredentialsTest, AWriteOffTheMainThreadMakesTheWritesQueuedBeforeItThenItsOwn) {
  gated->open();
  // The writer made the first write and is held in its listener: the next ones stay in the queue.
  std::mutex mutex;
  std::condition_variable changed;
  bool inListener = false;
  bool release = false;
  queued->savePasswordAndReport("1", kService, "a", kGroup, [&](bool) {
    std::unique_lock lock(mutex);
    inListener = true;
    changed.notify_all();
    // Waiting releases the test's mutex but keeps the writer busy in this call, with "save a=1"
    // already made.
    changed.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock lock(mutex);
    // Without this wait "save a=1" might still be queued, and the later deletion of "a" could
    // replace it.
    changed.wait(lock, [&] { return inListener; });
  }
  queued->savePassword("1", kService, "b", kGroup);
  queued->deletePasswordForAccount("a", kService, kGroup);
  std::thread([&] {
    queued->savePassword("2", kService, "b", kGroup);
    // Both writes to "b" appear: the calling thread first makes what was queued, "b=1" and the
    // deletion of "a", and then its own "b=2".
    EXPECT_EQ(gated->writes(), (std::vector<std::string>{"save a=1", "save b=1", "delete a", "save b=2"}))
        << "all made on this thread, in the order asked for";
  }).join();
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  queued->waitForWrites();
  // The released writer finds nothing left to do, so no write is made twice.
  EXPECT_EQ(gated->writes().size(), 4u);
  EXPECT_EQ(inKeychain("a"), std::nullopt);
  EXPECT_EQ(inKeychain("b"), "2");
}

}  // namespace
}  // namespace brenvold::testing
