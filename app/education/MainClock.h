// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

/// Now, as the main run loop's clock tells it (a manual clock in tests and driver runs).
inline platform::Clock::Wall mainClockNow() { return platform::RunLoop::main().clock()->wallNow(); }

}  // namespace brenvold
