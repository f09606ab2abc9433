// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/files/CredentialsAccessor.h"

namespace brenvold {

/// The credential store on the session's keychain manager and password items (the process's
/// keychain).
class KeychainAccessor final : public CredentialsAccessor {
 public:
  /// One instance, made on first use.
  static std::shared_ptr<KeychainAccessor> shared();

  // Reading and deleting take the account before the service, while saving and adding take the
  // service before the account. All are strings, so the compiler does not notice a swap.
  std::optional<std::string> retrievePasswordForAccount(const std::string& account, const std::string& service,
                                                        const std::string& accessGroup) const override;
  // False means the password item threw a `KeychainError`; the reason is not passed on.
  bool savePassword(const std::string& password, const std::string& service, const std::string& account,
                    const std::string& accessGroup) override;
  bool addPassword(const std::string& password, const std::string& service, const std::string& account,
                   const std::string& accessGroup) override;
  void deletePasswordForAccount(const std::string& account, const std::string& service,
                                const std::string& accessGroup) override;
  void deleteAllPasswords(const std::string& service, const std::string& accessGroup) override;
  // An empty list does not tell a service without items from a keychain that could not be read.
  std::vector<std::string> accounts(const std::string& service, const std::string& accessGroup) const override;
};

}  // namespace brenvold
