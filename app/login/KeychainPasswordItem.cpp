// SPDX-License-Identifier: Apache-2.0
#include "app/login/KeychainPasswordItem.h"

#include "platform/foundation/Log.h"

namespace brenvold {

using platform::security::Keychain;
using platform::security::KeychainItem;
using platform::security::KeychainQuery;
using platform::security::KeychainResult;

namespace {

// Reads, writes, lists and deletes passwords kept as keychain items. Each operation describes its
// target by service, account and access group through keychainQuery and passes that to the shared
// Keychain. Reading accepts only data that is valid UTF-8, and saving first reads in order to
// choose between updating and adding. Failed reads, writes and listings surface as KeychainError,
// whose kind lets callers tell a missing password from other failures.
bool isUtf8(const std::vector<std::uint8_t>& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t c = bytes[i];
    std::size_t extra;
    std::uint32_t min;
    if (c < 0x80) { ++i; continue; }
    // The lead byte's high bits give the number of continuation bytes; min is the smallest code
    // point that needs that length.
    if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; }
    else return false;
    // The last continuation byte sits at i + extra, so that index must still lie inside the data;
    // this also keeps the loop below in bounds.
    if (i + extra >= bytes.size()) return false;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C3 A9 this gives 3, and the loop then makes 0xE9.
    std::uint32_t code = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates. C0 80 yields 0, below
    // min 0x80, and ED A0 80 yields 0xD800; both fail.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  // Empty data also arrives here, so an empty password counts as text.
  return true;
}

std::string describe(KeychainPasswordItem::KeychainError::Kind kind, platform::security::OSStatus status,
                     const std::string& message) {
  using Kind = KeychainPasswordItem::KeychainError::Kind;
  switch (kind) {
    case Kind::noPassword: return "No password stored in the keychain.";
    case Kind::unexpectedPasswordData: return "The keychain item holds no password text.";
    case Kind::unexpectedItemData: return "The keychain returned an item without account.";
    case Kind::unhandledError: break;
  }
  // Only unhandledError gets here, as the other kinds have returned a fixed text. Status -50
  // without a message gives "Keychain error -50".
  return "Keychain error " + std::to_string(status) + (message.empty() ? std::string() : ": " + message);
}

[[noreturn]] void throwUnhandled(const KeychainResult& result) {
  // The Secret Service being out of reach is a set-up fault that callers otherwise hide.
  if (result.status == platform::security::errSecNotAvailable) platform::Log::error("keychain", result.message);
  throw KeychainPasswordItem::KeychainError(KeychainPasswordItem::KeychainError::Kind::unhandledError, result.status,
                                            result.message);
}

}  // namespace

KeychainPasswordItem::KeychainError::KeychainError(Kind kind, platform::security::OSStatus status,
                                                   const std::string& message)
    : std::runtime_error(describe(kind, status, message)), kind_(kind), status_(status) {}

KeychainQuery KeychainPasswordItem::keychainQuery(const std::string& service, const std::optional<std::string>& account,
                                                  const std::optional<std::string>& accessGroup) {
  // The values fill the query by position. An account of nullopt leaves the search open to all
  // accounts of the service, which passwordItems relies on.
  return KeychainQuery{service, account, accessGroup};
}

std::string KeychainPasswordItem::readPassword() const {
  KeychainItem item;
  auto result = Keychain::shared()->copyMatching(keychainQuery(service, account, accessGroup), item);
  // Tested before the general failure check, so that a missing item gets its own kind, which
  // savePassword depends on.
  if (result.status == platform::security::errSecItemNotFound) throw KeychainError(KeychainError::Kind::noPassword);
  if (!result.ok()) throwUnhandled(result);
  if (!item.data || !isUtf8(*item.data)) throw KeychainError(KeychainError::Kind::unexpectedPasswordData);
  return std::string(item.data->begin(), item.data->end());
}

void KeychainPasswordItem::savePassword(const std::string& password) const {
  std::vector<std::uint8_t> data(password.begin(), password.end());
  auto keychain = Keychain::shared();
  auto query = keychainQuery(service, account, accessGroup);
  bool exists = true;
  try {
    readPassword();
  } catch (const KeychainError& error) {
    // Only a missing password leads to adding an item. Any other read failure, including stored
    // data that is not text, leaves here before anything is written.
    if (error.kind() != KeychainError::Kind::noPassword) throw;
    exists = false;
  }
  auto result = exists ? keychain->update(query, data) : keychain->add(query, data);
  if (!result.ok()) throwUnhandled(result);
}

void KeychainPasswordItem::deleteItem() const {
  Keychain::shared()->remove(keychainQuery(service, account, accessGroup));
}

std::vector<KeychainPasswordItem> KeychainPasswordItem::passwordItems(const std::string& service,
                                                                      const std::optional<std::string>& accessGroup) {
  std::vector<KeychainItem> found;
  auto result = Keychain::shared()->copyAllMatching(keychainQuery(service, std::nullopt, accessGroup), found);
  // Finding nothing is a normal outcome and gives an empty list instead of an error.
  if (result.status == platform::security::errSecItemNotFound) return {};
  if (!result.ok()) throwUnhandled(result);
  std::vector<KeychainPasswordItem> items;
  for (const auto& item : found) {
    // One item without an account fails the whole listing; no partial list is returned.
    if (!item.account) throw KeychainError(KeychainError::Kind::unexpectedItemData);
    items.push_back({service, item.account, accessGroup});
  }
  return items;
}

}  // namespace brenvold
