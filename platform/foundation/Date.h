// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <compare>

namespace platform {

/// A point in time as the platform's records hold it: seconds relative to the reference date,
/// 1 January 2001 00:00:00 UTC (fractions allowed, negative before it).
struct Date {
  /// The reference date in seconds since 1 January 1970 UTC.
  static constexpr double kReferenceDateSince1970 = 978307200.0;

  double timeIntervalSinceReferenceDate = 0;

  static constexpr Date fromTimeIntervalSince1970(double seconds) {
    return Date{seconds - kReferenceDateSince1970};
  }
  constexpr double timeIntervalSince1970() const {
    return timeIntervalSinceReferenceDate + kReferenceDateSince1970;
  }

  friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace platform
