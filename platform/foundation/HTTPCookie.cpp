// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HTTPCookie.h"

namespace platform {

std::optional<HTTPCookie> HTTPCookie::fromSetCookie(std::string_view, const URL&, Clock::Wall) { return std::nullopt; }

bool HTTPCookie::matches(const URL&) const { return false; }

}  // namespace platform
