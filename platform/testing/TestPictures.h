// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

namespace platform::testing {

/// A PNG whose header declares `width` × `height` RGBA pixels and whose image data is an empty
/// compressed stream: 65 bytes for which a decoder that trusts the header makes room before it
/// finds no pixels (16384 × 16384: 1 GiB, twice).
std::vector<std::uint8_t> pngDeclaringSize(std::uint32_t width, std::uint32_t height);

}  // namespace platform::testing
