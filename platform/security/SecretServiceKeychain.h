// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/security/Keychain.h"

namespace platform::security {

/// The keychain kept by the user's Secret Service (org.freedesktop.secrets on the D-Bus session
/// bus), reached through libsecret. Items go to the default collection, with the attribute "scope"
/// naming the keychain's scope (items without a scope have no such attribute); nothing is written
/// to a file of ours. Every call asks the service, so a change another program made is seen at
/// once; but an account found without items is answered so again without asking while the service
/// has told of no change to its items (its signals on the bus: those it sent before its latest
/// answer to this process are counted). A read of one account in a scope asks for the secret alone
/// and reports the item's group as the query names it. When no Secret Service can be reached every
/// call fails with kKeychainNotAvailable and a message that names what is missing; there is no
/// fallback store.
class SecretServiceKeychain : public Keychain {
 public:
  /// Connects on first use to the session bus that DBUS_SESSION_BUS_ADDRESS names.
  explicit SecretServiceKeychain(std::optional<std::string> scope);
  ~SecretServiceKeychain() override;

  std::shared_ptr<Keychain> withScope(std::optional<std::string> scope) const override;
  KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) override;
  KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) override;
  KeychainResult findAccount(const std::string& account) override;
  KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) override;
  KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) override;
  KeychainResult remove(const KeychainQuery& query) override;

 private:
  struct Connection;
  KeychainResult connect(Connection*& connection);
  template <class Body>
  KeychainResult withService(Body&& body);

  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
  /// Accounts found without items, with the count of change signals at that question.
  std::map<std::string, std::uint64_t> absentAccounts_;
};

}  // namespace platform::security
