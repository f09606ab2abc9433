// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/security/Keychain.h"

namespace brenvold {

/// One generic-password item of the process keychain (platform::security::Keychain::shared()),
/// named by service, account and access group. Passwords are stored as UTF-8 text; nothing else is
/// stored with them.
struct KeychainPasswordItem {
  std::string service;
  std::optional<std::string> account;
  /// Absent: the application's default group.
  std::optional<std::string> accessGroup;

  class KeychainError : public std::runtime_error {
   public:
    enum class Kind { unhandledError, noPassword, unexpectedPasswordData, unexpectedItemData };

    explicit KeychainError(Kind kind, platform::security::KeychainStatus status = platform::security::kKeychainSuccess,
                           const std::string& message = {});

    Kind kind() const { return kind_; }
    /// The keychain's status for `unhandledError`.
    platform::security::KeychainStatus status() const { return status_; }

   private:
    Kind kind_;
    platform::security::KeychainStatus status_;
  };

  static platform::security::KeychainQuery keychainQuery(const std::string& service,
                                                         const std::optional<std::string>& account,
                                                         const std::optional<std::string>& accessGroup);

  /// Why a read gave no password: the error readPassword() throws for it.
  struct ReadFailure {
    KeychainError::Kind kind = KeychainError::Kind::noPassword;
    platform::security::KeychainResult result;
    KeychainError error() const;
  };

  /// Throws KeychainError: noPassword when there is no such item, unhandledError on any other
  /// keychain failure, unexpectedPasswordData when the item holds no UTF-8 text.
  std::string readPassword() const;
  /// The same without throwing: none, with `failure` set, where readPassword() throws.
  std::optional<std::string> readPassword(ReadFailure& failure) const;
  /// Updates the item, or adds it when there is none. Throws KeychainError; a read error other than
  /// noPassword is passed on and nothing is written.
  void savePassword(const std::string& password) const;
  /// As savePassword for an account that has no item yet (one named by a fresh UUID): it is added
  /// without reading the keychain first, and saved as savePassword does only when it is there.
  void addPassword(const std::string& password) const;
  /// Removes the item; the outcome is not reported.
  void deleteItem() const;

  /// Every item of the service (and group when given), in the keychain's order. Throws
  /// unhandledError, or unexpectedItemData when an item has no account.
  static std::vector<KeychainPasswordItem> passwordItems(const std::string& service,
                                                         const std::optional<std::string>& accessGroup);
};

}  // namespace brenvold
