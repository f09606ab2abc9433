// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/security/Keychain.h"

namespace platform::security {

/// The keychain kept by the user's Secret Service (org.freedesktop.secrets on the D-Bus session
/// bus), reached through libsecret. Items go to the default collection; nothing is written to a
/// file of ours. When no Secret Service can be reached every call fails with kKeychainNotAvailable
/// and a message that names what is missing; there is no fallback store. The answers of
/// `copyMatching` (an item, or none found) are kept until this process changes the keychain through
/// any object of this class: a read costs several round trips to the service, and the application
/// reads its device items for every request. A change made by another program while this one runs is
/// seen after this process's next change.
class SecretServiceKeychain : public Keychain {
 public:
  /// Connects on first use to the session bus that DBUS_SESSION_BUS_ADDRESS names.
  SecretServiceKeychain();
  ~SecretServiceKeychain() override;

  KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) override;
  KeychainResult copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) override;
  KeychainResult add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) override;
  KeychainResult update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) override;
  KeychainResult remove(const KeychainQuery& query) override;

 private:
  struct Connection;
  KeychainResult connect(Connection*& connection);
  template <class Body>
  KeychainResult withService(Body&& body);

  using QueryKey = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>;
  /// Drops the kept answers when the process changed the keychain since they were read; the count
  /// of changes to keep the next answer with.
  std::uint64_t answersUpToDate();

  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
  std::map<QueryKey, std::pair<KeychainResult, KeychainItem>> answers_;
  std::uint64_t answersChanges_ = 0;  // the process's count of changes when answers_ was filled
};

}  // namespace platform::security
