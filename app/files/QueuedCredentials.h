// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/files/CredentialsAccessor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SerialQueue.h"

namespace brenvold {

/// A credential store that makes its writes on a thread of its own, in the order they were asked
/// for, so that no caller waits for the keychain to write: saving a list of thousands of shares
/// costs the main thread no keychain call, whatever each costs the keychain. Until a write is made,
/// reads find it here: a read sees every write asked for before it, as with the keychain itself.
///
/// Off the main thread, while the keychain writes quickly, a write is made at once on the caller's
/// thread, after a write under way (waited for up to `kSlowWrite`) and the queued writes, which that
/// thread makes first: for a keychain that takes microseconds (the in-memory one), recording a write
/// costs more than making it. While the last `kSlowWritesInARow` writes each took `kSlowWrite` or
/// longer, every write goes through the queue.
///
/// A write that a newer one to the same item replaces before it is made is not made (its `saved`
/// hears of the newer one); deleting every item of a service drops the writes to it that were not
/// made (their `saved` hear false). A write the keychain refuses is logged; the item then reads as the
/// keychain holds it. Thread-safe. Every write asked for is made before the object is destroyed.
class QueuedCredentials final : public CredentialsAccessor {
 public:
  /// Writes that take this long, so many in a row, mark the keychain as slow.
  static constexpr platform::Seconds kSlowWrite{0.002};
  static constexpr int kSlowWritesInARow = 3;

  explicit QueuedCredentials(std::shared_ptr<CredentialsAccessor> keychain,
                             std::shared_ptr<platform::Clock> clock = platform::Clock::system());
  ~QueuedCredentials() override;
  QueuedCredentials(const QueuedCredentials&) = delete;
  QueuedCredentials& operator=(const QueuedCredentials&) = delete;

  /// From the writes not made yet, else from the keychain. Rarely (a "host|user" account whose
  /// lower-case form has a pending change while the form as given has none) waits for the writes.
  std::optional<std::string> retrievePasswordForAccount(const std::string& account, const std::string& service,
                                                        const std::string& accessGroup) const override;
  /// Taken at once: true.
  bool savePassword(const std::string& password, const std::string& service, const std::string& account,
                    const std::string& accessGroup) override;
  void savePasswordAndReport(const std::string& password, const std::string& service, const std::string& account,
                             const std::string& accessGroup, Saved saved) override;
  /// Taken at once: true.
  bool addPassword(const std::string& password, const std::string& service, const std::string& account,
                   const std::string& accessGroup) override;
  void deletePasswordForAccount(const std::string& account, const std::string& service,
                                const std::string& accessGroup) override;
  void deleteAllPasswords(const std::string& service, const std::string& accessGroup) override;
  /// The keychain's accounts as the pending writes will leave them.
  std::vector<std::string> accounts(const std::string& service, const std::string& accessGroup) const override;

  /// Waits until every write asked for so far is made (or dropped).
  void waitForWrites() const;
  /// Writes are asked for and not made yet.
  bool writesPending() const;

 private:
  enum class Kind { add, save, remove };
  /// The newest write to one item that is not made yet.
  struct Pending {
    Kind kind = Kind::save;
    std::string password;
    std::uint64_t write = 0;
    std::vector<Saved> saved;
  };
  /// The pending writes of one service in one access group.
  struct Items {
    std::string service;
    std::string accessGroup;
    /// A deletion of every item is asked for and not made: the keychain's items do not count.
    bool cleared = false;
    std::uint64_t clearWrite = 0;
    std::unordered_map<std::string, Pending> pending;
  };
  /// A write in the order asked for; `account` is empty for a deletion of every item.
  struct Write {
    Items* items = nullptr;
    std::string account;
    std::uint64_t number = 0;
  };
  struct Outcome {
    std::vector<Saved> saved;
    bool taken = false;
  };

  /// The items of a service in an access group, made on first use and kept: there are few.
  Items& itemsOf(const std::string& service, const std::string& accessGroup) const;
  /// A save or add: made at once when it may be (`madeAtOnce`), its outcome told to `saved`; queued
  /// otherwise (true).
  bool writePassword(Kind kind, const std::string& password, const std::string& service, const std::string& account,
                     const std::string& accessGroup, Saved saved);
  /// Makes a write of `kind` on the keychain; whether it took it.
  bool onKeychain(Kind kind, const std::string& password, const std::string& service, const std::string& account,
                  const std::string& accessGroup);
  /// Records a write to `account` (of kind save or add) and queues it.
  void queueWrite(Kind kind, const std::string& password, const std::string& service, const std::string& account,
                  const std::string& accessGroup, Saved saved);
  /// Makes `write` on the keychain at once when the caller may wait for it (see the class); whether it did.
  bool madeAtOnce(const std::function<bool()>& write);
  /// Runs a write on the keychain; a long one marks the keychain as slow. Holds the turn.
  bool timed(const std::function<bool()>& write);
  /// Takes the turn to make writes on the keychain, waiting up to `patience` for it (none: as long
  /// as it takes); whether it was taken. Not locked.
  bool takeTurn(std::optional<std::chrono::microseconds> patience);
  /// Gives the turn back. Not locked.
  void giveTurnBack();
  /// The same, with `mutex_` held.
  void giveTurnBackLocked();
  /// Queues a write and starts the writer when it rests. Locked.
  void queueLocked(Items& items, std::string account, std::uint64_t number);
  /// On the writer: makes the queued writes until none is left.
  void drain();
  /// Makes one write unless newer ones replaced it; the outcome for its listeners. Holds the turn.
  Outcome make(const Write& write);

  std::shared_ptr<CredentialsAccessor> keychain_;
  std::shared_ptr<platform::Clock> clock_;
  mutable std::mutex mutex_;
  mutable std::condition_variable idle_;
  /// Taken while a write is taken from the queue and made on the keychain: the writes made at once
  /// and the writer's take turns, in the order asked for. (A flag under `mutex_`, not a timed mutex:
  /// a wait with a time limit on one is not seen by every race checker.)
  bool turnTaken_ = false;
  std::condition_variable turnFree_;
  mutable std::vector<std::unique_ptr<Items>> stores_;
  std::deque<Write> queue_;
  std::uint64_t lastWrite_ = 0;
  bool writing_ = false;
  /// Writes made at once that have not ended.
  int direct_ = 0;
  int slowInARow_ = 0;
  bool slow_ = false;
  // Last: it is destroyed first, so a write under way ends while the rest is still there.
  platform::SerialQueue writer_{"Keychain writes"};
};

}  // namespace brenvold
