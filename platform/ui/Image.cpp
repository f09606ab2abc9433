// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include <stb/stb_image.h>

#include "platform/foundation/Bundle.h"

namespace platform::ui {
namespace {

struct Catalog {
  std::mutex mutex;
  std::map<std::string, Size> registered;
  std::filesystem::path directory;
};

Catalog& catalog() {
  static Catalog instance;
  return instance;
}

std::string withoutPngSuffix(const std::string& name) {
  constexpr std::string_view suffix = ".png";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

Image::Image(std::optional<std::string> name, Size size, double scale)
    : name_(std::move(name)), size_(size), scale_(scale > 0 ? scale : 1) {}

void Image::registerNamed(const std::string& name, Size size) {
  std::lock_guard lock(catalog().mutex);
  catalog().registered[withoutPngSuffix(name)] = size;
}

void Image::setResourceDirectory(std::filesystem::path directory) {
  std::lock_guard lock(catalog().mutex);
  catalog().directory = std::move(directory);
}

void Image::resetCatalogForTesting() {
  std::lock_guard lock(catalog().mutex);
  catalog().registered.clear();
  catalog().directory.clear();
}

std::shared_ptr<const Image> Image::named(const std::string& name) {
  if (name.empty()) return nullptr;
  const std::string key = withoutPngSuffix(name);
  std::filesystem::path directory;
  {
    std::lock_guard lock(catalog().mutex);
    auto found = catalog().registered.find(key);
    if (found != catalog().registered.end()) return std::make_shared<Image>(key, found->second);
    directory = catalog().directory;
  }
  if (directory.empty()) directory = Bundle::main().resourcePath() / "images";
  if (key.find('/') != std::string::npos || key == "..") return nullptr;
  for (const char* extension : {"", ".png", ".jpg"}) {
    auto bytes = readFile(directory / (key + extension));
    if (!bytes) continue;
    auto decoded = decode(*bytes);
    if (!decoded) continue;
    auto image = std::make_shared<Image>(*decoded);
    image->name_ = key;
    return image;
  }
  return nullptr;
}

std::shared_ptr<const Image> Image::decode(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) || width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxDecodedPixels) {
    return nullptr;
  }
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (!data) return nullptr;
  auto image = std::make_shared<Image>(std::nullopt, Size{double(width), double(height)});
  // The decoder's buffer is the image's pixels.
  image->pixels_ = std::shared_ptr<const std::uint8_t>(
      data, [](const std::uint8_t* pixels) { stbi_image_free(const_cast<std::uint8_t*>(pixels)); });
  image->pixelWidth_ = width;
  image->pixelHeight_ = height;
  return image;
}

std::shared_ptr<const Image> Image::fromPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale) {
  if (width < 0 || height < 0 || scale <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return nullptr;
  }
  auto image = std::make_shared<Image>(std::nullopt, Size{width / scale, height / scale}, scale);
  auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  image->pixels_ = std::shared_ptr<const std::uint8_t>(owner, owner->data());
  image->pixelWidth_ = width;
  image->pixelHeight_ = height;
  return image;
}

std::shared_ptr<const Image> Image::withRenderingMode(RenderingMode mode) const {
  auto copy = std::make_shared<Image>(*this);
  copy->renderingMode_ = mode;
  return copy;
}

std::shared_ptr<const Image> Image::withTintColor(Color color) const {
  auto copy = std::make_shared<Image>(*this);
  copy->tintColor_ = color;
  return copy;
}

std::shared_ptr<const Image> Image::resizableImage(EdgeInsets capInsets) const {
  auto copy = std::make_shared<Image>(*this);
  copy->capInsets_ = capInsets;
  return copy;
}

std::shared_ptr<const Image> Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  double right = leftCapWidth > 0 ? std::max(0.0, size_.width - leftCapWidth - 1) : 0;
  double bottom = topCapHeight > 0 ? std::max(0.0, size_.height - topCapHeight - 1) : 0;
  return resizableImage(EdgeInsets{topCapHeight, leftCapWidth, bottom, right});
}

bool operator==(const Image& a, const Image& b) {
  return a.name_ == b.name_ && a.size_ == b.size_ && a.scale_ == b.scale_ && a.renderingMode_ == b.renderingMode_ &&
         a.tintColor_ == b.tintColor_ && a.capInsets_ == b.capInsets_ && std::ranges::equal(a.pixels(), b.pixels());
}

}  // namespace platform::ui
