// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <mutex>
#include <utility>

namespace brenvold {

/// What the program (or a test) installed for the process behind one accessor, read and replaced
/// under a lock from any thread. Each area declares its own next to the accessor that reads it,
/// made on first use and never destroyed (objects may still ask while the process ends, after
/// other statics are gone); the program driver and test fixtures install through `Scope`.
template <typename T>
class Installed {
 public:
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  /// Stores `value`; answers the one it replaces.
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    std::swap(value_, value);
    return value;
  }
  void set(T value) { exchange(std::move(value)); }
  /// The value; when it is empty, `make()`'s, stored first (`make` runs under the lock).
  template <typename Make>
  T getOrMake(Make make) {
    std::lock_guard lock(mutex_);
    if (!value_) value_ = make();
    return value_;
  }

  /// Installs a value (by default the empty one) until the scope ends; the one before comes back
  /// then, and what was installed meanwhile ends with the scope.
  class Scope {
   public:
    explicit Scope(Installed& slot, T value = T{}) : slot_(slot), previous_(slot.exchange(std::move(value))) {}
    ~Scope() { slot_.set(std::move(previous_)); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Installed& slot_;
    T previous_;
  };

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace brenvold
