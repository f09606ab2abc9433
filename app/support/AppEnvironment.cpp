// SPDX-License-Identifier: Apache-2.0
#include "app/support/AppEnvironment.h"

#include <atomic>
#include <cstdint>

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

// Bumped under the mutex whenever the slot changes.
std::atomic<std::uint64_t> gGeneration{0};

// Set once this thread's record below is destroyed: objects ending after it still ask, the slow way.
thread_local bool tSeenGone = false;

/// What this thread last read from the slot. The weak reference keeps no environment alive past
/// its scope; while the generation is unchanged the slot still holds the one it names.
struct SeenEnvironment {
  std::uint64_t generation = ~std::uint64_t{0};
  std::weak_ptr<AppEnvironment> environment;
  ~SeenEnvironment() { tSeenGone = true; }
};
thread_local SeenEnvironment tSeen;

std::shared_ptr<AppEnvironment> exchangeCurrent(std::shared_ptr<AppEnvironment> environment) {
  std::lock_guard lock(currentMutex());
  std::swap(currentSlot(), environment);
  gGeneration.fetch_add(1, std::memory_order_release);
  return environment;
}

}  // namespace

std::shared_ptr<AppEnvironment> AppEnvironment::current() {
  if (tSeenGone) {
    std::lock_guard lock(currentMutex());
    return currentSlot();
  }
  if (tSeen.generation == gGeneration.load(std::memory_order_acquire)) {
    if (auto environment = tSeen.environment.lock()) return environment;
  }
  std::lock_guard lock(currentMutex());
  tSeen.generation = gGeneration.load(std::memory_order_relaxed);
  tSeen.environment = currentSlot();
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
