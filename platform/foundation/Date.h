// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "platform/foundation/Clock.h"

namespace platform {

/// Dates as the platform counts them: seconds since the reference date 2001-01-01T00:00:00Z, and
/// milliseconds since 1970. Values outside what a wall time point can hold are clamped to its
/// range; NaN gives the reference date.
struct Date {
  /// The reference date in seconds since 1970.
  static constexpr double referenceDateSince1970 = 978307200.0;

  static Clock::Wall fromReferenceSeconds(double secondsSince2001);
  static double referenceSeconds(Clock::Wall date);

  static Clock::Wall fromSeconds1970(double secondsSince1970);
  static double seconds1970(Clock::Wall date);

  static Clock::Wall fromMilliseconds1970(double millisecondsSince1970);
  /// Milliseconds since 1970, truncated toward zero.
  static std::int64_t milliseconds1970(Clock::Wall date);
};

}  // namespace platform
