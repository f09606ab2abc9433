// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Color.h"

namespace brenvold {

/// The tint of the teacher's screens: the branding configuration's tint colour, or RGB 0x95B507
/// without a configuration. Read anew at each call.
platform::Color educationTintColor();

/// The user-visible text of a localized-text key of the main bundle.
std::string localizedText(const char* key);

}  // namespace brenvold
