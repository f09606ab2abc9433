// SPDX-License-Identifier: Apache-2.0
#include "app/files/ShareManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "app/session/BrenvoldKeychainManager.h"
#include "app/support/MainQueue.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OptionalText.h"
#include "platform/foundation/PositionTable.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"

namespace brenvold {
namespace {

using platform::PositionTable;
using platform::PropertyList;
using platform::textOf;
using platform::viewOf;

constexpr std::string_view kLogCategory = "FileShares";

const std::string& service() {
  static const std::string name(kFilesKeychainService);
  return name;
}

const std::string& group() {
  static const std::string name(filesAccessGroup);
  return name;
}

bool namesSingleSignOnAccount(const std::optional<std::string_view>& passwordId) {
  return passwordId && passwordId->find('|') != std::string_view::npos;
}

/// The stored share's password is an item of its own that the server managed (not the user's
/// single-sign-on credential).
bool hasManagedItem(const Share::StoredForm& share) {
  return share.passwordId && !share.useSingleSignOn && !namesSingleSignOnAccount(share.passwordId) &&
         share.passwordManaged;
}

/// What two addresses of one share have alike: the address, where it parses as a URL (a URL is the
/// text it was read from); none for every address that does not parse.
std::optional<std::string> addressOf(std::string address) {
  if (!platform::URL::parses(address)) return std::nullopt;
  return std::optional<std::string>(std::move(address));
}

using UserName = std::optional<std::string_view>;

/// The stored shares of one address (or one path), in their order: how many, the first, and the first
/// of each user name.
struct StoredShares {
  std::size_t count = 0;
  const Share::StoredForm* first = nullptr;
  std::map<UserName, const Share::StoredForm*> firstOfUser;

  void add(const Share::StoredForm& share) {
    if (count++ == 0) first = &share;
    firstOfUser.try_emplace(share.username, &share);
  }
};

/// The stored shares whose item takes the server's password, by address (or none: addresses that
/// don't parse) and user name; each key's shares in their order. Each item is taken once, also when
/// two stored shares name it. Found through flat tables of positions: a long list costs no node per
/// share.
class ManagedItems {
 public:
  static constexpr std::size_t kNone = PositionTable::kNone;

  /// Room for `count` shares.
  void reserve(std::size_t count) { entries_.reserve(count); }

  /// Adds a stored share (which has a password identifier) with its address; in the list's order.
  void add(const Share::StoredForm& share, std::optional<std::string> address) {
    entries_.push_back({&share, std::move(address)});
  }

  /// Indexes what was added; before the first `keyOf`.
  void index() {
    byKey_ = PositionTable(entries_.size());
    PositionTable byItem(entries_.size());
    taken_.assign(entries_.size(), false);
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      Entry& entry = entries_[at];
      const std::size_t first =
          byKey_.insert(keyHash(viewOf(entry.address), entry.share->username), at,
                        [&](std::size_t other) { return hasKey(other, viewOf(entry.address), entry.share->username); });
      entry.key = first;
      if (first == at) {
        entry.cursor = at;
      } else {
        entries_[entries_[first].last].next = at;
      }
      entries_[first].last = at;
      const std::string_view id = *entry.share->passwordId;
      entry.item = byItem.insert(std::hash<std::string_view>()(id), at,
                                 [&](std::size_t other) { return *entries_[other].share->passwordId == id; });
    }
  }

  /// The key of `address` and `username`: kNone when no stored share has it.
  std::size_t keyOf(const std::optional<std::string_view>& address, const UserName& username) const {
    return byKey_.find(keyHash(address, username), [&](std::size_t at) { return hasKey(at, address, username); });
  }

  /// The key of the entry `at` when it is that of `address` and `username`: kNone otherwise, also past
  /// the last entry. (`keyOf` for a list that comes in the order it was stored, without a look in the
  /// index.)
  std::size_t keyAt(std::size_t at, const std::optional<std::string_view>& address, const UserName& username) const {
    return at < entries_.size() && hasKey(at, address, username) ? entries_[at].key : kNone;
  }

  /// The key's first entry whose item is not taken yet, its item now taken; kNone when every one is.
  std::size_t take(std::size_t key) {
    std::size_t& at = entries_[key].cursor;
    for (; at != kNone; at = entries_[at].next) {
      if (taken_[entries_[at].item]) continue;
      taken_[entries_[at].item] = true;
      const std::size_t taken = at;
      at = entries_[at].next;
      return taken;
    }
    return kNone;
  }

  /// The password identifier of the entry `at`, lent by the stored list.
  std::string_view idAt(std::size_t at) const { return *entries_[at].share->passwordId; }

 private:
  struct Entry {
    const Share::StoredForm* share;
    std::optional<std::string> address;
    std::size_t key = kNone;     ///< its key: the key's first entry
    std::size_t next = kNone;    ///< the next entry of its key
    std::size_t item = kNone;    ///< the first entry of its password identifier
    std::size_t cursor = kNone;  ///< of a key's first entry: its first entry not passed yet
    std::size_t last = kNone;    ///< of a key's first entry: its last entry
  };

  static std::size_t keyHash(const std::optional<std::string_view>& address,
                             const std::optional<std::string_view>& user) {
    return PositionTable::hashOf(address) * 31 + PositionTable::hashOf(user);
  }
  bool hasKey(std::size_t at, const std::optional<std::string_view>& address, const UserName& username) const {
    return viewOf(entries_[at].address) == address && entries_[at].share->username == username;
  }

  std::vector<Entry> entries_;
  PositionTable byKey_{0};
  std::vector<bool> taken_;  ///< by an item's first entry
};

std::string readFile(const std::filesystem::path& path) {
  auto text = platform::FileManager::defaultManager().contentsOfFile(path);
  return text ? std::move(text.value()) : std::string();
}

/// Copies the defaults file beside as "<file>.corrupt" (or "<file>.corrupt-N" when that holds
/// something else); nothing when an identical copy is there already. In the data home, no link is
/// followed and only its own files are read.
void keepAside(const platform::UserDefaults& defaults, const std::string& why) {
  if (!defaults.file()) {
    platform::Log::error(kLogCategory, "The stored share list " + why);
    return;
  }
  namespace fs = std::filesystem;
  const auto& files = platform::FileManager::defaultManager();
  const fs::path& file = *defaults.file();
  const std::string content = readFile(file);
  fs::path aside = file.string() + ".corrupt";
  for (int n = 2; files.fileExists(aside); ++n) {
    if (readFile(aside) == content) return;
    aside = file.string() + ".corrupt-" + std::to_string(n);
  }
  const auto error = files.copyItem(file, aside);
  platform::Log::error(kLogCategory, "The stored share list " + why +
                                         (error ? "; it could not be kept beside: " + error->message
                                                : "; the file was kept as " + aside.string()));
}

}  // namespace

ShareManager::ShareManager(std::shared_ptr<ShareManagerDataSource> dataSource,
                           std::shared_ptr<SMBConnectionChecker> smbConnectionChecker,
                           std::shared_ptr<WebDAVConnectionChecker> webDAVConnectionChecker, Environment environment)
    : smbConnectionChecker_(std::move(smbConnectionChecker)),
      webDAVConnectionChecker_(std::move(webDAVConnectionChecker)),
      dataSource_(std::move(dataSource)),
      environment_(std::move(environment)) {
  if (!environment_.background) environment_.background = &platform::ConcurrentQueue::background();
  if (!environment_.smbChecks) environment_.smbChecks = &smbCheckQueue();
  if (!environment_.fileProvider) environment_.fileProvider = &platform::FileProviderManager::defaultManager();
  if (!environment_.appGroupDefaultsSupplier) {
    environment_.appGroupDefaultsSupplier = [] { return platform::UserDefaults::suite(filesAccessGroup); };
  }
  // The checks under way are stopped at the user's end, each with its program; the programs that
  // wait for a check end too.
  if (environment_.session && smbConnectionChecker_) {
    restAtUserEnd_ =
        session().sessionToken().stopOnEnd([checker = smbConnectionChecker_, queue = environment_.smbChecks] {
          queue->async([checker] { checker->rest(); });
        });
  }
}

platform::ConcurrentQueue& ShareManager::smbCheckQueue() {
  // Never destroyed: its thread may be inside a check when the process ends.
  static auto* queue = new platform::ConcurrentQueue("SMB checks", ShareCheckQueue::kChecksAtOnce);
  return *queue;
}

void ShareManager::setShares(ShareList shares) {
  platform::RunLoop::assertMainThread();
  shares_ = std::move(shares);
  ++listEdits_;
}

void ShareManager::addListener(const std::shared_ptr<ShareRefreshListener>& listener) {
  platform::RunLoop::assertMainThread();
  listeners_.push_back(Listener{listener});
}

void ShareManager::reloadShares() {
  platform::RunLoop::assertMainThread();
  if (!session().isEnrolled()) return load(std::nullopt);
  // One fetch at a time: the list is fetched again once the one under way ends. An answer that has not
  // come yet is dropped then, unread, and its request stopped: the fetch after it stands for it.
  if (fetch_) {
    auto waiting = Fetch::waiting;
    if (fetch_->state.compare_exchange_strong(waiting, Fetch::superseded) && stopFetch_) stopFetch_();
    fetchAgain_ = true;
    return;
  }
  auto fetch = fetch_ = std::make_shared<Fetch>();
  // The stored list is read (off the main thread) before the server's is fetched: the text of a long
  // one is gone before the answer's shares are made, and the merge finds it read.
  environment_.background->async(
      [weak = weak_from_this(), fetch, inputs = loadInputs(), defaults = environment_.appGroupDefaultsSupplier] {
        defaults();
        postToMain([weak, fetch, inputs] {
          if (auto self = weak.lock()) self->sendFetch(fetch, inputs);
        });
      });
}

void ShareManager::sendFetch(const std::shared_ptr<Fetch>& fetch, const LoadInputs& inputs) {
  // Asked for again meanwhile, or the user has left: nothing is sent for this one.
  if (fetch->state != Fetch::waiting || !inputs.token.current()) return loadEnded();
  std::weak_ptr<ShareManager> weak = weak_from_this();
  stopFetch_ = dataSource_->loadServerShares(
      [weak, fetch, inputs, queue = environment_.background](std::optional<ShareList> shares) mutable {
        auto waiting = Fetch::waiting;
        const bool dropped = !fetch->state.compare_exchange_strong(waiting, Fetch::answered);
        if (dropped) shares.reset();
        if (dropped || !shares || shares->empty()) {
          // Always a task of its own, also on the main thread: the answer and its records are gone by then.
          postToMain([weak, token = inputs.token, dropped, shares = std::move(shares)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            // The shares of a session that has ended (its clean-up ran at the logout) are not taken.
            if (!dropped && token.current()) self->load(std::move(shares));
            self->loadEnded();
          });
          return;
        }
        // Made ready where the answer came (off the main thread); the main thread takes it whole.
        auto prepared = prepare(std::move(*shares), inputs);
        postToMain([weak, inputs, queue, prepared = std::move(prepared)]() mutable {
          auto self = weak.lock();
          if (!self) {
            if (prepared) abandon(std::move(*prepared), inputs.credentials, queue);
            return;
          }
          if (prepared) self->adopt(std::move(*prepared), inputs.token);
          self->loadEnded();
        });
      });
}

void ShareManager::loadEnded() {
  fetch_.reset();
  stopFetch_ = nullptr;
  if (std::exchange(fetchAgain_, false) && session().sessionToken().current()) reloadShares();
}

ShareManager::LoadInputs ShareManager::loadInputs() const {
  return {.userName = session().signedInUserName(),
          .serverUrl = session().serverUrl(),
          .token = session().sessionToken(),
          .credentials = environment_.credentials,
          .defaults = environment_.appGroupDefaultsSupplier,
          .edits = listEdits_,
          .itemsCleared = itemsCleared_};
}

std::optional<ShareManager::PreparedLoad> ShareManager::prepare(ShareList serverShares, const LoadInputs& inputs) {
  PreparedLoad prepared;
  prepared.edits = inputs.edits;
  prepared.itemsCleared = inputs.itemsCleared;
  // Nothing more goes to the keychain for a user who has left or whose items the logout clears; what
  // did is taken back. (A write just past this look may land after the clean-up's: the next look
  // takes it back.)
  const auto ended = [&] { return !inputs.token.current() || inputs.itemsCleared->load(); };
  const auto defaults = inputs.defaults();
  StoredList stored = readStored(defaults);
  merge(serverShares, stored.shares);
  for (auto& share : serverShares) {
    if (!share->useSingleSignOn()) continue;
    share->setUsername(inputs.userName);
    share->setNewPassword(singleSignOnCredential(*inputs.credentials, inputs.serverUrl, inputs.userName));
  }
  if (defaults) {
    for (auto& share : serverShares) {
      if (ended()) {
        abandon(std::move(prepared), inputs.credentials, nullptr);
        return std::nullopt;
      }
      storePassword(*inputs.credentials, *share, inputs.serverUrl, &prepared.addedItems, &prepared.savedItems);
    }
    if (ended()) {
      abandon(std::move(prepared), inputs.credentials, nullptr);
      return std::nullopt;
    }
  }
  prepared.droppedItems = droppedManagedItems(stored.shares, serverShares);
  // Let go before the new list is packed: the stored list and the packed one are not held at once
  // (unless the store still holds it).
  stored = {};
  if (defaults) {
    prepared.stored = platform::UserDefaults::packDictionaries(
        serverShares.size(),
        [&](std::size_t i, platform::UserDefaults::PackedDictionary& stored) { serverShares[i]->writeStored(stored); });
  }
  prepared.shares = std::move(serverShares);
  return prepared;
}

void ShareManager::abandon(PreparedLoad prepared, const std::shared_ptr<CredentialsAccessor>& credentials,
                           platform::DispatchQueue* queue) {
  auto forget = [credentials, items = std::move(prepared.addedItems), saved = std::move(prepared.savedItems),
                 cleared = std::move(prepared.itemsCleared), shares = std::move(prepared.shares)] {
    deleteItems(*credentials, items);
    if (cleared->load()) deleteItems(*credentials, saved);
  };
  if (queue) return queue->async(std::move(forget));
  forget();
}

void ShareManager::adopt(PreparedLoad prepared, const UserLifetime::Token& token) {
  platform::RunLoop::assertMainThread();
  if (!token.current()) return abandon(std::move(prepared), environment_.credentials, environment_.background);
  if (prepared.edits != listEdits_) {
    // The stored list it was merged with is not the one now: a fresh answer is merged with this one.
    abandon(std::move(prepared), environment_.credentials, environment_.background);
    return reloadShares();
  }
  take(std::move(prepared));
}

void ShareManager::take(PreparedLoad prepared) {
  sharesAreManaged_ = true;
  ++listEdits_;
  ShareList replaced = std::exchange(shares_, std::move(prepared.shares));
  if (prepared.stored) {
    if (auto defaults = openDefaults()) {
      defaults->setArray(std::move(*prepared.stored), kSharesKey);
      announceSaved();
    }
  }
  // The new list refers to none of them: their deletion cannot overtake a write of the list's own.
  if (!prepared.droppedItems.empty()) {
    environment_.background->async([credentials = environment_.credentials, items = std::move(prepared.droppedItems)] {
      deleteItems(*credentials, items);
    });
  }
  checkLoadedShares();
  // The shares of the list replaced go off the main thread, unless a screen still holds them.
  environment_.background->async([replaced = std::move(replaced)] {});
}

void ShareManager::load(std::optional<ShareList> serverShares) {
  platform::RunLoop::assertMainThread();
  if (serverShares && !serverShares->empty()) {
    // The road of a fetched list, made ready here.
    if (auto prepared = prepare(std::move(*serverShares), loadInputs())) take(std::move(*prepared));
    return;
  }
  const StoredList stored = readStored(openDefaults());
  shares_.clear();
  for (const auto& form : stored.shares) {
    if (auto share = Share::fromStored(form); share->isUserShare()) shares_.push_back(std::move(share));
  }

  const auto name = session().signedInUserName();
  for (auto& share : shares_) {
    if (!share->useSingleSignOn()) continue;
    share->setUsername(name);
    share->setNewPassword(singleSignOnCredential(name));
  }
  ++listEdits_;
  save();
  deleteDroppedManagedPasswords(stored.shares);
  checkLoadedShares();
}

void ShareManager::checkLoadedShares() {
  // The waiting checks of the shares this load dropped never start.
  checks_->dropWaitingBut(shares_);

  auto checks = std::make_shared<platform::DispatchGroup>();
  for (std::size_t i = 0; i < shares_.size(); ++i) checks->enter();
  std::weak_ptr<ShareManager> weak = weak_from_this();
  // Checks stopped by the user's end answer too; the listeners hear nothing of them, nor of a
  // load that a newer one replaced.
  checks->notify(platform::DispatchQueue::main(), [weak, token = session().sessionToken(), load = ++loads_] {
    if (auto self = weak.lock(); self && token.current() && self->loads_ == load) self->notifyListeners();
  });
  // A share that names no user cannot be signed in to: its check would answer at once that its
  // configuration is not valid. It is told so here, without a turn among the checks (a list may
  // name many such shares), and the list is saved once for all of them.
  ShareList withoutUser;
  withoutUser.reserve(static_cast<std::size_t>(
      std::count_if(shares_.begin(), shares_.end(), [](const SharePtr& share) { return !share->username(); })));
  for (const auto& share : shares_) {
    if (share->username()) {
      startCheck(share, [checks](const SharePtr&) { checks->leave(); });
    } else {
      withoutUser.push_back(share);
    }
  }
  recordCheckResult(ShareConnectionError{ShareConnectionError::Kind::shareConfigurationInvalid}, withoutUser);
  for (std::size_t i = 0; i < withoutUser.size(); ++i) checks->leave();
}

void ShareManager::merge(ShareList& serverShares) const { merge(serverShares, readStored(openDefaults()).shares); }

void ShareManager::merge(ShareList& serverShares, const std::vector<Share::StoredForm>& stored) {
  if (stored.empty()) return;
  // The stored shares indexed once, each address parsed once, and only the indexes that the server's
  // shares look in: the server's list is matched in time linear in the two lists. A stored address
  // is its key when it parses; a server's address found among the keys parses too, so only one not
  // found is parsed, to look among the addresses that don't.
  const bool anyManaged = std::any_of(serverShares.begin(), serverShares.end(), [](const SharePtr& share) {
    return !share->useSingleSignOn() && share->passwordManaged();
  });
  const bool anyOther = std::any_of(serverShares.begin(), serverShares.end(), [](const SharePtr& share) {
    return !share->useSingleSignOn() && !share->passwordManaged();
  });
  ManagedItems managedItems;
  if (anyManaged) managedItems.reserve(stored.size());
  std::map<std::optional<std::string>, StoredShares> byAddress;
  std::map<std::string, StoredShares> byPath;
  for (const auto& share : stored) {
    const bool managed = anyManaged && hasManagedItem(share);
    if (!managed && !anyOther) continue;
    auto address = addressOf(Share::connectionUrlString(share.shareProtocol, share.path, share.username));
    if (!anyOther) {
      // Only the managed ones come here.
      managedItems.add(share, std::move(address));
      continue;
    }
    if (managed) managedItems.add(share, address);
    byAddress[std::move(address)].add(share);
    byPath[std::string(share.path)].add(share);
  }
  managedItems.index();
  // A list that comes in the order it was stored finds each share's key at the entry after the one
  // taken last.
  std::size_t expected = 0;
  for (auto& server : serverShares) {
    if (server->useSingleSignOn()) continue;
    if (server->passwordManaged()) {
      // The server sends its password with every list: it goes into the item that the same share
      // already has, so that the keychain holds one item per share however often the list comes.
      const std::string address = server->connectionUrlString();
      const UserName user = viewOf(server->username());
      auto key = managedItems.keyAt(expected, address, user);
      if (key == ManagedItems::kNone) key = managedItems.keyOf(address, user);
      if (key == ManagedItems::kNone && !platform::URL::parses(address)) key = managedItems.keyOf(std::nullopt, user);
      if (key == ManagedItems::kNone) continue;
      const std::size_t taken = managedItems.take(key);
      if (taken == ManagedItems::kNone) continue;
      server->setPasswordId(std::string(managedItems.idAt(taken)));
      expected = taken + 1;
      continue;
    }
    const bool byItsPath = !server->username() && server->path().find(kUserNamePlaceholder) != std::string::npos;
    const StoredShares* candidates = nullptr;
    if (byItsPath) {
      const auto it = byPath.find(server->path());
      if (it != byPath.end()) candidates = &it->second;
    } else {
      const std::string address = server->connectionUrlString();
      auto it = byAddress.find(address);
      if (it == byAddress.end() && !platform::URL::parses(address)) it = byAddress.find(std::nullopt);
      if (it != byAddress.end()) candidates = &it->second;
    }
    if (server->username()) {
      server->setPasswordId(std::nullopt);
      if (!candidates) continue;
      const auto same = candidates->firstOfUser.find(viewOf(server->username()));
      if (same != candidates->firstOfUser.end()) server->setPasswordId(textOf(same->second->passwordId));
    } else if (candidates && candidates->count == 1) {
      server->setUsername(textOf(candidates->first->username));
      server->setPasswordId(textOf(candidates->first->passwordId));
    }
  }
}

void ShareManager::deleteDroppedManagedPasswords(const std::vector<Share::StoredForm>& stored) {
  deleteItems(credentials(), droppedManagedItems(stored, shares_));
}

void ShareManager::deleteItems(CredentialsAccessor& credentials, const std::vector<std::string>& items) {
  for (const auto& item : items) credentials.deletePasswordForAccount(item, service(), group());
}

std::string ShareManager::singleSignOnAccount(const std::string& serverUrl, const std::string& username) {
  return serverUrl + "|" + BrenvoldKeychainManager::lowercased(username);
}

std::vector<std::string> ShareManager::droppedManagedItems(const std::vector<Share::StoredForm>& stored,
                                                           const ShareList& list) {
  // A first load stored no managed item: the new list's names are not gathered for nothing.
  const bool anyManaged = std::any_of(stored.begin(), stored.end(), hasManagedItem);
  if (!anyManaged) return {};
  const auto idOf = [&](std::size_t at) -> const std::string& { return *list[at]->passwordId(); };
  // The list's names are indexed when one is not found where the list's order puts it: a list kept
  // in its order needs no index.
  std::optional<PositionTable> kept;
  const auto indexed = [&]() -> const PositionTable& {
    if (kept) return *kept;
    kept.emplace(list.size());
    for (std::size_t at = 0; at < list.size(); ++at) {
      if (!list[at]->passwordId()) continue;
      kept->insert(std::hash<std::string_view>()(idOf(at)), at,
                   [&](std::size_t other) { return idOf(other) == idOf(at); });
    }
    return *kept;
  };
  std::vector<std::string> dropped;
  std::size_t expected = 0;  // behind the list's share that held the last name found
  for (const auto& share : stored) {
    if (!hasManagedItem(share)) continue;
    const std::string_view id = *share.passwordId;
    std::size_t at = expected;
    if (at >= list.size() || list[at]->passwordId() != id) {
      const auto same = [&](std::size_t other) { return idOf(other) == id; };
      at = indexed().find(std::hash<std::string_view>()(id), same);
    }
    if (at == PositionTable::kNone) {
      dropped.emplace_back(id);
    } else {
      expected = at + 1;
    }
  }
  return dropped;
}

void ShareManager::checkConnection(const SharePtr& share, CheckCompletion completion) {
  platform::RunLoop::assertMainThread();
  startCheck(share, std::move(completion));
}

void ShareManager::startCheck(const SharePtr& share, CheckCompletion completion) {
  std::weak_ptr<ShareManager> weak = weak_from_this();
  const auto token = session().sessionToken();
  auto start = [share, weak, token, completion](std::function<void()> finished) {
    auto self = weak.lock();
    if (!self) return;
    const bool webDAV = share->shareProtocol() == Share::ShareProtocol::webDAV;
    std::shared_ptr<ShareConnectionChecker> checker =
        webDAV ? std::shared_ptr<ShareConnectionChecker>(self->webDAVConnectionChecker_) : self->smbConnectionChecker_;
    // The check reads a copy: the share itself is changed on the main thread only.
    auto copy = std::make_shared<const Share>(*share);
    // The user's end stops the check at whatever step it is.
    auto stop = std::make_shared<CheckStop>();
    const auto id = ++self->lastCheck_;
    self->checksUnderWay_.emplace(id, CheckUnderWay{token.stopOnEnd([stop] { stop->stop(); }), stop});
    // On the main thread: the result is recorded while the share's user is there.
    auto answer = [share, weak, token, id, completion, stop,
                   finished = std::move(finished)](std::optional<ShareCheckResult> result) {
      postToMain([share, weak, token, id, completion, stop, finished, result = std::move(result)] {
        auto self = weak.lock();
        if (self) self->checksUnderWay_.erase(id);
        // A stopped check (the user's end, the program's) found nothing about the share.
        const bool recorded = self && result && token.current() && !stop->stopped();
        if (recorded) self->recordCheckResult(*result, share);
        if (completion) completion(recorded ? share : nullptr);
        finished();
        if (self) self->restWhenIdle();
      });
    };
    auto* queue = webDAV ? self->environment_.background : self->environment_.smbChecks;
    queue->async([checker, copy, stop, answer = std::move(answer)] {
      // A check still queued when its user left asks no server.
      if (stop->stopped()) return answer(std::nullopt);
      checker->check(copy, stop, [answer](ShareCheckResult result) { answer(std::move(result)); });
    });
  };
  ++checkActivity_;
  // A check that never starts answers as one whose user left: with no share.
  checks_->add(*share, std::move(start), [completion = std::move(completion)] {
    if (completion) completion(nullptr);
  });
}

void ShareManager::stopChecks() {
  platform::RunLoop::assertMainThread();
  // A step not begun yet never begins.
  for (auto& [id, check] : checksUnderWay_) check.stop->stop();
  checks_->dropWaitingBut({});
}

void ShareManager::itemsCleared() {
  itemsCleared_->store(true);
  stopChecks();
}

void ShareManager::restWhenIdle() {
  if (checks_->unfinishedCount() != 0 || !smbConnectionChecker_) return;
  const auto spell = ++checkActivity_;
  postToMainAfter(kCheckProgramsIdleEnd, weak_from_this(), [spell](ShareManager& self) {
    if (self.checkActivity_ != spell) return;
    self.environment_.smbChecks->async([checker = self.smbConnectionChecker_] { checker->rest(); });
  });
}

void ShareManager::addOrUpdate(const SharePtr& share, CheckCompletion completion) {
  platform::RunLoop::assertMainThread();
  if (shares_.size() >= kMaximumShares || sharesAreManaged_) return;
  shares_.push_back(share);
  ++listEdits_;
  save();
  checkConnection(share, std::move(completion));
}

bool ShareManager::remove(std::size_t position) {
  platform::RunLoop::assertMainThread();
  if (position >= shares_.size()) return false;
  const SharePtr share = shares_[position];
  if (!share->isUserShare()) return false;
  // A single-sign-on account is the signed-in user's credential, shared by every such share.
  if (share->passwordId() && !namesSingleSignOnAccount(viewOf(share->passwordId()))) {
    credentials().deletePasswordForAccount(*share->passwordId(), service(), group());
  }
  shares_.erase(shares_.begin() + static_cast<std::ptrdiff_t>(position));
  ++listEdits_;
  checks_->dropWaitingBut(shares_);
  save();
  return true;
}

void ShareManager::applyEdits(const SharePtr& share, const ShareEdits& edits, CheckCompletion completion) {
  platform::RunLoop::assertMainThread();
  auto reload = [&] {
    if (completion) completion(share);
  };
  if (share->userManaged() && share->shareManaged() && (share->passwordManaged() || share->useSingleSignOn())) {
    return reload();
  }
  bool pathChanged = false;
  if (!share->shareManaged() && edits.path && !edits.path->empty() && *edits.path != share->path()) {
    share->setPath(*edits.path);
    pathChanged = true;
  }
  bool protocolChanged = false;
  if (!share->shareManaged() && edits.shareProtocol != share->shareProtocol()) {
    share->setShareProtocol(edits.shareProtocol);
    protocolChanged = true;
  }
  const bool credentialsChanged = share->updateCredentials(edits.username, edits.password, credentials());
  if (!share->userManaged() && share->useSingleSignOn() != edits.useSingleSignOn) {
    share->setUseSingleSignOn(edits.useSingleSignOn);
  } else if (!pathChanged && !protocolChanged && !credentialsChanged) {
    return reload();
  }
  ++listEdits_;
  save();
  checkConnection(share, std::move(completion));
}

bool ShareManager::saveSingleSignOnCredentials(const std::optional<std::string>& username,
                                               const std::optional<std::string>& password,
                                               CredentialsAccessor::Saved saved) {
  const auto serverUrl = session().serverUrl();
  if (!username || !password || !serverUrl) return false;
  const auto account = singleSignOnAccount(*serverUrl, *username);
  if (!saved) return credentials().savePassword(*password, service(), account, group());
  credentials().savePasswordAndReport(*password, service(), account, group(), std::move(saved));
  return true;
}

std::optional<std::string> ShareManager::singleSignOnCredential(const std::optional<std::string>& username) const {
  return singleSignOnCredential(credentials(), session().serverUrl(), username);
}

std::optional<std::string> ShareManager::singleSignOnCredential(const CredentialsAccessor& credentials,
                                                                const std::optional<std::string>& serverUrl,
                                                                const std::optional<std::string>& username) {
  if (!username || !serverUrl) return std::nullopt;
  return credentials.retrievePasswordForAccount(*serverUrl + "|" + *username, service(), group());
}

void ShareManager::save() {
  platform::RunLoop::assertMainThread();
  auto defaults = openDefaults();
  if (!defaults) return;
  const auto serverUrl = session().serverUrl();
  for (auto& share : shares_) storeNewPassword(*share, serverUrl);
  // Handed over one share at a time: the list is kept once, in the shares.
  defaults->setDictionaries(
      shares_.size(),
      [this](std::size_t i, platform::UserDefaults::PackedDictionary& stored) { shares_[i]->writeStored(stored); },
      kSharesKey);
  announceSaved();
}

void ShareManager::announceSaved() {
  if (auto flags = openDefaults()) flags->setBool(true, kChangedKey);
  environment_.fileProvider->signalEnumerator(platform::FileProviderManager::kRootContainerItemIdentifier, nullptr);
}

ShareManager::ShareList ShareManager::persistedShares() const {
  const StoredList stored = readStored(openDefaults());
  ShareList shares;
  shares.reserve(stored.shares.size());
  for (const auto& form : stored.shares) shares.push_back(Share::fromStored(form));
  return shares;
}

ShareManager::StoredList ShareManager::readStored(const std::shared_ptr<platform::UserDefaults>& defaults) {
  if (!defaults) return {};
  StoredList stored;
  const auto found = defaults->packedList(kSharesKey, stored.list);
  if (found == platform::UserDefaults::ListReading::notAList) {
    keepAside(*defaults, "is not a list; no share was read");
    return {};
  }
  stored.shares.reserve(stored.list.size());
  std::size_t unreadable = 0;
  for (std::size_t i = 0; i < stored.list.size(); ++i) {
    if (auto share = Share::readStored(stored.list[i])) {
      stored.shares.push_back(*share);
      continue;
    }
    ++unreadable;
    platform::Log::error(kLogCategory, "Stored share " + std::to_string(i + 1) + " does not read as a share; skipped");
  }
  if (unreadable > 0) keepAside(*defaults, "holds " + std::to_string(unreadable) + " unreadable entries");
  return stored;
}

void ShareManager::storeNewPassword(Share& share, const std::optional<std::string>& serverUrl) {
  storePassword(credentials(), share, serverUrl, nullptr);
}

void ShareManager::storePassword(CredentialsAccessor& credentials, Share& share,
                                 const std::optional<std::string>& serverUrl, std::vector<std::string>* added,
                                 std::vector<std::string>* saved) {
  if (share.useSingleSignOn() && serverUrl && share.username()) {
    share.setPasswordId(*serverUrl + "|" + *share.username());
    share.setNewPassword(std::nullopt);
    return;
  }
  // A share that left single sign-on takes its password into an item of its own: its next
  // password must never land in the user's single-sign-on credential.
  if (!share.useSingleSignOn() && namesSingleSignOnAccount(viewOf(share.passwordId()))) {
    if (!share.newPassword()) share.setNewPassword(share.currentPassword(credentials));
    share.setPasswordId(std::nullopt);
  }
  // A fresh identifier names no item yet: its password is added without a look for one.
  const bool freshId = !share.passwordId();
  if (freshId) share.setPasswordId(platform::UUID().uuidString());
  if (const auto& password = share.newPassword()) {
    const std::string& id = *share.passwordId();
    if (const auto bar = id.find('|'); bar != std::string::npos) {
      // The user's single-sign-on credential, under the lower-cased name.
      if (serverUrl) {
        std::string account = singleSignOnAccount(*serverUrl, id.substr(bar + 1));
        credentials.savePassword(*password, service(), account, group());
        if (saved) saved->push_back(std::move(account));
      }
    } else if (freshId) {
      credentials.addPassword(*password, service(), id, group());
      if (added) added->push_back(id);
    } else {
      credentials.savePassword(*password, service(), id, group());
      if (saved) saved->push_back(id);
    }
  }
  share.setNewPassword(std::nullopt);
}

void ShareManager::notifyListeners() {
  platform::RunLoop::assertMainThread();
  for (const auto& listener : listeners_) {
    if (listener.instance.expired()) continue;
    postToMainAfter(kListenerDelay, listener.instance, [](ShareRefreshListener& living) { living.sharesRefreshed(); });
  }
}

void ShareManager::recordCheckResult(const ShareCheckResult& result, const SharePtr& share) {
  recordCheckResult(result, ShareList{share});
}

void ShareManager::recordCheckResult(const ShareCheckResult& result, const ShareList& shares) {
  platform::RunLoop::assertMainThread();
  bool due = false;
  const auto shared = std::make_shared<const ShareCheckResult>(result);
  for (const auto& share : shares) {
    share->setConnectionCheckResult(shared);
    const bool wasReachable = share->reachable();
    share->setReachable(result.ok() && result.value());
    due = due || share->reachable() || wasReachable;
  }
  if (due) save();
}

std::shared_ptr<platform::UserDefaults> ShareManager::openDefaults() const {
  return environment_.appGroupDefaultsSupplier();
}

}  // namespace brenvold
