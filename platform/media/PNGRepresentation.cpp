// SPDX-License-Identifier: Apache-2.0
#include "platform/media/PNGRepresentation.h"

#include <png.h>

#include <limits>

namespace platform::media {

// Encodes RGBA pixels as PNG bytes in memory with libpng; the image overload only unpacks its
// argument for the other, which holds the checks.
std::optional<Data> pngRepresentation(const ui::Image& image) {
  return pngRepresentation(image.pixelWidth(), image.pixelHeight(), image.pixels());
}

std::optional<Data> pngRepresentation(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4) return std::nullopt;
  // libpng gets a bare pointer, so the span has to match what it will read: 2 by 2 pixels need 16
  // bytes.
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
  Data out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
  // The second call sets size to the bytes it wrote, and the buffer is cut to that.
  out.resize(size);
  return out;
}

}  // namespace platform::media
