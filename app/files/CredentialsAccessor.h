// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brenvold {

/// The credential store of the file shares: generic-password items named by service, account and
/// access group, passwords as UTF-8 text. An account of the form "host|user" names a user's
/// credential on a server; its readers try the user part in lower case first, then as given.
/// Safe to call from any thread. A call either waits for the keychain or, where an implementation
/// says so, hands its write to a writer of its own and reads it back from there until it is made.
class CredentialsAccessor {
 public:
  /// Hears whether the keychain took a password.
  using Saved = std::function<void(bool saved)>;

  virtual ~CredentialsAccessor() = default;

  /// The stored password; nothing when there is none or the keychain fails. For "host|user"
  /// accounts: host + "|" + the lower-cased rest first, then the account as given.
  virtual std::optional<std::string> retrievePasswordForAccount(const std::string& account, const std::string& service,
                                                                const std::string& accessGroup) const = 0;
  /// Updates the item, or adds it when there is none. False on a keychain error.
  virtual bool savePassword(const std::string& password, const std::string& service, const std::string& account,
                            const std::string& accessGroup) = 0;
  /// As savePassword; `saved` hears whether the keychain took the password, once it is written (on the
  /// thread that wrote it).
  virtual void savePasswordAndReport(const std::string& password, const std::string& service,
                                     const std::string& account, const std::string& accessGroup, Saved saved) {
    const bool taken = savePassword(password, service, account, accessGroup);
    if (const Saved report = std::move(saved)) report(taken);
  }
  /// As savePassword for an account that has no item yet (one named by a fresh UUID): the keychain is
  /// not read first.
  virtual bool addPassword(const std::string& password, const std::string& service, const std::string& account,
                           const std::string& accessGroup) = 0;
  /// Deletes the item (for "host|user" accounts both forms); failures are not reported.
  virtual void deletePasswordForAccount(const std::string& account, const std::string& service,
                                        const std::string& accessGroup) = 0;
  /// Deletes every item of the service in the access group; failures are not reported.
  virtual void deleteAllPasswords(const std::string& service, const std::string& accessGroup) = 0;
  /// The accounts of the service's items in the access group; empty on a keychain failure.
  virtual std::vector<std::string> accounts(const std::string& service, const std::string& accessGroup) const = 0;
};

}  // namespace brenvold
