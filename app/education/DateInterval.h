// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/Clock.h"

namespace brenvold {

/// Two points in time. Nothing makes `start` come before `end`.
struct DateInterval {
  platform::Clock::Wall start;
  platform::Clock::Wall end;

  friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

}  // namespace brenvold
