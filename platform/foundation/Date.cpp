// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Date.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

using Nanos = std::chrono::nanoseconds;

// Each conversion from a number to a wall time ends here. NaN is replaced first, because it would
// pass both range checks and reach llround, which has no defined result for it.
Clock::Wall fromNanoseconds(double nanos) {
  if (std::isnan(nanos)) {
    nanos = Date::referenceDateSince1970 * 1e9;
  }
  // The largest double below 2^63 still converts without overflow.
  constexpr double limit = 9.2233720368547748e18;
  // Infinities and values out of range stop here, before llround could overflow 64 bits.
  if (nanos >= limit) return Clock::Wall::max();
  if (nanos <= -limit) return Clock::Wall::min();
  return Clock::Wall{std::chrono::duration_cast<Clock::Wall::duration>(Nanos{std::llround(nanos)})};
}

double nanoseconds(Clock::Wall date) {
  return static_cast<double>(std::chrono::duration_cast<Nanos>(date.time_since_epoch()).count());
}

}  // namespace

Clock::Wall Date::fromReferenceSeconds(double secondsSince2001) {
  // The sum is a double: for 0 it gives 9.783072e17 ns, where neighbouring doubles lie 128 ns
  // apart, so finer detail is lost.
  return fromNanoseconds((secondsSince2001 + referenceDateSince1970) * 1e9);
}

double Date::referenceSeconds(Clock::Wall date) { return seconds1970(date) - referenceDateSince1970; }

Date::Date(Clock::Wall wall) {
  // Whole seconds and the fraction apart: whole seconds and binary fractions come out exactly.
  using Ticks = Clock::Wall::duration;
  constexpr auto perSecond = std::chrono::duration_cast<Ticks>(std::chrono::seconds{1}).count();
  const auto ticks = wall.time_since_epoch().count();
  const auto whole = ticks / perSecond;
  // With nanosecond ticks, 1.5 s before 1970 splits into whole = -1 and rest = -500000000, and the
  // result is -978307201 - 0.5 = -978307201.5.
  const auto rest = ticks % perSecond;  // the sign of `ticks`
  // The epoch shift is done in integers, so only the fraction can be rounded.
  secondsSinceReferenceDate = static_cast<double>(whole - static_cast<std::int64_t>(referenceDateSince1970)) +
                              static_cast<double>(rest) / static_cast<double>(perSecond);
}

Clock::Wall Date::fromSeconds1970(double secondsSince1970) { return fromNanoseconds(secondsSince1970 * 1e9); }

double Date::seconds1970(Clock::Wall date) { return nanoseconds(date) / 1e9; }

Clock::Wall Date::fromMilliseconds1970(double millisecondsSince1970) {
  return fromNanoseconds(millisecondsSince1970 * 1e6);
}

std::int64_t Date::milliseconds1970(Clock::Wall date) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

}  // namespace platform
