// SPDX-License-Identifier: Apache-2.0
#include "app/support/AppEnvironment.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"

namespace brenvold {
namespace {

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<AppEnvironment>& currentSlot() {
  // Never destroyed: objects of the default environment may still be asked for while the process
  // ends, after other statics are gone.
  static auto* slot = new std::shared_ptr<AppEnvironment>(std::make_shared<AppEnvironment>());
  return *slot;
}

std::shared_ptr<AppEnvironment> exchangeCurrent(std::shared_ptr<AppEnvironment> environment) {
  std::lock_guard lock(currentMutex());
  std::swap(currentSlot(), environment);
  return environment;
}

}  // namespace

std::shared_ptr<AppEnvironment> AppEnvironment::current() {
  std::lock_guard lock(currentMutex());
  return currentSlot();
}

AppEnvironment::Scope::Scope(std::shared_ptr<AppEnvironment> environment) {
  if (environment->clock) platform::RunLoop::setUpMain(environment->clock);
  if (environment->device) platform::DeviceInfo::setCurrent(environment->device);
  if (environment->dataHome) {
    platform::FileManager::setDefaultRoot(environment->dataHome);
    platform::UserDefaults::setRoot(*environment->dataHome / "defaults");
  }
  if (environment->keychain) platform::security::Keychain::setShared(environment->keychain);
  previous_ = exchangeCurrent(std::move(environment));
}

AppEnvironment::Scope::~Scope() { exchangeCurrent(std::move(previous_)); }

}  // namespace brenvold
