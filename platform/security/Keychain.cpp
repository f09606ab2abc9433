// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Keychain.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/security/InMemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"

namespace platform::security {
namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Keychain>& sharedSlot() {
  static std::shared_ptr<Keychain> keychain;
  return keychain;
}

}  // namespace

std::shared_ptr<Keychain> Keychain::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) {
    const char* kind = std::getenv("BRENVOLD_KEYCHAIN");
    if (kind && std::strcmp(kind, "memory") == 0) {
      slot = std::make_shared<InMemoryKeychain>();
    } else {
      slot = std::make_shared<SecretServiceKeychain>();
    }
  }
  return slot;
}

std::shared_ptr<Keychain> Keychain::setShared(std::shared_ptr<Keychain> keychain) {
  std::lock_guard lock(sharedMutex());
  auto old = std::move(sharedSlot());
  sharedSlot() = std::move(keychain);
  return old;
}

}  // namespace platform::security
