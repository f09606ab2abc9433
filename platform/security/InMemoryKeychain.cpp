// SPDX-License-Identifier: Apache-2.0
#include "platform/security/InMemoryKeychain.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/OptionalText.h"
#include "platform/foundation/PositionTable.h"

namespace platform::security {

namespace {

/// An item within its account's list: its service and account are its list's, and its access group
/// is one of the store's few (Store::groups), held once for all the items of that group.
struct Entry {
  const std::optional<std::string>* accessGroup = nullptr;
  std::optional<std::vector<std::uint8_t>> data;
  std::uint64_t stored = 0;
};

/// The items of one scope and service, a list for each account: the lists lie together, found by
/// their account through a table of their positions (PositionTable), so that a keychain of many
/// accounts (a share's password each) finds one at the cost of a hash and a probe or two, with no
/// node per account. A list holds an item at least (its account is its items'): one that empties is
/// removed and the last list takes its place.
class AccountLists {
 public:
  struct List {
    std::size_t hash = 0;
    std::optional<std::string> account;
    std::vector<Entry> entries;
  };

  bool empty() const { return lists_.empty(); }
  std::deque<List>& lists() { return lists_; }

  List* find(const std::optional<std::string>& account) {
    const std::size_t position = table_.find(hashOf(account), SameAccount{lists_, account});
    return position == PositionTable::kNone ? nullptr : &lists_[position];
  }

  /// The account's list, made when it has none: the caller adds an item to a list made.
  List& get(const std::optional<std::string>& account) {
    const std::size_t hash = hashOf(account);
    const std::size_t position = table_.insert(hash, lists_.size(), SameAccount{lists_, account});
    if (position == lists_.size()) lists_.push_back({hash, account, {}});
    return lists_[position];
  }

  /// Removes `list`, one of these (emptied already).
  void erase(List* list) {
    const std::size_t position = table_.find(list->hash, [&](std::size_t at) { return &lists_[at] == list; });
    table_.erase(list->hash, position);
    const std::size_t last = lists_.size() - 1;
    if (position != last) {
      table_.move(lists_[last].hash, last, position);
      lists_[position] = std::move(lists_[last]);
    }
    lists_.pop_back();
  }

  /// Removes the lists that hold no item.
  void eraseEmpty() {
    std::erase_if(lists_, [](const List& list) { return list.entries.empty(); });
    table_ = PositionTable(lists_.size());
    for (std::size_t position = 0; position < lists_.size(); ++position) {
      table_.insert(lists_[position].hash, position, [](std::size_t) { return false; });
    }
  }

 private:
  static std::size_t hashOf(const std::optional<std::string>& account) {
    return PositionTable::hashOf(viewOf(account));
  }
  /// Whether the list at a position is the account's.
  struct SameAccount {
    const std::deque<List>& lists;
    const std::optional<std::string>& account;
    bool operator()(std::size_t at) const { return lists[at].account == account; }
  };

  /// Not moved as they grow: a long list is not held twice while it is copied.
  std::deque<List> lists_;
  PositionTable table_;
};

}  // namespace

/// The items by scope and service, then by account (AccountLists); a key's items differ in their
/// access group. Each item keeps its place in the order of storing, in which the searches answer.
struct InMemoryKeychain::Store {
  using Accounts = AccountLists;
  using List = AccountLists::List;
  using Key = std::pair<std::optional<std::string>, std::string>;
  /// A key as a query names it, looked up without copying its texts.
  struct KeyView {
    const std::optional<std::string>& scope;
    std::string_view service;
  };
  struct KeyOrder {
    using is_transparent = void;
    static std::pair<std::optional<std::string_view>, std::string_view> view(const Key& key) {
      return {viewOf(key.first), key.second};
    }
    static std::pair<std::optional<std::string_view>, std::string_view> view(const KeyView& key) {
      return {viewOf(key.scope), key.service};
    }
    bool operator()(const auto& a, const auto& b) const { return view(a) < view(b); }
  };
  /// An item found: its list (its account's) and its place there.
  struct Found {
    List* list;
    Entry* entry;
  };

  std::mutex mutex;
  std::map<Key, Accounts, KeyOrder> services;
  /// The access groups the items name; never one removed (a program names a few).
  std::set<std::optional<std::string>> groups;
  std::uint64_t nextStored = 0;

  const std::optional<std::string>* group(const std::optional<std::string>& accessGroup) {
    return &*groups.insert(accessGroup).first;
  }

  static KeychainItem itemOf(const std::string& service, const List& list, const Entry& entry) {
    return {service, list.account, *entry.accessGroup, entry.data};
  }

  void insert(const std::optional<std::string>& scope, KeychainItem item) {
    auto& list = services[Key{scope, item.service}].get(item.account);
    list.entries.push_back({group(item.accessGroup), std::move(item.data), nextStored++});
  }

  /// Whether `entry` is of the access group `query` names, if it names one.
  static bool inGroup(const Entry& entry, const KeychainQuery& query) {
    return !query.accessGroup || *entry.accessGroup == query.accessGroup;
  }

  /// The items of `scope` of a service, by account; nullptr when it has none.
  Accounts* accountsOf(const std::optional<std::string>& scope, const std::string& service) {
    auto at = services.find(KeyView{scope, service});
    return at == services.end() ? nullptr : &at->second;
  }

  /// The lists of `scope` whose keys `query` names: its account's, or every account's of its service.
  std::vector<List*> lists(const std::optional<std::string>& scope, const KeychainQuery& query) {
    std::vector<List*> found;
    auto* accounts = accountsOf(scope, query.service);
    if (!accounts) return found;
    if (query.account) {
      if (auto* list = accounts->find(query.account)) found.push_back(list);
      return found;
    }
    for (auto& list : accounts->lists()) found.push_back(&list);
    return found;
  }

  /// The items of `scope` that `query` matches, in the order they were stored.
  std::vector<Found> matching(const std::optional<std::string>& scope, const KeychainQuery& query) {
    std::vector<Found> found;
    for (auto* list : lists(scope, query)) {
      for (auto& entry : list->entries) {
        if (inGroup(entry, query)) found.push_back({list, &entry});
      }
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.entry->stored < b.entry->stored; });
    return found;
  }

  /// The first item of `scope` that `query` matches in the order of storing; none when none does.
  /// An account's list is in that order already: a query of one account reads its list alone.
  std::optional<Found> first(const std::optional<std::string>& scope, const KeychainQuery& query) {
    if (!query.account) {
      const auto found = matching(scope, query);
      return found.empty() ? std::nullopt : std::optional<Found>(found.front());
    }
    auto* accounts = accountsOf(scope, query.service);
    auto* list = accounts ? accounts->find(query.account) : nullptr;
    if (!list) return std::nullopt;
    for (auto& entry : list->entries) {
      if (inGroup(entry, query)) return Found{list, &entry};
    }
    return std::nullopt;
  }
};

InMemoryKeychain::InMemoryKeychain(std::optional<std::string> scope)
    : InMemoryKeychain(std::make_shared<Store>(), std::move(scope)) {}

InMemoryKeychain::InMemoryKeychain(std::shared_ptr<Store> store, std::optional<std::string> scope)
    : Keychain(std::move(scope)), store_(std::move(store)) {}

std::shared_ptr<Keychain> InMemoryKeychain::withScope(std::optional<std::string> scope) const {
  return std::shared_ptr<InMemoryKeychain>(new InMemoryKeychain(store_, std::move(scope)));
}

KeychainResult InMemoryKeychain::copyMatching(const KeychainQuery& query, KeychainItem& item) {
  std::lock_guard lock(store_->mutex);
  const auto found = store_->first(scope(), query);
  if (!found) return KeychainResult::itemNotFound();
  item = Store::itemOf(query.service, *found->list, *found->entry);
  return KeychainResult::success();
}

KeychainResult InMemoryKeychain::copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) {
  std::lock_guard lock(store_->mutex);
  items.clear();
  for (const auto& found : store_->matching(scope(), query)) {
    items.push_back({query.service, found.list->account, *found.entry->accessGroup, std::nullopt});
  }
  return items.empty() ? KeychainResult::itemNotFound() : KeychainResult::success();
}

KeychainResult InMemoryKeychain::findAccount(const std::string& account) {
  std::lock_guard lock(store_->mutex);
  // A key's list is never empty: the last item removed takes its key with it.
  for (auto& [key, accounts] : store_->services) {
    if (key.first == scope() && accounts.find(account)) return KeychainResult::success();
  }
  return KeychainResult::itemNotFound();
}

KeychainResult InMemoryKeychain::add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(store_->mutex);
  auto service = store_->services.find(Store::KeyView{scope(), attributes.service});
  if (service == store_->services.end()) {
    service = store_->services.try_emplace(Store::Key{scope(), attributes.service}).first;
  }
  // The account is looked up once: its list, made when it has none, takes the item.
  auto& list = service->second.get(attributes.account).entries;
  for (const auto& entry : list) {
    if (*entry.accessGroup == attributes.accessGroup) return KeychainResult::duplicateItem();
  }
  list.push_back({store_->group(attributes.accessGroup), data, store_->nextStored++});
  return KeychainResult::success();
}

KeychainResult InMemoryKeychain::update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(store_->mutex);
  const auto found = store_->matching(scope(), query);
  for (const auto& each : found) each.entry->data = data;
  return found.empty() ? KeychainResult::itemNotFound() : KeychainResult::success();
}

KeychainResult InMemoryKeychain::remove(const KeychainQuery& query) {
  std::lock_guard lock(store_->mutex);
  std::size_t removed = 0;
  auto* accounts = store_->accountsOf(scope(), query.service);
  const auto lists = store_->lists(scope(), query);
  for (auto* list : lists) {
    removed += std::erase_if(list->entries, [&](const Entry& entry) { return Store::inGroup(entry, query); });
  }
  // An emptied list goes with its account: the one list named, or every empty one of the service.
  if (query.account && lists.size() == 1 && lists.front()->entries.empty()) accounts->erase(lists.front());
  if (!query.account && removed) accounts->eraseEmpty();
  if (accounts && accounts->empty()) store_->services.erase(Store::Key{scope(), query.service});
  return removed ? KeychainResult::success() : KeychainResult::itemNotFound();
}

void InMemoryKeychain::insertRaw(KeychainItem item) {
  std::lock_guard lock(store_->mutex);
  store_->insert(scope(), std::move(item));
}

std::vector<KeychainItem> InMemoryKeychain::allItems() const {
  std::lock_guard lock(store_->mutex);
  struct Placed {
    const std::string* service;
    const Store::List* list;
    const Entry* entry;
  };
  std::vector<Placed> all;
  for (auto& [key, accounts] : store_->services) {
    for (const auto& list : accounts.lists()) {
      for (const auto& entry : list.entries) all.push_back({&key.second, &list, &entry});
    }
  }
  std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) { return a.entry->stored < b.entry->stored; });
  std::vector<KeychainItem> items;
  items.reserve(all.size());
  for (const auto& placed : all) items.push_back(Store::itemOf(*placed.service, *placed.list, *placed.entry));
  return items;
}

}  // namespace platform::security
