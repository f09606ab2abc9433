// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <compare>
#include <cstdint>

#include "platform/foundation/Clock.h"

namespace platform {

/// A date as the platform holds it: seconds since the reference date 2001-01-01T00:00:00Z, of any
/// size, as a double (what the server sends is kept exactly and written back unchanged).
///
/// The static helpers convert between numbers and wall time points. A wall time point covers
/// only about 1677 to 2262, so conversions to one clamp values outside its range to its ends;
/// NaN gives the reference date.
struct Date {
  /// The reference date in seconds since 1970.
  static constexpr double referenceDateSince1970 = 978307200.0;

  double secondsSinceReferenceDate = 0;

  constexpr Date() = default;
  constexpr explicit Date(double secondsSince2001) : secondsSinceReferenceDate(secondsSince2001) {}
  /// Every wall time point is a date.
  Date(Clock::Wall wall);  // NOLINT: implicit on purpose

  /// The wall time point of this date, clamped to the range a time point holds.
  Clock::Wall wall() const { return fromReferenceSeconds(secondsSinceReferenceDate); }

  friend constexpr bool operator==(const Date&, const Date&) = default;
  friend constexpr auto operator<=>(const Date&, const Date&) = default;

  static Clock::Wall fromReferenceSeconds(double secondsSince2001);
  static double referenceSeconds(Clock::Wall date);

  static Clock::Wall fromSeconds1970(double secondsSince1970);
  static double seconds1970(Clock::Wall date);

  static Clock::Wall fromMilliseconds1970(double millisecondsSince1970);
  /// Milliseconds since 1970, truncated toward zero.
  static std::int64_t milliseconds1970(Clock::Wall date);
};

}  // namespace platform
