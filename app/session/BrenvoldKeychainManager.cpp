// SPDX-License-Identifier: Apache-2.0
#include "app/session/BrenvoldKeychainManager.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/session/KeychainPasswordItem.h"

namespace brenvold {
namespace {

// Reads, saves and deletes passwords as keychain items named by service, account and access group.
// The class methods check their optional arguments and work out the account name, then go through
// small helpers that build a KeychainPasswordItem for a single call. Saving by user name uses the
// lower-cased form, while reading and deleting by user name also cover the spelling as given, so
// items stored under either are reached. The host's case is kept throughout.
std::optional<std::string> read(const std::string& account, const std::string& service,
                                const std::optional<std::string>& accessGroup) {
  // The reason stops here: callers get none both for a missing item and for a failed read.
  KeychainPasswordItem::ReadFailure failure;
  return KeychainPasswordItem{service, account, accessGroup}.readPassword(failure);
}

void remove(const std::string& account, const std::string& service, const std::optional<std::string>& accessGroup) {
  KeychainPasswordItem{service, account, accessGroup}.deleteItem();
}

bool save(const std::string& account, const std::string& password, const std::string& service,
          const std::optional<std::string>& accessGroup) {
  // Only a KeychainError turns into false; any other exception passes through to the caller.
  try {
    KeychainPasswordItem{service, account, accessGroup}.savePassword(password);
    return true;
  } catch (const KeychainPasswordItem::KeychainError&) {
    return false;
  }
}

/// "host|user…" with everything after the first "|" lower-cased; none without a "|". The whole rest
/// is kept, so "h|Bob|x" names the item "h|bob|x" and never the other account "h|bob".
std::optional<std::string> lowercasedAccount(const std::string& account) {
  auto bar = account.find('|');
  if (bar == std::string::npos) return std::nullopt;
  // The part up to and including the bar keeps its case: "Srv|Bob" becomes "Srv|bob". With nothing
  // after the bar the account comes back unchanged.
  return account.substr(0, bar + 1) + BrenvoldKeychainManager::lowercased(account.substr(bar + 1));
}

}  // namespace

std::string BrenvoldKeychainManager::lowercased(const std::string& text) {
  std::string out;
  // The root locale keeps account names the same whatever the device's language; under Turkish
  // rules "I" would become a dotless letter and the saved item would no longer be found.
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string BrenvoldKeychainManager::accountOfUserNamed(const std::string& userName, const std::string& host) {
  return host + "|" + userName;
}

bool BrenvoldKeychainManager::saveBrenvoldPasswordOfUser(const Text& userName, const Text& password, const Text& host) {
  // Only a missing value is turned away here; an empty text counts as given.
  if (!userName || !password || !host) return false;
  return save(accountOfUserNamed(lowercased(*userName), *host), *password, serviceName(), std::nullopt);
}

bool BrenvoldKeychainManager::savePasswordForAccount(const Text& account, const Text& password, const Text& service,
                                                     const Text& accessGroup) {
  if (!account || !password || !service) return false;
  return save(*account, *password, *service, accessGroup);
}

BrenvoldKeychainManager::Text BrenvoldKeychainManager::retrievePassword(const Text& userName, const Text& host,
                                                                        const Text& service, const Text& accessGroup) {
  if (!userName || !host || !service) return std::nullopt;
  const auto lowered = accountOfUserNamed(lowercased(*userName), *host);
  // For "Bob" on host "h" this reads "h|bob" first, so that item wins when "h|Bob" exists as well.
  if (auto password = read(lowered, *service, accessGroup)) return password;
  // A name in lower case already was the item just asked for: each keychain call is a round trip.
  const auto account = accountOfUserNamed(*userName, *host);
  return account == lowered ? std::nullopt : read(account, *service, accessGroup);
}

BrenvoldKeychainManager::Text BrenvoldKeychainManager::retrievePasswordForAccount(const Text& account,
                                                                                  const Text& service,
                                                                                  const Text& accessGroup) {
  if (!account || !service) return std::nullopt;
  const auto lowered = lowercasedAccount(*account);
  if (lowered) {
    if (auto password = read(*lowered, *service, accessGroup)) return password;
    // An account already in lower case, such as "h|bob", was just read, so a second read could add
    // nothing. An account without a bar has no lowered form and goes straight to the single read
    // below.
    if (*lowered == *account) return std::nullopt;
  }
  return read(*account, *service, accessGroup);
}

BrenvoldKeychainManager::Text BrenvoldKeychainManager::searchPasswordForAccount(const std::string& account,
                                                                                const std::string& service,
                                                                                const Text& accessGroup) {
  return read(account, service, accessGroup);
}

bool BrenvoldKeychainManager::hasNoPasswordOfAccount(const std::string& account) {
  // Any other status, an error included, gives false, so false does not prove that a password
  // exists.
  return platform::security::Keychain::shared()->findAccount(account).status ==
         platform::security::kKeychainItemNotFound;
}

void BrenvoldKeychainManager::deletePassword(const Text& userName, const Text& host, const Text& service,
                                             const Text& accessGroup) {
  if (!userName || !host || !service) return;
  const auto lowered = accountOfUserNamed(lowercased(*userName), *host);
  remove(lowered, *service, accessGroup);
  // Both spellings have to go, because retrievePassword() falls back to the name as given and
  // would still find an item left there. Equal spellings need only one call.
  if (const auto account = accountOfUserNamed(*userName, *host); account != lowered)
    remove(account, *service, accessGroup);
}

void BrenvoldKeychainManager::deletePasswordForAccount(const Text& account, const std::string& service,
                                                       const Text& accessGroup) {
  if (!account) return;
  // The lowered item goes as well, since retrievePasswordForAccount() looks there first. For
  // "h|Bob" both "h|bob" and "h|Bob" are deleted; "h|bob", or an account without a bar, takes one
  // deletion.
  if (auto lowered = lowercasedAccount(*account); lowered && *lowered != *account)
    remove(*lowered, service, accessGroup);
  remove(*account, service, accessGroup);
}

void BrenvoldKeychainManager::deleteAllPasswordsForService(const std::string& service, const Text& accessGroup) {
  std::vector<KeychainPasswordItem> items;
  try {
    // The items are all listed before the first is deleted, and a failed listing ends the call
    // with nothing deleted.
    items = KeychainPasswordItem::passwordItems(service, accessGroup);
  } catch (const KeychainPasswordItem::KeychainError&) {
    return;
  }
  for (const auto& item : items) item.deleteItem();
}

}  // namespace brenvold
