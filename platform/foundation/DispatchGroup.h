// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

/// Counts outstanding work. `notify` posts its task to the queue once the count is back at zero
/// (at once if it already is); `wait` blocks until then. Thread-safe.
class DispatchGroup {
 public:
  void enter();
  /// A leave without a matching enter is ignored (the count never goes below zero).
  void leave();
  void notify(DispatchQueue& queue, DispatchQueue::Task task);
  void wait();
  /// Returns false when the timeout passed first.
  bool waitFor(Seconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int count_ = 0;
  std::vector<std::pair<DispatchQueue*, DispatchQueue::Task>> waiting_;
};

}  // namespace platform
