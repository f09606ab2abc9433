// SPDX-License-Identifier: Apache-2.0
#include "platform/media/MediaTime.h"

#include <algorithm>
#include <cmath>

namespace platform::media {

// Turns seconds into whole steps of a timescale and builds ranges whose start and length share one
// timescale.
MediaTime MediaTime::fromSeconds(double seconds, std::int32_t preferredTimescale) {
  const std::int32_t timescale = std::max<std::int32_t>(preferredTimescale, 1);
  // NaN and infinity become zero, because llround has no usable result for them.
  if (!std::isfinite(seconds)) return {0, timescale};
  return {static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale};
}

MediaTimeRange MediaTimeRange::fromTimeToTime(MediaTime start, MediaTime end) {
  const std::int32_t timescale = std::max({start.timescale, end.timescale, std::int32_t{1}});
  const MediaTime from = MediaTime::fromSeconds(start.seconds(), timescale);
  const MediaTime to = MediaTime::fromSeconds(end.seconds(), timescale);
  // From 4 s to 2 s the difference is -2, which becomes 0.
  return {from, {std::max<std::int64_t>(to.value - from.value, 0), timescale}};
}

}  // namespace platform::media
