// SPDX-License-Identifier: Apache-2.0
#include "platform/security/InMemoryKeychain.h"

#include <algorithm>

namespace platform::security {
namespace {

bool matches(const KeychainItem& item, const KeychainQuery& query) {
  return item.service == query.service && (!query.account || item.account == query.account) &&
         (!query.accessGroup || item.accessGroup == query.accessGroup);
}

}  // namespace

KeychainResult InMemoryKeychain::copyMatching(const KeychainQuery& query, KeychainItem& item) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(items_.begin(), items_.end(), [&](const KeychainItem& i) { return matches(i, query); });
  if (it == items_.end()) return KeychainResult::itemNotFound();
  item = *it;
  return KeychainResult::success();
}

KeychainResult InMemoryKeychain::copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) {
  std::lock_guard lock(mutex_);
  items.clear();
  for (const auto& item : items_) {
    if (!matches(item, query)) continue;
    items.push_back(item);
    items.back().data.reset();
  }
  return items.empty() ? KeychainResult::itemNotFound() : KeychainResult::success();
}

KeychainResult InMemoryKeychain::add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) {
    if (item.service == attributes.service && item.account == attributes.account &&
        item.accessGroup == attributes.accessGroup) {
      return KeychainResult::duplicateItem();
    }
  }
  items_.push_back({attributes.service, attributes.account, attributes.accessGroup, data});
  return KeychainResult::success();
}

KeychainResult InMemoryKeychain::update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(mutex_);
  bool found = false;
  for (auto& item : items_) {
    if (!matches(item, query)) continue;
    item.data = data;
    found = true;
  }
  return found ? KeychainResult::success() : KeychainResult::itemNotFound();
}

KeychainResult InMemoryKeychain::remove(const KeychainQuery& query) {
  std::lock_guard lock(mutex_);
  auto removed = std::erase_if(items_, [&](const KeychainItem& i) { return matches(i, query); });
  return removed ? KeychainResult::success() : KeychainResult::itemNotFound();
}

void InMemoryKeychain::insertRaw(KeychainItem item) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
}

std::vector<KeychainItem> InMemoryKeychain::allItems() const {
  std::lock_guard lock(mutex_);
  return items_;
}

}  // namespace platform::security
