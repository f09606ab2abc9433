// SPDX-License-Identifier: Apache-2.0
#include "platform/media/PNGRepresentation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::media {
namespace {

// Encodes pixels, decodes the result and compares the two, first from raw bytes and then from an
// image, and checks that unusable sizes give no value.
TEST(PNGRepresentationTest, EncodedPixelsDecodeToTheSameImage) {
  const int width = 3, height = 2;
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) {
    // The pixels differ, so a swapped row or channel would show. Pixel 0 is 0, 255, 0 with alpha
    // 0: its green is lost if colour gets multiplied by alpha.
    rgba.insert(rgba.end(),
                {std::uint8_t(40 * i), std::uint8_t(255 - i), std::uint8_t(7 * i), std::uint8_t(i ? 255 : 0)});
  }
  auto png = pngRepresentation(width, height, rgba);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 4),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));

  auto image = ui::Image::decode(*png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), width);
  EXPECT_EQ(image->pixelHeight(), height);
  EXPECT_TRUE(std::ranges::equal(image->pixels(), rgba));

  auto again = pngRepresentation(*image);
  ASSERT_TRUE(again);
  EXPECT_EQ(*ui::Image::decode(*again), *image);
}

TEST(PNGRepresentationTest, NothingToEncodeGivesNoData) {
  EXPECT_FALSE(pngRepresentation(ui::Image("icon", {20, 20})));  // a name without pixels
  EXPECT_FALSE(pngRepresentation(2, 2, std::vector<std::uint8_t>(15)));
  EXPECT_FALSE(pngRepresentation(0, 0, {}));
  // The count of 16 bytes is positive, so here it is the negative width that is refused.
  EXPECT_FALSE(pngRepresentation(-1, 4, std::vector<std::uint8_t>(16)));
}

}  // namespace
}  // namespace platform::media
