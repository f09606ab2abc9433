// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Clock.h"

namespace platform {

// Supplies the shared system clock and a manual clock whose two readings sit behind one mutex;
// advancing moves both by the same step, while setWallTime changes the wall reading alone.
std::shared_ptr<Clock> Clock::system() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

ManualClock::ManualClock(Wall start) : monotonic_(Monotonic{std::chrono::hours{1}}), wall_(start) {}

Clock::Monotonic ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

Clock::Wall ManualClock::wallNow() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

void ManualClock::advance(Seconds by) {
  if (by <= Seconds::zero()) return;
  std::lock_guard lock(mutex_);
  // Fractions below a nanosecond are cut off here, before either addition, so both readings are
  // moved from one step.
  auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(by);
  monotonic_ += step;
  wall_ += std::chrono::duration_cast<Wall::duration>(step);
}

void ManualClock::advanceTo(Monotonic to) {
  std::lock_guard lock(mutex_);
  if (to <= monotonic_) return;
  auto step = to - monotonic_;
  monotonic_ = to;
  wall_ += std::chrono::duration_cast<Wall::duration>(step);
}

void ManualClock::setWallTime(Wall wall) {
  std::lock_guard lock(mutex_);
  wall_ = wall;
}

}  // namespace platform
