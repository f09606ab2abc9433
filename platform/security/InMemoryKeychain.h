// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>

#include "platform/security/Keychain.h"

namespace platform::security {

/// A keychain that lives as long as the object and the views made from it by `withScope`, which share
/// its items: nothing is written anywhere. `insertRaw` stores an item as given (no account, data
/// that is not text …) so tests can build what a real store may hold.
class InMemoryKeychain : public Keychain {
 public:
  explicit InMemoryKeychain(std::optional<std::string> scope = std::nullopt);

  std::shared_ptr<Keychain> withScope(std::optional<std::string> scope) const override;
  KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) override;
  KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) override;
  KeychainResult findAccount(const std::string& account) override;
  KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) override;
  KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) override;
  KeychainResult remove(const KeychainQuery& query) override;

  /// Stores `item` in this keychain's scope.
  void insertRaw(KeychainItem item);
  /// Every item of the store, of whatever scope.
  std::vector<KeychainItem> allItems() const;

 private:
  struct Store;
  InMemoryKeychain(std::shared_ptr<Store> store, std::optional<std::string> scope);

  std::shared_ptr<Store> store_;
};

}  // namespace platform::security
