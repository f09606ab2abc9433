// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Keychain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/FileManager.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"

namespace platform::security {
namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Keychain>& sharedSlot() {
  static std::shared_ptr<Keychain> keychain;
  return keychain;
}

}  // namespace

std::shared_ptr<Keychain> Keychain::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) {
    const char* kind = std::getenv("BRENVOLD_KEYCHAIN");
    std::string dataHome = FileManager::defaultManager().documentsDirectory().parent_path().string();
    if (kind && std::strcmp(kind, "memory") == 0) {
      slot = std::make_shared<InMemoryKeychain>(std::move(dataHome));
    } else {
      slot = std::make_shared<SecretServiceKeychain>(std::move(dataHome));
    }
  }
  return slot;
}

std::shared_ptr<Keychain> Keychain::setShared(std::shared_ptr<Keychain> keychain) {
  std::lock_guard lock(sharedMutex());
  auto old = std::move(sharedSlot());
  sharedSlot() = std::move(keychain);
  return old;
}

bool moveItems(Keychain& from, Keychain& to, const std::string& service) {
  std::vector<KeychainItem> items;
  const auto listed = from.copyAllMatching({service, std::nullopt, std::nullopt}, items);
  if (listed.status == kKeychainItemNotFound) return true;
  if (!listed.ok()) return false;
  bool moved = true;
  // A query without a group matches every group: the items of a group go first, so that one
  // without a group is the only one left to match when its turn comes.
  std::stable_partition(items.begin(), items.end(),
                        [](const KeychainItem& item) { return item.accessGroup.has_value(); });
  for (const auto& listed : items) {
    // A listing carries no data: each item is read by its account and group.
    const KeychainQuery query{service, listed.account, listed.accessGroup};
    KeychainItem item;
    if (!from.copyMatching(query, item).ok() || !item.data) {
      moved = false;
      continue;
    }
    const auto added = to.add(query, *item.data);
    if (added.ok() || added.status == kKeychainDuplicateItem) {
      moved = from.remove(query).ok() && moved;
    } else {
      moved = false;
    }
  }
  return moved;
}

}  // namespace platform::security
