// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace platform::media {

/// A point or length in a recording: `value` / `timescale` seconds.
struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = 1;

  /// `seconds` rounded to the nearest step of 1 / `preferredTimescale` (at least 1).
  static MediaTime fromSeconds(double seconds, std::int32_t preferredTimescale);
  static MediaTime zero() { return {0, 1}; }

  /// 0 when the timescale is not positive.
  double seconds() const { return timescale > 0 ? static_cast<double>(value) / timescale : 0; }

  friend bool operator==(const MediaTime&, const MediaTime&) = default;
};

/// A stretch of a recording.
struct MediaTimeRange {
  MediaTime start;
  MediaTime duration;

  /// From `start` to `end`, in the finer of their timescales; an end before the start gives a
  /// zero duration.
  static MediaTimeRange fromTimeToTime(MediaTime start, MediaTime end);
  MediaTime end() const { return {start.value + duration.value, start.timescale}; }

  friend bool operator==(const MediaTimeRange&, const MediaTimeRange&) = default;
};

}  // namespace platform::media
