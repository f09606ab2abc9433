// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdlib>
#include <string_view>

#include "platform/foundation/Log.h"

namespace brenvold {

/// Stops the process on a caller's misuse, in release builds too.
[[noreturn]] inline void programmingError(std::string_view message) {
  platform::Log::error("programming error", message);
  std::abort();
}

}  // namespace brenvold
