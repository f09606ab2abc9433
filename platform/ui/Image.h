// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Color.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

/// A picture: a named image from the application's resources, or one decoded from bytes (PNG or
/// JPEG). Images are immutable and shared as `std::shared_ptr<const Image>`; variants (template
/// rendering, tint, cap insets) are copies with a flag set.
class Image {
 public:
  enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

  /// The image called `name`: registered names first, then files in the image directory (`name`,
  /// `name`.png, `name`.jpg). A trailing ".png" in `name` is optional. nullptr when missing.
  static std::shared_ptr<const Image> named(const std::string& name);
  /// The longest side a picture may declare to be decoded: twice the long side of the largest
  /// screen the program runs on (a tablet's 2048 pixels), and above the long side of any phone's or
  /// tablet's screenshot (at most about 3200), while a PNG of a few hundred bytes can declare
  /// 8388608 × 2, whose every row libpng makes at its declared width. With it, a decode's time is
  /// bounded: every declared pixel is decoded.
  static constexpr std::uint32_t kMaxDecodedSide = 4096;
  static constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{kMaxDecodedSide} * kMaxDecodedSide;
  /// Memory a decode may take besides the pixels it keeps: the coefficients of a progressive JPEG
  /// (up to 6 bytes a pixel) of a large tablet's screenshot with its colour at a quarter (17 MB).
  /// A picture that needs more fails.
  static constexpr std::size_t kMaxDecodeWorkingBytes = 24u << 20;

  /// Decodes a PNG or JPEG file; nullptr for any other format, a picture with a side longer than
  /// `kMaxDecodedSide` (its size is read before any pixel is), a PNG whose data holds more than its
  /// declared rows need (refused where the data beyond the last row begins: what it would inflate
  /// to costs nothing), an arithmetic-coded JPEG, a JPEG of more than a hundred scans or whose
  /// decode needs more than `kMaxDecodeWorkingBytes`, and bytes that are no whole picture. Each
  /// declared pixel is decoded once; an ancillary chunk of a PNG is skipped unread, whatever its
  /// length. Safe to call from any thread.
  ///
  /// The picture keeps at most the pixels of the main screen (`Screen::main()`), in either
  /// orientation: no screen shows a picture larger than itself. A phone's screen has 750 × 1334
  /// pixels (3.8 MiB as RGBA), a tablet's 1536 × 2048 (12 MiB). A larger picture is reduced by the
  /// smallest whole factor that makes it fit (a JPEG by the eighths its decoder reduces by, as it
  /// decodes): on a phone a 4096 × 4096 PNG keeps 683 × 683 pixels, a large tablet's screenshot
  /// (2732 × 2048) 911 × 683.
  static std::shared_ptr<const Image> decode(const std::vector<std::uint8_t>& bytes);

  /// An image of `width` × `height` pixels of RGBA bytes (row by row) at `scale`; nullptr when the
  /// bytes do not match the size.
  static std::shared_ptr<const Image> fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                                 double scale = 1);
  /// Makes `name` known with `size` (points, scale 1). For tests and for images built in code.
  static void registerNamed(const std::string& name, Size size);
  /// Where `named` looks for image files; empty (the default): "images" in the main bundle's
  /// resources, read at each lookup so that a replaced main bundle counts.
  static void setResourceDirectory(std::filesystem::path directory);
  static void resetCatalogForTesting();

  Image(std::optional<std::string> name, Size size, double scale = 1);

  const std::optional<std::string>& name() const { return name_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  RenderingMode renderingMode() const { return renderingMode_; }
  bool isTemplate() const { return renderingMode_ == RenderingMode::alwaysTemplate; }
  const std::optional<Color>& tintColor() const { return tintColor_; }
  const EdgeInsets& capInsets() const { return capInsets_; }
  /// RGBA, 8 bits per channel, row by row; empty for named images without a file. Variants of an
  /// image share its pixels.
  std::span<const std::uint8_t> pixels() const {
    return {pixels_.get(), static_cast<std::size_t>(pixelWidth_) * static_cast<std::size_t>(pixelHeight_) * 4};
  }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }

  std::shared_ptr<const Image> withRenderingMode(RenderingMode mode) const;
  std::shared_ptr<const Image> withTintColor(Color color) const;
  std::shared_ptr<const Image> resizableImage(EdgeInsets capInsets) const;
  /// The older form: left and top caps, the right and bottom caps one point less than the size.
  std::shared_ptr<const Image> stretchableImage(double leftCapWidth, double topCapHeight) const;

  /// Same picture and variant; decoded images compare by pixels.
  friend bool operator==(const Image& a, const Image& b);

 private:
  std::optional<std::string> name_;
  Size size_;
  double scale_ = 1;
  RenderingMode renderingMode_ = RenderingMode::automatic;
  std::optional<Color> tintColor_;
  EdgeInsets capInsets_;
  std::shared_ptr<const std::uint8_t> pixels_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace platform::ui
