// SPDX-License-Identifier: Apache-2.0
#include "app/files/KeychainAccessor.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

#include "platform/security/Keychain.h"

namespace brenvold {
namespace {

using platform::security::Keychain;
using platform::security::KeychainItem;
using platform::security::KeychainQuery;

std::optional<std::string> read(const std::string& account, const std::string& service, const std::string& group) {
  KeychainItem item;
  if (!Keychain::shared()->copyMatching(KeychainQuery{service, account, group}, item).ok() || !item.data) {
    return std::nullopt;
  }
  return std::string(item.data->begin(), item.data->end());
}

/// "host|user…" with everything after the first "|" lower-cased; none without a "|".
std::optional<std::string> lowercasedAccount(const std::string& account) {
  const auto bar = account.find('|');
  if (bar == std::string::npos) return std::nullopt;
  return account.substr(0, bar + 1) + KeychainAccessor::lowercased(account.substr(bar + 1));
}

}  // namespace

std::string KeychainAccessor::lowercased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::shared_ptr<KeychainAccessor> KeychainAccessor::shared() {
  static const auto accessor = std::make_shared<KeychainAccessor>();
  return accessor;
}

std::optional<std::string> KeychainAccessor::retrievePasswordForAccount(const std::string& account,
                                                                        const std::string& service,
                                                                        const std::string& accessGroup) const {
  if (auto lowered = lowercasedAccount(account)) {
    if (auto password = read(*lowered, service, accessGroup)) return password;
  }
  return read(account, service, accessGroup);
}

bool KeychainAccessor::savePassword(const std::string& password, const std::string& service,
                                    const std::string& account, const std::string& accessGroup) {
  auto keychain = Keychain::shared();
  const KeychainQuery query{service, account, accessGroup};
  const std::vector<std::uint8_t> data(password.begin(), password.end());
  KeychainItem existing;
  const auto found = keychain->copyMatching(query, existing);
  if (found.ok()) return keychain->update(query, data).ok();
  if (found.status != platform::security::kKeychainItemNotFound) return false;
  return keychain->add(query, data).ok();
}

void KeychainAccessor::deletePasswordForAccount(const std::string& account, const std::string& service,
                                                const std::string& accessGroup) {
  auto keychain = Keychain::shared();
  if (auto lowered = lowercasedAccount(account)) keychain->remove(KeychainQuery{service, *lowered, accessGroup});
  keychain->remove(KeychainQuery{service, account, accessGroup});
}

void KeychainAccessor::deleteAllPasswords(const std::string& service, const std::string& accessGroup) {
  Keychain::shared()->remove(KeychainQuery{service, std::nullopt, accessGroup});
}

std::vector<std::string> KeychainAccessor::accounts(const std::string& service, const std::string& accessGroup) const {
  std::vector<KeychainItem> items;
  Keychain::shared()->copyAllMatching(KeychainQuery{service, std::nullopt, accessGroup}, items);
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item.account) out.push_back(*item.account);
  }
  return out;
}

}  // namespace brenvold
