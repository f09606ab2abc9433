// SPDX-License-Identifier: Apache-2.0
#include "platform/media/PNGRepresentation.h"

#include <limits>

#include <stb/stb_image_write.h>

namespace platform::media {

std::optional<Data> pngRepresentation(const ui::Image& image) {
  return pngRepresentation(image.pixelWidth(), image.pixelHeight(), image.pixels());
}

std::optional<Data> pngRepresentation(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4) return std::nullopt;
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return std::nullopt;
  Data out;
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<const std::uint8_t*>(data);
    static_cast<Data*>(context)->insert(static_cast<Data*>(context)->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4)) return std::nullopt;
  return out;
}

}  // namespace platform::media
