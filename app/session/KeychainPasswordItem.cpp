// SPDX-License-Identifier: Apache-2.0
#include "app/session/KeychainPasswordItem.h"

#include <atomic>

#include "app/support/StringHelpers.h"
#include "platform/foundation/Log.h"

namespace brenvold {

using platform::security::Keychain;
using platform::security::KeychainItem;
using platform::security::KeychainQuery;
using platform::security::KeychainResult;

namespace {

// Reads, writes, lists and removes password items through the shared keychain and turns its failed
// results into KeychainError exceptions. A non-throwing read that fills a ReadFailure is the core
// on which the throwing read and the save are built. A save reads first to choose between update
// and add, while addPassword adds at once and falls back to a save when the item exists. Failures
// of all operations but the removal pass through noteOutcome, which keeps an unavailable keychain
// from being logged at every call.
std::string describe(KeychainPasswordItem::KeychainError::Kind kind, platform::security::KeychainStatus status,
                     const std::string& message) {
  using Kind = KeychainPasswordItem::KeychainError::Kind;
  switch (kind) {
    case Kind::noPassword:
      return "No password stored in the keychain.";
    case Kind::unexpectedPasswordData:
      return "The keychain item holds no password text.";
    case Kind::unexpectedItemData:
      return "The keychain returned an item without account.";
    case Kind::unhandledError:
      break;
  }
  // Status 5 with the message "locked" gives "Keychain error 5: locked"; without a message the
  // text ends after the number.
  return "Keychain error " + std::to_string(status) + (message.empty() ? std::string() : ": " + message);
}

/// A keychain that is out of reach has been logged and has not answered since.
std::atomic<bool> gUnavailableLogged{false};

/// The Secret Service being out of reach is a set-up fault that callers otherwise hide: it is logged
/// once, and again only after the keychain has answered in between.
void noteOutcome(const KeychainResult& result) {
  // Any other status, even a failure, counts as an answer and arms the log again: unavailable,
  // unavailable, not found, unavailable logs twice. The exchange lets one of several racing
  // threads log.
  if (result.status != platform::security::kKeychainNotAvailable) {
    gUnavailableLogged.store(false, std::memory_order_relaxed);
  } else if (!gUnavailableLogged.exchange(true, std::memory_order_relaxed)) {
    platform::Log::error("keychain", result.message);
  }
}

// Notes the outcome itself because the write in savePasswordIn leaves that to it; where a caller
// has noted the result already, noting it again adds no second log entry.
[[noreturn]] void throwUnhandled(const KeychainResult& result) {
  noteOutcome(result);
  throw KeychainPasswordItem::KeychainError(KeychainPasswordItem::KeychainError::Kind::unhandledError, result.status,
                                            result.message);
}

}  // namespace

KeychainPasswordItem::KeychainError::KeychainError(Kind kind, platform::security::KeychainStatus status,
                                                   const std::string& message)
    : std::runtime_error(describe(kind, status, message)), kind_(kind), status_(status) {}

KeychainQuery KeychainPasswordItem::keychainQuery(const std::string& service, const std::optional<std::string>& account,
                                                  const std::optional<std::string>& accessGroup) {
  return KeychainQuery{service, account, accessGroup};
}

namespace {

std::optional<std::string> readPasswordIn(Keychain& keychain, const KeychainQuery& query,
                                          KeychainPasswordItem::ReadFailure& failure) {
  using KeychainError = KeychainPasswordItem::KeychainError;
  KeychainItem item;
  failure.result = keychain.copyMatching(query, item);
  noteOutcome(failure.result);
  // Kept apart from the other failures so that savePasswordIn can tell a missing item, which it
  // adds, from a keychain that failed.
  if (failure.result.status == platform::security::kKeychainItemNotFound) {
    failure.kind = KeychainError::Kind::noPassword;
    return std::nullopt;
  }
  if (!failure.result.ok()) {
    failure.kind = KeychainError::Kind::unhandledError;
    return std::nullopt;
  }
  if (!item.data ||
      !isValidUtf8(std::string_view(reinterpret_cast<const char*>(item.data->data()), item.data->size()))) {
    failure.kind = KeychainError::Kind::unexpectedPasswordData;
    return std::nullopt;
  }
  return std::string(item.data->begin(), item.data->end());
}

/// Updates the item of `query`, or adds it when there is none; as savePassword.
void savePasswordIn(Keychain& keychain, const KeychainQuery& query, const std::string& password) {
  std::vector<std::uint8_t> data(password.begin(), password.end());
  KeychainPasswordItem::ReadFailure failure;
  const std::optional<std::string> stored = readPasswordIn(keychain, query, failure);
  // Only a missing item may go on to the write below. An item whose bytes are not UTF-8 throws
  // here as well, so a save does not overwrite it.
  if (!stored && failure.kind != KeychainPasswordItem::KeychainError::Kind::noPassword) throw failure.error();
  if (stored == password) return;  // kept already: a write to the keychain's store saved
  // No stored value can only mean a missing item by now, hence the add; a stored empty password is
  // still an item and is updated.
  auto result = stored ? keychain.update(query, data) : keychain.add(query, data);
  if (!result.ok()) throwUnhandled(result);
}

}  // namespace

std::optional<std::string> KeychainPasswordItem::readPassword(ReadFailure& failure) const {
  return readPasswordIn(*Keychain::shared(), keychainQuery(service, account, accessGroup), failure);
}

KeychainPasswordItem::KeychainError KeychainPasswordItem::ReadFailure::error() const {
  // Status and message go along for this kind alone; the others keep the default success status,
  // so callers must look at kind() first.
  if (kind == KeychainError::Kind::unhandledError) return KeychainError(kind, result.status, result.message);
  return KeychainError(kind);
}

std::string KeychainPasswordItem::readPassword() const {
  ReadFailure failure;
  auto password = readPassword(failure);
  if (!password) throw failure.error();
  return std::move(*password);
}

void KeychainPasswordItem::savePassword(const std::string& password) const {
  savePasswordIn(*Keychain::shared(), keychainQuery(service, account, accessGroup), password);
}

void KeychainPasswordItem::addPassword(const std::string& password) const {
  const auto keychain = Keychain::shared();
  const auto query = keychainQuery(service, account, accessGroup);
  const auto result = keychain->add(query, std::vector<std::uint8_t>(password.begin(), password.end()));
  noteOutcome(result);
  // The item exists after all: the save reads it, then updates it or, when the password is the
  // same, writes nothing.
  if (result.status == platform::security::kKeychainDuplicateItem) return savePasswordIn(*keychain, query, password);
  if (!result.ok()) throwUnhandled(result);
}

void KeychainPasswordItem::deleteItem() const {
  Keychain::shared()->remove(keychainQuery(service, account, accessGroup));
}

std::vector<KeychainPasswordItem> KeychainPasswordItem::passwordItems(const std::string& service,
                                                                      const std::optional<std::string>& accessGroup) {
  std::vector<KeychainItem> found;
  auto result = Keychain::shared()->copyAllMatching(keychainQuery(service, std::nullopt, accessGroup), found);
  noteOutcome(result);
  if (result.status == platform::security::kKeychainItemNotFound) return {};
  if (!result.ok()) throwUnhandled(result);
  std::vector<KeychainPasswordItem> items;
  for (const auto& item : found) {
    // A single item without account fails the whole listing, and the items gathered so far are
    // dropped.
    if (!item.account) throw KeychainError(KeychainError::Kind::unexpectedItemData);
    items.push_back({service, item.account, accessGroup});
  }
  return items;
}

}  // namespace brenvold
