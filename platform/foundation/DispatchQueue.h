// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

#include "platform/foundation/Clock.h"

namespace platform {

/// Something that runs tasks one after another: the main run loop or a serial background queue.
/// Posting is safe from any thread.
class DispatchQueue {
 public:
  using Task = std::function<void()>;

  virtual ~DispatchQueue() = default;
  virtual void async(Task task) = 0;
  virtual void asyncAfter(Seconds delay, Task task) = 0;
  /// True while called from a task this queue is running (or, for the main loop, from its thread).
  virtual bool isCurrent() const = 0;

  /// The main queue: the main run loop.
  static DispatchQueue& main();
  /// The queue whose task is running on this thread, if any.
  static DispatchQueue* current();
};

}  // namespace platform
