// SPDX-License-Identifier: Apache-2.0
#include "app/components/ImageOperations.h"

#include <algorithm>
#include <cmath>

namespace brenvold {
namespace {

using platform::ui::Image;
using platform::ui::ImagePtr;

// Recolours images byte by byte on a copy of their RGBA pixels and builds a new image of the same
// size and scale, so the source image is never altered. The loops step through whole groups of
// four bytes. Hue changes and plain alpha changes share one path through imageByAddingHue and
// recolourPixel, while grey and tint have loops of their own. Alpha factors are capped at 255 and
// truncated: 240 times 1.1 gives 255.
std::uint8_t scaledAlpha(std::uint8_t alpha, double factor) {
  return static_cast<std::uint8_t>(std::min(alpha * factor, 255.0));
}

/// One pixel's recolouring (bytes red, green, blue, alpha; alpha known to be above 0).
void recolourPixel(std::uint8_t* px, double hue, double alphaFactor, double saturationFactor, double valueFactor) {
  if (alphaFactor != 1) px[3] = scaledAlpha(px[3], alphaFactor);
  // An alpha-only change stops here, which keeps the colour bytes free of rounding from the
  // conversion below.
  if (saturationFactor == 1 && valueFactor == 1 && hue == 0) return;
  double red = px[0], green = px[1], blue = px[2];
  double minC = std::min({red, green, blue}), maxC = std::max({red, green, blue});
  // Greys keep these zeros, so turning the hue leaves them grey and the division by maxC - minC is
  // never by zero.
  double position = 0, saturation = 0;
  if (minC < maxC) {
    // The smallest channel picks the formula, in sixths of a turn. Pure red has green == minC and
    // gives 5 - (0 - 255) / 255 = 6, which fmod wraps to 0; with hue 120 it is 8, wrapped to 2,
    // the row for green.
    double sector = red == minC     ? 3 - (green - blue) / (maxC - minC)
                    : green == minC ? 5 - (blue - red) / (maxC - minC)
                                    : 1 - (red - green) / (maxC - minC);
    position = std::fmod(hue / 60 + sector, 6);
    saturation = (maxC - minC) / maxC;
    if (saturationFactor != 1) saturation = std::min(saturation * saturationFactor, 1.0);
  }
  double value = maxC / 255;
  if (valueFactor != 1) value = std::min(value * valueFactor, 1.0);
  value *= 255;
  int sector = static_cast<int>(position);
  double fraction = position - sector;
  auto clampByte = [](double v) { return static_cast<std::uint8_t>(std::min(v, 255.0)); };
  std::uint8_t v = clampByte(value);
  std::uint8_t p = clampByte(value * (1 - saturation));
  std::uint8_t q = clampByte(value * (1 - saturation * fraction));
  std::uint8_t r = clampByte(value * (1 - saturation * (1 - fraction)));
  std::uint8_t out[6][3] = {{v, r, p}, {q, v, p}, {p, v, r}, {p, q, v}, {r, p, v}, {v, p, q}};
  std::copy(out[sector], out[sector] + 3, px);
}

/// The image's pixels to change: the image keeps its own.
std::vector<std::uint8_t> copyOfPixels(const Image& image) { return {image.pixels().begin(), image.pixels().end()}; }

}  // namespace

// Example: (200, 100, 50) at alpha 128 is premultiplied to 100, 50 and 25, so grey is 30 + 29.5 +
// 2.75 = 62.25, stored as 62. With a factor of 1.1 the alpha becomes 140.
ImagePtr convertToGrayscale(const ImagePtr& image, double alpha) {
  if (!image || image->pixels().empty()) return image;
  auto pixels = copyOfPixels(*image);
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint8_t a = pixels[i + 3];
    // Drawn into a premultiplied bitmap first.
    auto premultiplied = [a](std::uint8_t c) {
      const int value = c * a / 255;  // whole bytes, as the bitmap holds them
      return static_cast<double>(value);
    };
    auto grey = static_cast<std::uint8_t>(0.3 * premultiplied(pixels[i]) + 0.59 * premultiplied(pixels[i + 1]) +
                                          0.11 * premultiplied(pixels[i + 2]));
    pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
    if (alpha != 1) pixels[i + 3] = scaledAlpha(a, alpha);
  }
  return Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(pixels), image->scale());
}

ImagePtr tintedImage(const ImagePtr& image, platform::Color color) {
  if (!image || image->pixels().empty()) return image;
  auto pixels = copyOfPixels(*image);
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    pixels[i] = byte(color.red);
    pixels[i + 1] = byte(color.green);
    pixels[i + 2] = byte(color.blue);
    // Rounded, not truncated: alpha 101 with colour alpha 0.5 gives 51.
    pixels[i + 3] = static_cast<std::uint8_t>(std::lround(pixels[i + 3] * std::clamp(color.alpha, 0.0, 1.0)));
  }
  return Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(pixels), image->scale());
}

ImagePtr imageByAddingHue(const ImagePtr& image, int hue, double alpha, double saturation, double brightness,
                          double leftCapWidth, double topCapHeight) {
  // The remainder keeps its sign, so -90 becomes 270 and -360 becomes 360, which the next line
  // makes 0. A negative hue could otherwise give a negative row in recolourPixel.
  if (hue < 0) hue = 360 + hue % 360;  // raised by whole turns into 0…359
  if (hue == 360) hue = 0;
  if (saturation == 1 && brightness == 1 && alpha == 1 && hue == 0) return image;
  if (!image || image->pixels().empty()) return image;
  auto pixels = copyOfPixels(*image);
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    // Fully transparent pixels keep all their bytes.
    if (pixels[i + 3] > 0) recolourPixel(&pixels[i], hue, alpha, saturation, brightness);
  }
  auto result = Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(pixels), image->scale());
  // A new image is built from bare pixels, so the source's caps must be carried over here.
  if (leftCapWidth == 0 && topCapHeight == 0) {
    leftCapWidth = image->capInsets().left;
    topCapHeight = image->capInsets().top;
  }
  if (leftCapWidth != 0 || topCapHeight != 0) return result->stretchableImage(leftCapWidth, topCapHeight);
  return result;
}

// With hue 0 and the default factors only alpha changes; factor 1 returns the same image.
ImagePtr imageByMultiplyAlpha(const ImagePtr& image, double alpha) { return imageByAddingHue(image, 0, alpha); }

}  // namespace brenvold
