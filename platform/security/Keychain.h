// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::security {

/// Status of a keychain call: 0 on success, otherwise one of the negative codes below.
using KeychainStatus = std::int32_t;
inline constexpr KeychainStatus kKeychainSuccess = 0;
inline constexpr KeychainStatus kKeychainIOError = -36;
inline constexpr KeychainStatus kKeychainNotAvailable = -25291;
inline constexpr KeychainStatus kKeychainDuplicateItem = -25299;
inline constexpr KeychainStatus kKeychainItemNotFound = -25300;
inline constexpr KeychainStatus kKeychainInteractionNotAllowed = -25308;

/// The outcome of one keychain call. `message` says what went wrong (empty on success).
struct KeychainResult {
  KeychainStatus status = kKeychainSuccess;
  std::string message;

  bool ok() const { return status == kKeychainSuccess; }
  static KeychainResult success() { return {}; }
  static KeychainResult itemNotFound() {
    return {kKeychainItemNotFound, "The specified item could not be found in the keychain."};
  }
  static KeychainResult duplicateItem() {
    return {kKeychainDuplicateItem, "The specified item already exists in the keychain."};
  }
};

/// Selects generic-password items: the service always, the account and the access group only when
/// given (an absent one matches any value).
struct KeychainQuery {
  std::string service;
  std::optional<std::string> account;
  std::optional<std::string> accessGroup;
};

/// One generic-password item. `data` is the stored value; listings leave it absent.
struct KeychainItem {
  std::string service;
  std::optional<std::string> account;
  std::optional<std::string> accessGroup;
  std::optional<std::vector<std::uint8_t>> data;
};

/// A store of generic-password items. Implementations: SecretServiceKeychain (the user's Secret
/// Service; the default) and InMemoryKeychain (tests, or BRENVOLD_KEYCHAIN=memory). Calls block
/// until the store answers; every implementation is safe to call from any thread.
class Keychain {
 public:
  virtual ~Keychain() = default;

  /// The first item matching `query`, with its data. kKeychainItemNotFound when none matches.
  virtual KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) = 0;
  /// Every item matching `query`, without data, in the store's order. kKeychainItemNotFound when none.
  virtual KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) = 0;
  /// Adds an item from the query's service, account and access group. kKeychainDuplicateItem when an
  /// item with exactly these attributes exists.
  virtual KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) = 0;
  /// Replaces the data of every matching item. kKeychainItemNotFound when none matches.
  virtual KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) = 0;
  /// Deletes every matching item. kKeychainItemNotFound when none matches.
  virtual KeychainResult remove(const KeychainQuery& query) = 0;

  /// The process's keychain. Made on first use: an InMemoryKeychain when the environment variable
  /// BRENVOLD_KEYCHAIN is "memory", else a SecretServiceKeychain on the session bus.
  static std::shared_ptr<Keychain> shared();
  /// Replaces the process's keychain (nullptr: made anew on next use); returns the one replaced.
  static std::shared_ptr<Keychain> setShared(std::shared_ptr<Keychain> keychain);
};

}  // namespace platform::security
