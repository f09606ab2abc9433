// SPDX-License-Identifier: Apache-2.0
#include "platform/security/InMemoryKeychain.h"

#include <algorithm>

namespace platform::security {

struct InMemoryKeychain::Store {
  struct Entry {
    KeychainItem item;
    std::optional<std::string> scope;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
};

namespace {

bool matches(const KeychainItem& item, const KeychainQuery& query) {
  return item.service == query.service && (!query.account || item.account == query.account) &&
         (!query.accessGroup || item.accessGroup == query.accessGroup);
}

}  // namespace

InMemoryKeychain::InMemoryKeychain(std::optional<std::string> scope)
    : InMemoryKeychain(std::make_shared<Store>(), std::move(scope)) {}

InMemoryKeychain::InMemoryKeychain(std::shared_ptr<Store> store, std::optional<std::string> scope)
    : Keychain(std::move(scope)), store_(std::move(store)) {}

std::shared_ptr<Keychain> InMemoryKeychain::withScope(std::optional<std::string> scope) const {
  return std::shared_ptr<InMemoryKeychain>(new InMemoryKeychain(store_, std::move(scope)));
}

KeychainResult InMemoryKeychain::copyMatching(const KeychainQuery& query, KeychainItem& item) {
  std::lock_guard lock(store_->mutex);
  for (const auto& entry : store_->entries) {
    if (entry.scope != scope() || !matches(entry.item, query)) continue;
    item = entry.item;
    return KeychainResult::success();
  }
  return KeychainResult::itemNotFound();
}

KeychainResult InMemoryKeychain::copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) {
  std::lock_guard lock(store_->mutex);
  items.clear();
  for (const auto& entry : store_->entries) {
    if (entry.scope != scope() || !matches(entry.item, query)) continue;
    items.push_back(entry.item);
    items.back().data.reset();
  }
  return items.empty() ? KeychainResult::itemNotFound() : KeychainResult::success();
}

KeychainResult InMemoryKeychain::findAccount(const std::string& account) {
  std::lock_guard lock(store_->mutex);
  const bool found = std::any_of(store_->entries.begin(), store_->entries.end(), [&](const Store::Entry& entry) {
    return entry.scope == scope() && entry.item.account == account;
  });
  return found ? KeychainResult::success() : KeychainResult::itemNotFound();
}

KeychainResult InMemoryKeychain::add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(store_->mutex);
  for (const auto& entry : store_->entries) {
    const auto& item = entry.item;
    if (entry.scope == scope() && item.service == attributes.service && item.account == attributes.account &&
        item.accessGroup == attributes.accessGroup) {
      return KeychainResult::duplicateItem();
    }
  }
  store_->entries.push_back({{attributes.service, attributes.account, attributes.accessGroup, data}, scope()});
  return KeychainResult::success();
}

KeychainResult InMemoryKeychain::update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(store_->mutex);
  bool found = false;
  for (auto& entry : store_->entries) {
    if (entry.scope != scope() || !matches(entry.item, query)) continue;
    entry.item.data = data;
    found = true;
  }
  return found ? KeychainResult::success() : KeychainResult::itemNotFound();
}

KeychainResult InMemoryKeychain::remove(const KeychainQuery& query) {
  std::lock_guard lock(store_->mutex);
  auto removed = std::erase_if(
      store_->entries, [&](const Store::Entry& entry) { return entry.scope == scope() && matches(entry.item, query); });
  return removed ? KeychainResult::success() : KeychainResult::itemNotFound();
}

void InMemoryKeychain::insertRaw(KeychainItem item) {
  std::lock_guard lock(store_->mutex);
  store_->entries.push_back({std::move(item), scope()});
}

std::vector<KeychainItem> InMemoryKeychain::allItems() const {
  std::lock_guard lock(store_->mutex);
  std::vector<KeychainItem> items;
  for (const auto& entry : store_->entries) items.push_back(entry.item);
  return items;
}

}  // namespace platform::security
