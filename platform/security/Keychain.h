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

/// A store of generic-password items seen from one scope (the program scopes its items to its data
/// home): a keychain stores its items with its scope, and finds, changes and deletes only the items
/// of that scope. A keychain without a scope sees only the items stored without one, as programs
/// stored them before items had a scope. Implementations: SecretServiceKeychain (the user's Secret
/// Service; the default) and InMemoryKeychain (tests, or BRENVOLD_KEYCHAIN=memory). Calls block
/// until the store answers; every implementation is safe to call from any thread.
class Keychain {
 public:
  explicit Keychain(std::optional<std::string> scope = std::nullopt) : scope_(std::move(scope)) {}
  virtual ~Keychain() = default;

  const std::optional<std::string>& scope() const { return scope_; }
  /// The same store seen from `scope`.
  virtual std::shared_ptr<Keychain> withScope(std::optional<std::string> scope) const = 0;

  /// The first item matching `query`, with its data. kKeychainItemNotFound when none matches.
  virtual KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) = 0;
  /// Every item matching `query`, without data, in the store's order. kKeychainItemNotFound when none.
  virtual KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) = 0;
  /// Whether any item of `account` is there, whatever its service and group: success when one is,
  /// kKeychainItemNotFound when none is. At most one question to the store; no data is read.
  virtual KeychainResult findAccount(const std::string& account) = 0;
  /// Adds an item from the query's service, account and access group. kKeychainDuplicateItem when an
  /// item with exactly these attributes exists.
  virtual KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) = 0;
  /// Replaces the data of every matching item. kKeychainItemNotFound when none matches.
  virtual KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) = 0;
  /// Deletes every matching item. kKeychainItemNotFound when none matches.
  virtual KeychainResult remove(const KeychainQuery& query) = 0;

  /// The process's keychain. Made on first use: an InMemoryKeychain when the environment variable
  /// BRENVOLD_KEYCHAIN is "memory", else a SecretServiceKeychain on the session bus; scoped to the
  /// folder the default file manager keeps the documents folder in (the data home).
  static std::shared_ptr<Keychain> shared();
  /// Replaces the process's keychain (nullptr: made anew on next use); returns the one replaced.
  static std::shared_ptr<Keychain> setShared(std::shared_ptr<Keychain> keychain);

 private:
  std::optional<std::string> scope_;
};

/// Moves the items of `service` that `from` sees to `to` (the same store seen from another scope):
/// each is added to `to` with its data, unless `to` has an item of that account and access group
/// already (that one is kept), and then removed from `from`. An item that cannot be read or added
/// stays where it was. False when anything stayed, or `from` could not be asked.
bool moveItems(Keychain& from, Keychain& to, const std::string& service);

}  // namespace platform::security
