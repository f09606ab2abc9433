// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

/// Calls `onTick` with the current time at once, then at every whole minute (just after it) on
/// the main run loop, until it is destroyed. Main thread only.
class EveryMinute {
 public:
  using Tick = std::function<void(platform::Clock::Wall now)>;

  explicit EveryMinute(Tick onTick);
  ~EveryMinute();
  EveryMinute(const EveryMinute&) = delete;
  EveryMinute& operator=(const EveryMinute&) = delete;

  /// The first whole minute after `now` (plus 100 ns) in the device's calendar; `now` when the
  /// calendar gives no date.
  static platform::Clock::Wall nextWholeMinute(platform::Clock::Wall now);

 private:
  void tick();

  Tick onTick_;
  platform::RunLoop::TaskId first_ = 0;
  std::shared_ptr<platform::RunLoop::Timer> timer_;
};

}  // namespace brenvold
