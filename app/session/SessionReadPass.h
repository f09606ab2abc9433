// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <utility>

namespace brenvold {

/// While one lives (on the main thread), the session's stores read what every version of a list
/// asks of them (the device key, the user's push-subscription rights) once and answer that until
/// the pass ends: for a pass over many versions. A store that changes such a value reads it anew.
class SessionReadPass {
 public:
  SessionReadPass();
  ~SessionReadPass();
  SessionReadPass(const SessionReadPass&) = delete;
  SessionReadPass& operator=(const SessionReadPass&) = delete;

  /// The pass open now; 0 while none is.
  static std::uint64_t current();
  /// The same where each task of the main run loop is a pass too, and one opened inside a task is
  /// that task's: for what the session reads from outside the process (an answer's handling and
  /// the requests it sends see one reading of the keychain).
  static std::uint64_t currentOrTask();
};

/// A value a store reads once per pass (outside a pass, on every ask); with `tasksArePasses`, also
/// once per task of the main run loop.
template <class T>
class ReadOncePerPass {
 public:
  explicit ReadOncePerPass(bool tasksArePasses = false) : tasksArePasses_(tasksArePasses) {}

  template <class Read>
  T get(Read&& read) const {
    if (isCurrent()) return value_;
    T value = read();
    put(value);
    return value;
  }
  /// Whether this pass has its reading already (what `get` answers without reading).
  bool isCurrent() const {
    const std::uint64_t pass = currentPass();
    return pass != 0 && pass == pass_;
  }
  /// Takes `value` as this pass's reading (outside a pass, nothing is kept).
  void put(T value) const {
    const std::uint64_t pass = currentPass();
    if (pass == 0) return;
    pass_ = pass;
    value_ = std::move(value);
  }
  /// The next ask reads again (also from a const store: what it caches is not its state).
  void forget() const { pass_ = 0; }

 private:
  std::uint64_t currentPass() const {
    return tasksArePasses_ ? SessionReadPass::currentOrTask() : SessionReadPass::current();
  }

  bool tasksArePasses_;
  mutable std::uint64_t pass_ = 0;  // the pass `value_` was read in; 0: none
  mutable T value_{};
};

}  // namespace brenvold
