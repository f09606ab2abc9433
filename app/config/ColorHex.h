// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/Color.h"

namespace brenvold {

/// Opaque colour of an RGB number 0xRRGGBB (the bits above 24 are ignored); each component is the
/// byte divided by 255 in single precision.
platform::Color colorWithRGBHex(std::uint32_t hex);

/// Scans the text as a hexadecimal number (leading white space skipped, optional "0x", reading stops
/// at the first character that is not a hexadecimal digit) and makes an opaque colour of it. None
/// when the text does not start with a hexadecimal number: "#95B507" and "" give none.
std::optional<platform::Color> colorWithRGBHexString(std::string_view text);

}  // namespace brenvold
