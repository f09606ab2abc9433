// SPDX-License-Identifier: Apache-2.0
#include "app/components/ImageOperations.h"

#include <gtest/gtest.h>

namespace brenvold {
namespace {

using platform::ui::Image;
using Pixels = std::vector<std::uint8_t>;

// Checks the image helpers byte by byte on images one pixel high, with four bytes per pixel in the
// order red, green, blue, alpha. One helper builds an image at scale 2 from a byte list, taking
// the width from its length, so 12 bytes make 3 pixels. The other reads the bytes back for
// comparison.
platform::ui::ImagePtr pixels(Pixels rgba) {
  int width = static_cast<int>(rgba.size() / 4);
  return Image::fromPixels(width, 1, std::move(rgba), 2);
}

Pixels bytes(const platform::ui::ImagePtr& image) { return {image->pixels().begin(), image->pixels().end()}; }

TEST(ImageOperationsTest, GreyIsComputedOnPremultipliedBytesAndAlphaIsScaled) {
  // Opaque red; half-transparent white; transparent.
  auto image = pixels({255, 0, 0, 255, 255, 255, 255, 128, 10, 20, 30, 0});
  auto grey = convertToGrayscale(image, 0.5);
  // Alpha 255 halves to 127 and 128 to 64. The last pixel loses its 10, 20, 30 because
  // premultiplying by zero alpha leaves nothing.
  EXPECT_EQ(bytes(grey), (Pixels{76, 76, 76, 127, 127, 127, 127, 64, 0, 0, 0, 0}));
  EXPECT_EQ(grey->scale(), 2);
  EXPECT_EQ(convertToGrayscale(image)->pixels()[3], 255);
  EXPECT_EQ(convertToGrayscale(pixels({0, 0, 0, 200}), 1.5)->pixels()[3], 255);  // capped
}

TEST(ImageOperationsTest, TintKeepsTheShapeAndTakesTheColour) {
  auto tinted = tintedImage(pixels({10, 20, 30, 255, 10, 20, 30, 0}), platform::Color::rgba(0, 0, 1, 0.5));
  // Half of alpha 255 is 127.5 and comes out as 128 here, where the grey conversion gives 127.
  EXPECT_EQ(bytes(tinted), (Pixels{0, 0, 255, 128, 0, 0, 255, 0}));
}

TEST(ImageOperationsTest, HueRecolouring) {
  auto red = pixels({255, 0, 0, 255, 255, 0, 0, 0});
  // Red has hue 0, so adding 120 degrees gives pure green.
  EXPECT_EQ(bytes(imageByAddingHue(red, 120)), (Pixels{0, 255, 0, 255, 255, 0, 0, 0}));  // transparent kept
  // Hues wrap around the circle: -30 and 330 are the same turn.
  EXPECT_EQ(bytes(imageByAddingHue(red, -30)), bytes(imageByAddingHue(red, 330)));
  EXPECT_EQ(imageByAddingHue(red, 0), red);                     // nothing to do: the same image
  EXPECT_EQ(imageByAddingHue(red, 0, 1, 0)->pixels()[0], 255);  // no saturation: grey of the value
  EXPECT_EQ(imageByAddingHue(red, 0, 1, 0)->pixels()[1], 255);
  EXPECT_EQ(bytes(imageByMultiplyAlpha(red, 0.5)), (Pixels{255, 0, 0, 127, 255, 0, 0, 0}));
  // The fifth argument halves the value, and 127.5 is cut to 127.
  EXPECT_EQ(imageByAddingHue(red, 0, 1, 1, 0.5)->pixels()[0], 127);

  EXPECT_EQ(imageByAddingHue(red, 90)->capInsets(), platform::ui::EdgeInsets{});
  auto capped = imageByAddingHue(red->stretchableImage(1, 0), 90);
  EXPECT_EQ(capped->capInsets().left, 1);
  EXPECT_EQ(imageByAddingHue(red, 90, 1, 1, 1, 0, 0.5)->capInsets().top, 0.5);
}

}  // namespace
}  // namespace brenvold
