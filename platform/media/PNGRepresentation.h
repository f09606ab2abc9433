// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/foundation/Data.h"
#include "platform/ui/Image.h"

namespace platform::media {

/// The image's pixels as a PNG file. No value for an image without pixels (a named image that has
/// no file behind it).
std::optional<Data> pngRepresentation(const ui::Image& image);

/// RGBA pixels (8 bits per channel, row by row) as a PNG file. No value when the sizes do not
/// match the pixels or encoding fails.
std::optional<Data> pngRepresentation(int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace platform::media
