// SPDX-License-Identifier: Apache-2.0
#include "app/files/QueuedCredentials.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "app/session/BrenvoldKeychainManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {
namespace {

constexpr std::string_view kLogCategory = "FileShares";

/// The items a read of `account` looks at, in order: for "host|user" the lower-cased user first (as
/// the keychain is read), then the account as given.
std::vector<std::string> formsOf(const std::string& account) {
  const auto bar = account.find('|');
  if (bar == std::string::npos) return {account};
  std::string lowered = account.substr(0, bar + 1) + BrenvoldKeychainManager::lowercased(account.substr(bar + 1));
  if (lowered == account) return {account};
  return {std::move(lowered), account};
}

}  // namespace

QueuedCredentials::QueuedCredentials(std::shared_ptr<CredentialsAccessor> keychain,
                                     std::shared_ptr<platform::Clock> clock)
    : keychain_(std::move(keychain)), clock_(std::move(clock)) {}

QueuedCredentials::~QueuedCredentials() { waitForWrites(); }

QueuedCredentials::Items& QueuedCredentials::itemsOf(const std::string& service, const std::string& accessGroup) const {
  const auto found = std::find_if(stores_.begin(), stores_.end(), [&](const std::unique_ptr<Items>& items) {
    return items->service == service && items->accessGroup == accessGroup;
  });
  if (found != stores_.end()) return **found;
  auto& items = stores_.emplace_back(std::make_unique<Items>());
  items->service = service;
  items->accessGroup = accessGroup;
  return *items;
}

std::optional<std::string> QueuedCredentials::retrievePasswordForAccount(const std::string& account,
                                                                         const std::string& service,
                                                                         const std::string& accessGroup) const {
  const auto forms = formsOf(account);
  // A form before this one has a removal pending: the keychain may still hold it.
  bool shadowed = false;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    bool laterPending = false;
    {
      std::lock_guard lock(mutex_);
      const Items& items = itemsOf(service, accessGroup);
      if (const auto found = items.pending.find(forms[i]); found != items.pending.end()) {
        if (found->second.kind != Kind::remove) return found->second.password;
        shadowed = true;
        continue;
      }
      if (items.cleared) continue;
      laterPending = i + 1 < forms.size() && items.pending.contains(forms[i + 1]);
    }
    // This form is as the keychain holds it. The keychain reads the lower-cased form before the one
    // given, so the form given alone cannot be read past a pending removal of the other: the writes
    // go first.
    if (shadowed) {
      waitForWrites();
      return keychain_->retrievePasswordForAccount(account, service, accessGroup);
    }
    if (!laterPending) return keychain_->retrievePasswordForAccount(account, service, accessGroup);
    // The lower-cased form, which reads only itself.
    if (auto password = keychain_->retrievePasswordForAccount(forms[i], service, accessGroup)) return password;
  }
  return std::nullopt;
}

bool QueuedCredentials::savePassword(const std::string& password, const std::string& service,
                                     const std::string& account, const std::string& accessGroup) {
  return writePassword(Kind::save, password, service, account, accessGroup, nullptr);
}

void QueuedCredentials::savePasswordAndReport(const std::string& password, const std::string& service,
                                              const std::string& account, const std::string& accessGroup, Saved saved) {
  writePassword(Kind::save, password, service, account, accessGroup, std::move(saved));
}

bool QueuedCredentials::addPassword(const std::string& password, const std::string& service, const std::string& account,
                                    const std::string& accessGroup) {
  return writePassword(Kind::add, password, service, account, accessGroup, nullptr);
}

bool QueuedCredentials::writePassword(Kind kind, const std::string& password, const std::string& service,
                                      const std::string& account, const std::string& accessGroup, Saved saved) {
  bool taken = true;
  if (!madeAtOnce([&] { return taken = onKeychain(kind, password, service, account, accessGroup); })) {
    queueWrite(kind, password, service, account, accessGroup, std::move(saved));
    return true;
  }
  if (saved) saved(taken);
  return taken;
}

bool QueuedCredentials::onKeychain(Kind kind, const std::string& password, const std::string& service,
                                   const std::string& account, const std::string& accessGroup) {
  switch (kind) {
    case Kind::add:
      return keychain_->addPassword(password, service, account, accessGroup);
    case Kind::save:
      return keychain_->savePassword(password, service, account, accessGroup);
    case Kind::remove:
      keychain_->deletePasswordForAccount(account, service, accessGroup);
      return true;
  }
  return true;
}

bool QueuedCredentials::madeAtOnce(const std::function<bool()>& write) {
  if (platform::RunLoop::isMainThread()) return false;
  {
    // A slow keychain keeps its caller waiting no longer.
    std::lock_guard lock(mutex_);
    if (slow_) return false;
  }
  // A write under way on the keychain is waited for as long as a quick one takes; past that, this
  // one is queued after it.
  if (!takeTurn(std::chrono::duration_cast<std::chrono::microseconds>(kSlowWrite))) return false;
  {
    std::lock_guard lock(mutex_);
    if (slow_) {
      giveTurnBackLocked();
      return false;
    }
    ++direct_;
  }
  // The writes queued before this one go first, made here while the keychain stays quick: a caller
  // that writes many items does not hand each to the writer once one of them had to wait.
  bool made = true;
  std::vector<Outcome> outcomes;
  for (;;) {
    Write queued;
    {
      std::lock_guard lock(mutex_);
      if (slow_) {
        made = false;
        break;
      }
      if (queue_.empty()) break;
      queued = std::move(queue_.front());
      queue_.pop_front();
    }
    outcomes.push_back(make(queued));
  }
  if (made) timed(write);
  giveTurnBack();
  // Their listeners hear of them once the keychain is free again: one that writes is not held up.
  for (const auto& outcome : outcomes) {
    for (const auto& saved : outcome.saved) saved(outcome.taken);
  }
  std::lock_guard lock(mutex_);
  if (--direct_ == 0 && !writing_) idle_.notify_all();
  return made;
}

bool QueuedCredentials::timed(const std::function<bool()>& write) {
  const auto start = clock_->now();
  const bool taken = write();
  const bool long_ = clock_->now() - start >= kSlowWrite;
  std::lock_guard lock(mutex_);
  // One long write may be the machine's (a page fault, another program); several in a row are the keychain's.
  slowInARow_ = long_ ? slowInARow_ + 1 : 0;
  slow_ = slowInARow_ >= kSlowWritesInARow;
  return taken;
}

bool QueuedCredentials::takeTurn(std::optional<std::chrono::microseconds> patience) {
  std::unique_lock lock(mutex_);
  const auto free = [this] { return !turnTaken_; };
  if (!patience) {
    turnFree_.wait(lock, free);
  } else if (!turnFree_.wait_for(lock, *patience, free)) {
    return false;
  }
  turnTaken_ = true;
  return true;
}

void QueuedCredentials::giveTurnBack() {
  std::lock_guard lock(mutex_);
  giveTurnBackLocked();
}

void QueuedCredentials::giveTurnBackLocked() {
  turnTaken_ = false;
  turnFree_.notify_one();
}

void QueuedCredentials::queueWrite(Kind kind, const std::string& password, const std::string& service,
                                   const std::string& account, const std::string& accessGroup, Saved saved) {
  std::lock_guard lock(mutex_);
  Items& items = itemsOf(service, accessGroup);
  const auto number = ++lastWrite_;
  // A write not made yet is replaced; its listeners hear of this one, which sets the item in its place.
  Pending& pending = items.pending[account];
  pending.kind = kind;
  pending.password = password;
  pending.write = number;
  if (saved) pending.saved.push_back(std::move(saved));
  queueLocked(items, account, number);
}

void QueuedCredentials::deletePasswordForAccount(const std::string& account, const std::string& service,
                                                 const std::string& accessGroup) {
  if (madeAtOnce([&] { return onKeychain(Kind::remove, {}, service, account, accessGroup); })) return;
  std::vector<Saved> dropped;
  {
    std::lock_guard lock(mutex_);
    Items& items = itemsOf(service, accessGroup);
    const auto number = ++lastWrite_;
    // The keychain deletes both forms of a "host|user" account.
    for (const auto& form : formsOf(account)) {
      Pending& pending = items.pending[form];
      std::move(pending.saved.begin(), pending.saved.end(), std::back_inserter(dropped));
      pending = Pending{.kind = Kind::remove, .password = {}, .write = number, .saved = {}};
    }
    queueLocked(items, account, number);
  }
  for (const auto& saved : dropped) saved(false);
}

void QueuedCredentials::deleteAllPasswords(const std::string& service, const std::string& accessGroup) {
  std::vector<Saved> dropped;
  {
    std::lock_guard lock(mutex_);
    Items& items = itemsOf(service, accessGroup);
    const auto number = ++lastWrite_;
    for (auto& [account, pending] : items.pending) {
      std::move(pending.saved.begin(), pending.saved.end(), std::back_inserter(dropped));
    }
    // The writes queued before are dropped as they come up: none has an item left to write.
    items.pending.clear();
    items.cleared = true;
    items.clearWrite = number;
    queueLocked(items, std::string(), number);
  }
  for (const auto& saved : dropped) saved(false);
}

std::vector<std::string> QueuedCredentials::accounts(const std::string& service, const std::string& accessGroup) const {
  enum class Change { set, setAndListed, removed };
  std::vector<std::string> out;
  std::unordered_map<std::string, Change> changes;
  {
    std::lock_guard lock(mutex_);
    const Items& items = itemsOf(service, accessGroup);
    changes.reserve(items.pending.size());
    for (const auto& [account, pending] : items.pending) {
      if (items.cleared && pending.kind != Kind::remove) out.push_back(account);
      changes.emplace(account, pending.kind == Kind::remove ? Change::removed : Change::set);
    }
    if (items.cleared) return out;
  }
  for (auto& account : keychain_->accounts(service, accessGroup)) {
    const auto change = changes.find(account);
    if (change == changes.end()) {
      out.push_back(std::move(account));
    } else if (change->second == Change::set) {
      change->second = Change::setAndListed;
      out.push_back(std::move(account));
    }
  }
  for (const auto& [account, change] : changes) {
    if (change == Change::set) out.push_back(account);
  }
  return out;
}

void QueuedCredentials::waitForWrites() const {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !writing_ && direct_ == 0; });
}

bool QueuedCredentials::writesPending() const {
  std::lock_guard lock(mutex_);
  return writing_ || direct_ > 0;
}

void QueuedCredentials::queueLocked(Items& items, std::string account, std::uint64_t number) {
  queue_.push_back(Write{.items = &items, .account = std::move(account), .number = number});
  if (writing_) return;
  writing_ = true;
  writer_.async([this] { drain(); });
}

void QueuedCredentials::drain() {
  for (;;) {
    Outcome outcome;
    {
      // Taken before the queue is looked at: a caller that makes queued writes itself (madeAtOnce)
      // takes them in turn with this one, in the order they were queued.
      takeTurn(std::nullopt);
      Write write;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
          writing_ = false;
          giveTurnBackLocked();
          idle_.notify_all();
          return;
        }
        write = std::move(queue_.front());
        queue_.pop_front();
      }
      outcome = make(write);
      giveTurnBack();
    }
    for (const auto& saved : outcome.saved) saved(outcome.taken);
  }
}

QueuedCredentials::Outcome QueuedCredentials::make(const Write& write) {
  Items& items = *write.items;
  if (write.account.empty()) {
    {
      std::lock_guard lock(mutex_);
      if (items.clearWrite != write.number) return {};  // a newer deletion of every item follows
    }
    keychain_->deleteAllPasswords(items.service, items.accessGroup);
    std::lock_guard lock(mutex_);
    if (items.clearWrite == write.number) items.cleared = false;
    return {};
  }
  const auto forms = formsOf(write.account);
  Kind kind = Kind::save;
  std::string password;
  {
    std::lock_guard lock(mutex_);
    const auto mine = std::find_if(forms.begin(), forms.end(), [&](const std::string& form) {
      const auto found = items.pending.find(form);
      return found != items.pending.end() && found->second.write == write.number;
    });
    // Newer writes replaced it: they set the item.
    if (mine == forms.end()) return {};
    const Pending& pending = items.pending.find(*mine)->second;
    kind = pending.kind;
    password = pending.password;
  }
  const bool taken = timed([&] { return onKeychain(kind, password, items.service, write.account, items.accessGroup); });
  if (!taken) platform::Log::error(kLogCategory, "The keychain did not take a password; the item stays as it was");
  Outcome outcome{.saved = {}, .taken = taken};
  // Read from the keychain from now on, unless a newer write came meanwhile.
  std::lock_guard lock(mutex_);
  for (const auto& form : forms) {
    const auto found = items.pending.find(form);
    if (found == items.pending.end() || found->second.write != write.number) continue;
    std::move(found->second.saved.begin(), found->second.saved.end(), std::back_inserter(outcome.saved));
    items.pending.erase(found);
  }
  return outcome;
}

}  // namespace brenvold
