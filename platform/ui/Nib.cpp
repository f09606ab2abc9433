// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Nib.h"

#include <map>
#include <mutex>

namespace platform::ui {
namespace {

// Keeps one process-wide table from name to factory, filled by registerNib and read by
// instantiate, which runs the factory it finds to build the objects. A name registered twice keeps
// the later factory. The table's mutex is held for each access.
struct NibRegistry {
  std::mutex mutex;
  std::map<std::string, Nib::Factory> factories;
};

NibRegistry& nibRegistry() {
  static NibRegistry registry;
  return registry;
}

}  // namespace

void Nib::registerNib(const std::string& name, Factory factory) {
  auto& registry = nibRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories[name] = std::move(factory);
}

std::optional<Nib::TopLevelObjects> Nib::instantiate(const std::string& name) {
  Factory factory;
  {
    auto& registry = nibRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.factories.find(name);
    if (found == registry.factories.end()) return std::nullopt;
    // Copied so that the factory runs after the lock is released; one that calls back into Nib
    // would otherwise lock the same mutex twice.
    factory = found->second;
  }
  return factory();
}

bool Nib::exists(const std::string& name) {
  auto& registry = nibRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.factories.count(name) != 0;
}

void Nib::resetForTesting() {
  auto& registry = nibRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories.clear();
}

}  // namespace platform::ui
