// SPDX-License-Identifier: Apache-2.0
#include "app/files/KeychainAccessor.h"

#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/KeychainPasswordItem.h"

namespace brenvold {

// Carries out the credential-store calls on the keychain and keeps no state of its own. Reading
// and deleting go through the keychain manager; saving, adding and listing go through password
// items, whose `KeychainError` ends here as false or an empty list. The shared instance is a
// function-local static, so C++ makes it once even when threads race for the first call.
std::shared_ptr<KeychainAccessor> KeychainAccessor::shared() {
  static const auto accessor = std::make_shared<KeychainAccessor>();
  return accessor;
}

std::optional<std::string> KeychainAccessor::retrievePasswordForAccount(const std::string& account,
                                                                        const std::string& service,
                                                                        const std::string& accessGroup) const {
  return BrenvoldKeychainManager::retrievePasswordForAccount(account, service, accessGroup);
}

bool KeychainAccessor::savePassword(const std::string& password, const std::string& service, const std::string& account,
                                    const std::string& accessGroup) {
  // The error has to become a result here: `QueuedCredentials` gives its turn back only after a
  // write returns, so an exception let out would leave the turn taken. Exceptions of other types
  // still pass through.
  try {
    KeychainPasswordItem{service, account, accessGroup}.savePassword(password);
    return true;
  } catch (const KeychainPasswordItem::KeychainError&) {
    return false;
  }
}

bool KeychainAccessor::addPassword(const std::string& password, const std::string& service, const std::string& account,
                                   const std::string& accessGroup) {
  try {
    KeychainPasswordItem{service, account, accessGroup}.addPassword(password);
    return true;
  } catch (const KeychainPasswordItem::KeychainError&) {
    return false;
  }
}

void KeychainAccessor::deletePasswordForAccount(const std::string& account, const std::string& service,
                                                const std::string& accessGroup) {
  BrenvoldKeychainManager::deletePasswordForAccount(account, service, accessGroup);
}

void KeychainAccessor::deleteAllPasswords(const std::string& service, const std::string& accessGroup) {
  BrenvoldKeychainManager::deleteAllPasswordsForService(service, accessGroup);
}

// The items are fetched before the loop starts, so a `KeychainError` from that call gives an empty
// list, the same answer as a service without items. Items that carry no account name are left out.
std::vector<std::string> KeychainAccessor::accounts(const std::string& service, const std::string& accessGroup) const {
  std::vector<std::string> out;
  try {
    for (const auto& item : KeychainPasswordItem::passwordItems(service, accessGroup)) {
      if (item.account) out.push_back(*item.account);
    }
  } catch (const KeychainPasswordItem::KeychainError&) {
  }
  return out;
}

}  // namespace brenvold
