// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/security/Keychain.h"

namespace platform::security {

/// The keychain kept by the user's Secret Service (org.freedesktop.secrets on the D-Bus session
/// bus), reached through libsecret. Items go to the default collection; nothing is written to a
/// file of ours. When no Secret Service can be reached every call fails with kKeychainNotAvailable
/// and a message that names what is missing; there is no fallback store.
class SecretServiceKeychain : public Keychain {
 public:
  /// `busAddress` empty: the session bus of the environment. Otherwise a D-Bus address such as
  /// "unix:path=/run/user/1000/bus".
  explicit SecretServiceKeychain(std::string busAddress = {});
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

  std::string busAddress_;
  std::string where_;
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace platform::security
