// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/DispatchGroup.h"

namespace platform {

// Keeps a count and a list of parked tasks under one mutex. The `leave` that brings the count to
// zero wakes the blocked waiters and posts the parked tasks.
void DispatchGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void DispatchGroup::leave() {
  std::vector<std::pair<DispatchQueue*, DispatchQueue::Task>> ready;
  {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return;
    if (--count_ > 0) return;
    ready.swap(waiting_);
    // Under the lock: a waiter that returns may destroy the group (and its condition) right after.
    zero_.notify_all();
  }
  // Uses only the local list, since the group may already be gone. The queues are held by pointer
  // and must outlive the wait.
  for (auto& [queue, task] : ready) queue->async(std::move(task));
}

void DispatchGroup::notify(DispatchQueue& queue, DispatchQueue::Task task) {
  {
    std::lock_guard lock(mutex_);
    if (count_ > 0) {
      waiting_.emplace_back(&queue, std::move(task));
      return;
    }
  }
  queue.async(std::move(task));
}

void DispatchGroup::wait() {
  std::unique_lock lock(mutex_);
  zero_.wait(lock, [this] { return count_ == 0; });
}

bool DispatchGroup::waitFor(Seconds timeout) {
  std::unique_lock lock(mutex_);
  return zero_.wait_for(lock, timeout, [this] { return count_ == 0; });
}

}  // namespace platform
