// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/Color.h"

namespace brenvold {

/// The colour of the teacher's screens: the branding configuration's tint colour, or RGB 0x95B507
/// while there is no configuration. Read anew at each call.
platform::Color educationThemeColor();

}  // namespace brenvold
