// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Color.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Font.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/TestPictures.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PictureDecoders.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> pngBytes(int width, int height, std::uint8_t red) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = red;
    pixels[i + 3] = 255;
  }
  return platform::testing::pngOf(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pixels);
}

TEST(Geometry, RectInsetsIntersectionsAndEdges) {
  Rect r(10, 20, 100, 50);
  EXPECT_EQ(r.insetBy({5, 10, 5, 10}), Rect(20, 25, 80, 40));
  EXPECT_EQ(r.insetBy({40, 60, 40, 60}), Rect(70, 60, 0, 0));  // over-inset clamps to empty
  EXPECT_EQ(r.intersection(Rect(100, 60, 50, 50)), Rect(100, 60, 10, 10));
  EXPECT_TRUE(r.intersection(Rect(200, 200, 5, 5)).isEmpty());
  EXPECT_TRUE(r.contains({10, 20}));
  EXPECT_FALSE(r.contains({110, 20}));  // the far edges are outside
  EXPECT_EQ(r.midX(), 60);
}

TEST(TextMeasurer, WidthsAreCharactersTimesHalfThePointSize) {
  Font font = Font::systemFont(10);
  EXPECT_EQ(TextMeasurer::width("abcd", font), 20);
  EXPECT_EQ(TextMeasurer::width("äöü€", font), 20);  // characters, not bytes
  EXPECT_EQ(TextMeasurer::width("abcd", Font::boldSystemFont(10)), 22);
  EXPECT_EQ(TextMeasurer::size("", font), Size{});
}

TEST(TextMeasurer, WrapsAtSpacesBreaksLongWordsAndHonoursLineBreaks) {
  Font font = Font::systemFont(10);  // 5 pt per character, 12 pt per line
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one two three", 40, {"one two", "three"}},
      {"abcdefghij", 25, {"abcde", "fghij"}},
      {"a\nb", 100, {"a", "b"}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"fits on one", 0, {"fits on one"}},
  };
  for (const auto& c : cases) {
    auto layout = TextMeasurer::layout(c.text, font, c.width);
    EXPECT_EQ(layout.lines, c.lines) << c.text;
    EXPECT_EQ(layout.size.height, 12.0 * static_cast<double>(c.lines.size())) << c.text;
  }
  EXPECT_EQ(TextMeasurer::boundingRect("one two three", font, {40, 1}).size, (Size{35, 24}));
}

TEST(Image, NamedImagesComeFromTheCatalogOrTheResourceDirectory) {
  Image::resetCatalogForTesting();
  EXPECT_EQ(Image::named("ic_list_noicon"), nullptr);
  Image::registerNamed("ic_list_noicon.png", {57, 57});
  auto icon = Image::named("ic_list_noicon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size(), (Size{57, 57}));
  EXPECT_EQ(*Image::named("ic_list_noicon"), *icon);

  auto dir = std::filesystem::temp_directory_path() / ("brenvold-ui-images-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto bytes = pngBytes(3, 2, 200);
  std::ofstream(dir / "logo.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Image::setResourceDirectory(dir);
  auto logo = Image::named("logo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->name(), "logo");
  EXPECT_EQ(logo->size(), (Size{3, 2}));
  EXPECT_EQ(Image::named("../logo"), nullptr);
  EXPECT_EQ(Image::named("missing"), nullptr);
  std::filesystem::remove_all(dir);
  Image::resetCatalogForTesting();
}

TEST(Image, NamedImagesDefaultToTheMainBundlesImagesFolder) {
  Image::resetCatalogForTesting();
  auto dir = std::filesystem::temp_directory_path() / ("brenvold-ui-bundle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "images");
  auto bytes = pngBytes(4, 5, 10);
  std::ofstream(dir / "images" / "banner.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir / "banner.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  Bundle::setMainForTesting(std::make_shared<Bundle>(dir));
  auto banner = Image::named("banner");
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->size(), (Size{4, 5}));
  EXPECT_EQ(Image::named("images/banner"), nullptr);
  std::filesystem::remove(dir / "images" / "banner.png");
  EXPECT_EQ(Image::named("banner"), nullptr) << "only the images folder holds named images";

  Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(dir);
}

TEST(Image, DecodesPicturesAndRejectsOtherBytes) {
  auto image = Image::decode(pngBytes(4, 3, 128));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{4, 3}));
  ASSERT_EQ(image->pixels().size(), 4u * 3 * 4);
  EXPECT_EQ(image->pixels()[0], 128);
  EXPECT_EQ(image->pixels()[3], 255);
  EXPECT_FALSE(image->name());

  EXPECT_EQ(Image::decode({}), nullptr);
  EXPECT_EQ(Image::decode({'<', 'h', 't', 'm', 'l', '>'}), nullptr);
  auto truncated = pngBytes(4, 3, 1);
  truncated.resize(truncated.size() / 2);
  EXPECT_EQ(Image::decode(truncated), nullptr);
}

/// Bytes that begin as `head` and run to `size` with zeros.
std::vector<std::uint8_t> fileOf(std::string_view head, std::size_t size) {
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.resize(std::max(size, bytes.size()));
  return bytes;
}

// What a picture costs: one declaring a side longer than any icon or screenshot has is refused from
// its header, as is every format but PNG and JPEG, a PNG whose data holds more than its declared
// size needs, an arithmetic-coded JPEG and a JPEG whose decode would take more than the bound; the
// decode makes no room for what they declare. A picture within the bounds keeps at most the pixels
// of the largest screen, and an ancillary chunk costs nothing but its bytes, whatever its length.
TEST(Image, EachPictureCostsAtMostWhatItKeeps) {
  using platform::testing::compressedTextInflatingTo;
  using platform::testing::jpegOf;
  using platform::testing::pngDeclaringSize;
  using platform::testing::withChunk;
  const std::vector<std::uint8_t> rgba16(4096 * 8, 0x80);
  const auto small = pngBytes(16, 16, 90);
  std::vector<std::uint8_t> xmp = {'X', 'M', 'L', ':', 'c', 'o', 'm', '.', 'a', 'd', 'o',
                                   'b', 'e', '.', 'x', 'm', 'p', 0,   0,   0,   0};
  xmp.resize(70 * 1024, ' ');
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Size kept;                       // none: refused
    std::size_t besides = 1u << 20;  // heap the decode may take besides the pixels kept
  } cases[] = {
      {"a PNG declaring 16384 x 16384", pngDeclaringSize(16384, 16384), {}},
      {"a PNG declaring 8192 x 8192", pngDeclaringSize(8192, 8192), {}},
      {"a PNG declaring 4097 x 4096", pngDeclaringSize(4097, 4096), {}},
      {"a PNG declaring 2 x 8M", pngDeclaringSize(2, 4096 * 2048 + 1), {}},
      {"a PNG declaring 8M x 2", pngDeclaringSize(4096 * 2048, 2), {}},
      {"a PNG declaring 4097 x 1", pngDeclaringSize(4097, 1), {}},
      {"a PNG declaring 1 x 4097", pngDeclaringSize(1, 4097), {}},
      {"a PNG declaring 1 x 1 whose data inflates to 1 GiB", platform::testing::pngInflatingTo(1u << 30), {}},
      {"a PNG declaring 1 x 1 whose data inflates to 1 GiB in chunks of 64 KiB",
       platform::testing::pngInflatingTo(1u << 30, 64 * 1024),
       {}},
      {"a PNG of 16 x 16 with 70 KB of XMP text", withChunk(small, "iTXt", xmp), {16, 16}},
      {"a PNG of 16 x 16 with 70 KB of Exif",
       withChunk(small, "eXIf", std::vector<std::uint8_t>(70 * 1024, 7)),
       {16, 16}},
      {"a PNG of 16 x 16 with a text inflating to 1 GiB",
       withChunk(small, "zTXt", compressedTextInflatingTo({"Comment\0\0", 9}, 1u << 30)),
       {16, 16}},
      {"a PNG of 16 x 16 with a colour profile inflating to 1 GiB",
       withChunk(small, "iCCP", compressedTextInflatingTo({"Profile\0\0", 9}, 1u << 30)),
       {16, 16}},
      // A run of length zero, on which a decoder of the format can loop for ever.
      {"a Radiance HDR file of 4096 x 4096",
       fileOf("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4096 +X 4096\n\x02\x02\x10\x00"s, 71),
       {}},
      {"a PSD file of 4096 x 4096",
       fileOf("8BPS\x00\x01\0\0\0\0\0\0\x00\x03\x00\x00\x10\x00\x00\x00\x10\x00\x00\x08\x00\x03"s, 56),
       {}},
      {"a GIF of 4096 x 4096", fileOf("GIF89a\x00\x10\x00\x10\x80\x00\x00"s, 64), {}},
      {"a BMP of 4096 x 4096",
       fileOf("BM\x36\x00\x00\x04\0\0\0\0\x36\0\0\0\x28\0\0\0\x00\x10\0\0\x00\x10\0\0\x01\0\x20\0"s, 64),
       {}},
      {"a PNM of 4096 x 4096", fileOf("P6\n4096 4096\n255\n", 64), {}},
      {"a TGA of 4096 x 4096", fileOf("\0\0\x02\0\0\0\0\0\0\0\0\0\x00\x10\x00\x10\x20\x08"s, 64), {}},
      {"a JPEG of 128 scans", jpegOf(64, 64, {.scanPerCoefficient = true}), {}},
      {"an arithmetic-coded JPEG", jpegOf(64, 64, {.arithmetic = true}), {}},
      {"an arithmetic-coded progressive JPEG", jpegOf(64, 64, {.progressive = true, .arithmetic = true}), {}},
      {"a CMYK JPEG", jpegOf(64, 64, {.cmyk = true}), {}},
      {"a JPEG declaring 4097 x 8", jpegOf(4097, 8), {}},
      {"a progressive JPEG whose coefficients take 27 MB",
       jpegOf(2100, 2100, {.progressive = true, .fullColour = true}),
       {}},
      {"a PNG of 4096 x 4096, 16 bits per channel",
       platform::testing::pngOfEqualRows(4096, 4096, 16, 6, rgba16),
       {683, 683}},
      {"a JPEG of 4096 x 4096", jpegOf(4096, 4096), {512, 512}},
      {"a progressive JPEG of 1024 x 1024",
       jpegOf(1024, 1024, {.progressive = true}),
       {640, 640},
       Image::kMaxDecodeWorkingBytes},
  };
  for (const auto& c : cases) {
    platform::testing::HeapPeak heap;
    const auto image = Image::decode(c.bytes);
    const auto peak = heap.peak();
    const bool refused = c.kept.width == 0;
    if (refused) {
      EXPECT_EQ(image, nullptr) << c.what;
    } else {
      ASSERT_TRUE(image) << c.what;
      EXPECT_EQ(image->size(), c.kept) << c.what;
    }
    const auto bound =
        refused ? std::size_t{256} << 10 : static_cast<std::size_t>(c.kept.width * c.kept.height * 4) + c.besides;
    if (peak) {
      EXPECT_LT(*peak, bound) << c.what;
    }
  }
}

// A PNG's compressed data is inflated no further than its rows need: data beyond the last row is
// refused where it begins, however far it would inflate, while a whole picture is read to its end.
TEST(Image, PngDataBeyondTheRowsIsRefusedWhereItBegins) {
  const pictures::DecodeBounds bounds{Image::kMaxDecodedSide, 1334, 750, Image::kMaxDecodeWorkingBytes};
  // 16 MiB of zeros in chunks of 256 bytes, each of which inflates to a quarter of a MiB.
  const auto bomb = platform::testing::pngInflatingTo(16u << 20, 256);
  std::size_t read = 0;
  EXPECT_FALSE(pictures::decodePng(bomb, bounds, &read));
  EXPECT_LE(read, 8u + 25 + 268) << "the signature, the header and the first chunk of data, of " << bomb.size();

  const auto whole = pngBytes(16, 16, 90);
  const auto decoded = pictures::decodePng(whole, bounds, &read);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 16);
  EXPECT_EQ(read, whole.size());
  const std::vector<std::uint8_t> withoutEnd(whole.begin(), whole.end() - 12);
  EXPECT_TRUE(pictures::decodePng(withoutEnd, bounds)) << "every row is there";
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 30);
  EXPECT_FALSE(pictures::decodePng(cut, bounds)) << "rows are missing";
}

// A picture larger than the screen (a phone's, 750 x 1334 pixels) is reduced by the smallest whole
// factor that makes it fit the screen in one orientation or the other, keeping the first pixel of
// each square; on a tablet (1536 x 2048) it keeps more.
TEST(Image, LargerPicturesAreReducedToFitTheScreen) {
  const struct {
    std::uint32_t width, height;
    Size kept;
  } sizes[] = {{750, 1334, {750, 1334}},
               {1334, 750, {1334, 750}},
               {2732, 2048, {911, 683}},
               {1335, 10, {668, 5}},
               {1334, 1334, {667, 667}}};
  const auto decoded = [](std::uint32_t width, std::uint32_t height) {
    return Image::decode(platform::testing::pngOfEqualRows(width, height, 8, 0, std::vector<std::uint8_t>(width)));
  };
  for (const auto& c : sizes) {
    const auto image = decoded(c.width, c.height);
    ASSERT_TRUE(image) << c.width << "x" << c.height;
    EXPECT_EQ(image->size(), c.kept) << c.width << "x" << c.height;
  }
  const auto phone = DeviceInfo::setCurrentForTesting(DeviceInfo::tablet());
  EXPECT_EQ(decoded(2732, 2048)->size(), (Size{1366, 1024}));
  DeviceInfo::setCurrentForTesting(phone);

  // Each pixel knows its place: its red and green are its column, its blue its row.
  const auto picture = [](std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        rgba.insert(rgba.end(), {std::uint8_t(x & 0xFF), std::uint8_t(x >> 8), std::uint8_t(y), 255});
      }
    }
    return rgba;
  };
  for (const bool interlaced : {false, true}) {
    const auto small = picture(13, 9);
    const auto same = Image::decode(platform::testing::pngOf(13, 9, small, interlaced));
    ASSERT_TRUE(same) << interlaced;
    EXPECT_TRUE(std::ranges::equal(same->pixels(), small)) << interlaced;

    const auto wide = Image::decode(platform::testing::pngOf(4096, 7, picture(4096, 7), interlaced));
    ASSERT_TRUE(wide) << interlaced;
    ASSERT_EQ(wide->size(), (Size{1024, 2})) << interlaced;
    const auto pixels = wide->pixels();
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t x = 0; x < 1024; ++x) {
        const std::size_t at = (y * 1024 + x) * 4;
        const std::uint32_t column = pixels[at] | (pixels[at + 1] << 8);
        ASSERT_EQ(column, 4 * x) << interlaced << " " << x << "," << y;
        ASSERT_EQ(pixels[at + 2], 4 * y) << interlaced << " " << x << "," << y;
      }
    }
  }
}

// A decoded picture holds its pixels once: the decoder's own buffer, shared by its variants.
TEST(Image, DecodedPixelsAreHeldOnce) {
  // Grey, so that the decoder makes its RGBA pixels from rows of its own.
  const int side = 720;
  const auto png = platform::testing::pngOfEqualRows(side, side, 8, 0, std::vector<std::uint8_t>(side, 200));
  const std::size_t rgbaBytes = static_cast<std::size_t>(side) * side * 4;
  std::shared_ptr<const Image> image;
  {
    platform::testing::HeapPeak heap;
    image = Image::decode(png);
    if (const auto peak = heap.peak()) {
      EXPECT_LT(*peak, 2 * rgbaBytes) << "two copies of the pixels were held at once";
    }
  }
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels().size(), rgbaBytes);
  EXPECT_EQ(image->pixels()[0], 200);
  EXPECT_EQ(image->withTintColor(Color::whiteColor())->pixels().data(), image->pixels().data());
}

TEST(Image, VariantsAreCopiesWithAFlag) {
  Image base("cb_active", {20, 10});
  auto templated = base.withRenderingMode(Image::RenderingMode::alwaysTemplate);
  EXPECT_TRUE(templated->isTemplate());
  EXPECT_FALSE(base.isTemplate());
  EXPECT_FALSE(*templated == base);
  auto tinted = base.withTintColor(Color::whiteColor());
  EXPECT_EQ(tinted->tintColor(), Color::whiteColor());
  EXPECT_EQ(base.stretchableImage(5, 4)->capInsets(), (EdgeInsets{4, 5, 5, 14}));
}

}  // namespace
}  // namespace platform::ui
