// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace brenvold {

/// Stops a share check under way when the share's user leaves. The stop comes from the main thread
/// (the user's end) while the check runs elsewhere: the check asks `stopped()` before each step,
/// and begins a step that can be stopped from outside through `begin` (a WebDAV transfer, which the
/// stop cancels; the SMB check program, which the stop kills, closing its connection at whatever
/// step it has reached: `SMBCheckProcess`). Nothing of a check is sent after its stop.
/// Thread-safe.
class CheckStop {
 public:
  /// Runs `start` unless the check was stopped before; what `start` returns stops the step it
  /// started, should a stop come while that step may still run. False, and nothing started, once
  /// stopped. `start` runs under the stop's lock (a stop waits for it): it starts the step and
  /// returns, without waiting for it or calling back into this object.
  bool begin(const std::function<std::function<void()>()>& start) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    stopStep_ = start();
    return true;
  }

  /// The check's user has left: the step under way is stopped and no later step begins.
  void stop() {
    std::function<void()> stopStep;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
      stopStep = std::exchange(stopStep_, nullptr);
    }
    if (stopStep) stopStep();
  }

  bool stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  mutable std::mutex mutex_;
  bool stopped_ = false;
  std::function<void()> stopStep_;
};

}  // namespace brenvold
