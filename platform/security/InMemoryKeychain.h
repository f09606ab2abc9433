// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <mutex>

#include "platform/security/Keychain.h"

namespace platform::security {

/// A keychain that lives as long as the object: nothing is written anywhere. `insertRaw` stores an
/// item as given (no account, data that is not text …) so tests can build what a real store may hold.
class InMemoryKeychain : public Keychain {
 public:
  KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) override;
  KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) override;
  KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) override;
  KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) override;
  KeychainResult remove(const KeychainQuery& query) override;

  void insertRaw(KeychainItem item);
  std::vector<KeychainItem> allItems() const;

 private:
  mutable std::mutex mutex_;
  std::vector<KeychainItem> items_;
};

}  // namespace platform::security
