// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::security {

/// Status of a keychain call; the values are the phone platform's, so callers can compare them.
using OSStatus = std::int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecIO = -36;
inline constexpr OSStatus errSecNotAvailable = -25291;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;

/// The outcome of one keychain call. `message` says what went wrong (empty on success).
struct KeychainResult {
  OSStatus status = errSecSuccess;
  std::string message;

  bool ok() const { return status == errSecSuccess; }
  static KeychainResult success() { return {}; }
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

  /// The first item matching `query`, with its data. errSecItemNotFound when none matches.
  virtual KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) = 0;
  /// Every item matching `query`, without data, in the store's order. errSecItemNotFound when none.
  virtual KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) = 0;
  /// Adds an item from the query's service, account and access group. errSecDuplicateItem when an
  /// item with exactly these attributes exists.
  virtual KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) = 0;
  /// Replaces the data of every matching item. errSecItemNotFound when none matches.
  virtual KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) = 0;
  /// Deletes every matching item. errSecItemNotFound when none matches.
  virtual KeychainResult remove(const KeychainQuery& query) = 0;

  /// The process's keychain. Made on first use: an InMemoryKeychain when the environment variable
  /// BRENVOLD_KEYCHAIN is "memory", else a SecretServiceKeychain on the session bus.
  static std::shared_ptr<Keychain> shared();
  /// Replaces the process's keychain (nullptr: made anew on next use); returns the one replaced.
  static std::shared_ptr<Keychain> setShared(std::shared_ptr<Keychain> keychain);
};

}  // namespace platform::security
