// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenvold {

/// The application's entry to the keychain for passwords: login passwords per server (service
/// "Brenvold", account host + "|" + user name), the settings store's device items and the file-share
/// credentials. Stateless; every call waits for the keychain on the caller's thread. Failures are not
/// reported: reads answer none, saves false, deletes nothing.
class BrenvoldKeychainManager {
 public:
  using Text = std::optional<std::string>;

  static std::string serviceName() { return "Brenvold"; }
  /// The service of the file shares' credentials.
  static constexpr std::string_view kFilesService = "BrenvoldFilesKeychainService";
  static std::string accountOfUserNamed(const std::string& userName, const std::string& host);

  /// Saves under the lower-cased user name.
  static bool saveBrenvoldPasswordOfUser(const Text& userName, const Text& password, const Text& host);
  static bool savePasswordForAccount(const Text& account, const Text& password, const Text& service,
                                     const Text& accessGroup);

  /// Tries the lower-cased user name, then the name as given.
  static Text retrieveBrenvoldPasswordOfUser(const Text& userName, const Text& host) {
    return retrievePassword(userName, host, serviceName(), std::nullopt);
  }
  static Text retrievePassword(const Text& userName, const Text& host, const Text& service, const Text& accessGroup);
  /// For an account "host|user…": tries host + "|" + the lower-cased rest, then the account as given.
  static Text retrievePasswordForAccount(const Text& account, const Text& service, const Text& accessGroup);
  /// One read of the account exactly as given.
  static Text searchPasswordForAccount(const std::string& account, const std::string& service, const Text& accessGroup);
  /// True only when the keychain answers that it holds no password of `account`, under any service.
  static bool hasNoPasswordOfAccount(const std::string& account);

  static void deleteBrenvoldPasswordForUser(const Text& userName, const Text& host) {
    deletePassword(userName, host, serviceName(), std::nullopt);
  }
  static void deletePassword(const Text& userName, const Text& host, const Text& service, const Text& accessGroup);
  static void deletePasswordForAccount(const Text& account, const std::string& service, const Text& accessGroup);
  static void deleteAllPasswordsForService(const std::string& service, const Text& accessGroup);

  /// Locale-independent Unicode lower-casing.
  static std::string lowercased(const std::string& text);
};

}  // namespace brenvold
