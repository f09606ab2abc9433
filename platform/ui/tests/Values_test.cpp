// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stb/stb_image_write.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Color.h"
#include "platform/foundation/Font.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/TestPictures.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {
namespace {

std::vector<std::uint8_t> pngBytes(int width, int height, std::uint8_t red) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = red;
    pixels[i + 3] = 255;
  }
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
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

// A picture that declares more pixels than any icon or screenshot has is refused from its header:
// the decode makes no room for the pixels it declares.
TEST(Image, PicturesDeclaringMorePixelsThanTheBoundAreNotDecoded) {
  const struct {
    std::uint32_t width;
    std::uint32_t height;
  } cases[] = {{16384, 16384}, {8192, 8192}, {4097, 4096}, {2, 4096 * 2048 + 1}, {4096 * 2048 + 1, 2}};
  for (const auto& c : cases) {
    const auto png = platform::testing::pngDeclaringSize(c.width, c.height);
    platform::testing::HeapPeak heap;
    EXPECT_EQ(Image::decode(png), nullptr) << c.width << "x" << c.height;
    if (const auto peak = heap.peak()) {
      EXPECT_LT(*peak, 64u << 10) << c.width << "x" << c.height;
    }
  }
  // Below the bound, the picture is decoded.
  auto image = Image::decode(pngBytes(4096, 1, 128));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4096);
}

// A decoded picture holds its pixels once: the decoder's own buffer, shared by its variants.
TEST(Image, DecodedPixelsAreHeldOnce) {
  // Grey, so that the decoder makes its RGBA pixels from another buffer of its own.
  const int side = 1024;
  const std::vector<std::uint8_t> grey(static_cast<std::size_t>(side) * side, 200);
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, side, side, 1, grey.data(), side);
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
