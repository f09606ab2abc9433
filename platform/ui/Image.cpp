// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/PictureDecoders.h"

namespace platform::ui {
namespace {

// Finds images by name, decodes them and makes altered copies. A process-wide catalogue behind one
// mutex holds registered sizes and the directory for image files. A lookup tries the registered
// names first and then the files, whose bytes go to a PNG or JPEG decoder with limits taken partly
// from the screen. Changing the tint, rendering mode or caps yields a new image and leaves the
// original as it was.
struct Catalog {
  std::mutex mutex;
  std::map<std::string, Size> registered;
  std::filesystem::path directory;
};

Catalog& catalog() {
  // Built on first use, with thread-safe initialisation guaranteed by the language, so it is ready
  // even for callers that run during static initialisation.
  static Catalog instance;
  return instance;
}

std::string withoutPngSuffix(const std::string& name) {
  constexpr std::string_view suffix = ".png";
  // The strict comparison leaves a name that is just ".png" alone instead of making an empty key;
  // "logo.png" becomes "logo".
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
  // "logo" and "logo.png" share one entry, and registering again replaces the size.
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
    // The lock covers just the lookup and the copy of the directory, so reading and decoding a
    // file does not block other threads' use of the catalogue.
    std::lock_guard lock(catalog().mutex);
    auto found = catalog().registered.find(key);
    // A registered name wins over a file, and its image has a size but no pixels.
    if (found != catalog().registered.end()) return std::make_shared<Image>(key, found->second);
    directory = catalog().directory;
  }
  // The fallback is not stored in the catalogue, so a directory set later still takes effect.
  if (directory.empty()) directory = Bundle::main().resourcePath() / "images";
  // File lookup takes plain names only; a registered name may contain a slash, since it was
  // matched above.
  if (key.find('/') != std::string::npos || key == "..") return nullptr;
  // "photo.jpg" keeps its suffix and matches with the empty extension, while "logo.png" lost its
  // own and matches with ".png". A file that cannot be read or decoded passes the turn to the next
  // extension.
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
  const Screen screen = Screen::main();
  // Converts points to whole pixels, at least 1: 320 points at scale 2 give 640.
  const auto pixels = [&](double points) { return std::max(1, static_cast<int>(std::lround(points * screen.scale))); };
  const int width = pixels(screen.bounds.width()), height = pixels(screen.bounds.height());
  // The longer screen side is passed before the shorter, so turning the screen does not change the
  // limits.
  const pictures::DecodeBounds bounds{kMaxDecodedSide, std::max(width, height), std::min(width, height),
                                      kMaxDecodeWorkingBytes};
  std::optional<pictures::DecodedPixels> decoded;
  // The bytes choose the decoder, not the file's extension; any other format ends in nullptr.
  if (pictures::looksLikePng(bytes)) {
    decoded = pictures::decodePng(bytes, bounds);
  } else if (pictures::looksLikeJpeg(bytes)) {
    decoded = pictures::decodeJpeg(bytes, bounds);
  }
  if (!decoded || decoded->width <= 0 || decoded->height <= 0) return nullptr;
  auto image = std::make_shared<Image>(std::nullopt, Size{double(decoded->width), double(decoded->height)});
  // The decoder's buffer is the image's pixels.
  image->pixels_ = std::shared_ptr<const std::uint8_t>(decoded->rgba.release(), std::default_delete<std::uint8_t[]>());
  image->pixelWidth_ = decoded->width;
  image->pixelHeight_ = decoded->height;
  return image;
}

std::shared_ptr<const Image> Image::fromPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale) {
  // Negative sides are refused before the casts to an unsigned type could turn them into huge
  // values. The buffer must hold exactly four bytes per pixel, so 2 by 3 pixels need 24.
  if (width < 0 || height < 0 || scale <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return nullptr;
  }
  auto image = std::make_shared<Image>(std::nullopt, Size{width / scale, height / scale}, scale);
  auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  // This pointer addresses the bytes but shares ownership of the whole vector, so the buffer lives
  // as long as any image that uses it, without being copied.
  image->pixels_ = std::shared_ptr<const std::uint8_t>(owner, owner->data());
  image->pixelWidth_ = width;
  image->pixelHeight_ = height;
  return image;
}

std::shared_ptr<const Image> Image::withRenderingMode(RenderingMode mode) const {
  // The copy shares the pixel buffer through its shared pointer, so no pixels are duplicated.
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
  // Leaves one point between the caps to stretch: width 21 with a left cap of 10 gives a right cap
  // of 10. A cap of 0 makes the opposite one 0 too, so that whole axis stretches.
  double right = leftCapWidth > 0 ? std::max(0.0, size_.width - leftCapWidth - 1) : 0;
  double bottom = topCapHeight > 0 ? std::max(0.0, size_.height - topCapHeight - 1) : 0;
  return resizableImage(EdgeInsets{topCapHeight, leftCapWidth, bottom, right});
}

bool operator==(const Image& a, const Image& b) {
  // The pixels are compared by content and come last, so the long comparison runs only when all
  // the other fields match.
  return a.name_ == b.name_ && a.size_ == b.size_ && a.scale_ == b.scale_ && a.renderingMode_ == b.renderingMode_ &&
         a.tintColor_ == b.tintColor_ && a.capInsets_ == b.capInsets_ && std::ranges::equal(a.pixels(), b.pixels());
}

}  // namespace platform::ui
