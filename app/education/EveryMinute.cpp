// SPDX-License-Identifier: Apache-2.0
#include "app/education/EveryMinute.h"

#include <chrono>

#include "app/education/MainClock.h"
#include "platform/foundation/Calendar.h"

namespace brenvold {

using platform::CalendarUnit;
using platform::Clock;

// Drives a callback in step with the clock: the constructor ticks at once, a one-shot task waits
// for the next whole minute, and that task starts a repeating 60-second timer. The wait comes from
// dropping the seconds and adding one minute: 10:20:30 gives 10:21:00 plus 100 ns, a delay of just
// over 30 seconds.
Clock::Wall EveryMinute::nextWholeMinute(Clock::Wall now) {
  const auto calendar = platform::Calendar::current();
  auto components = calendar.dateComponents(
      {CalendarUnit::year, CalendarUnit::month, CalendarUnit::day, CalendarUnit::hour, CalendarUnit::minute}, now);
  components.minute = components.minute.value_or(0) + 1;
  const auto minute = calendar.date(components);
  return minute ? *minute + std::chrono::duration_cast<Clock::Wall::duration>(std::chrono::nanoseconds(100)) : now;
}

EveryMinute::EveryMinute(Tick onTick) : onTick_(std::move(onTick)) {
  auto& loop = platform::RunLoop::main();
  const auto start = mainClockNow();
  const platform::Seconds delay = nextWholeMinute(start) - start;
  first_ = loop.postAfter(delay, [this] {
    // Zero marks the one-shot task as done, so the destructor cancels it only while it is pending.
    first_ = 0;
    timer_ = platform::RunLoop::main().scheduleTimer(platform::Seconds(60), true, [this] { tick(); });
    // The timer first fires 60 seconds from here, so this minute needs its own tick.
    tick();
  });
  // Runs the callback inside the constructor, before the owner's variable holds this object.
  tick();
}

EveryMinute::~EveryMinute() {
  // Both callbacks hold a bare `this`, so whichever is still pending has to be stopped before the
  // object goes.
  if (first_ != 0) platform::RunLoop::main().cancel(first_);
  if (timer_) timer_->invalidate();
}

void EveryMinute::tick() {
  if (onTick_) onTick_(mainClockNow());
}

}  // namespace brenvold
