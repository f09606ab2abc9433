// SPDX-License-Identifier: Apache-2.0
// Pictures end to end: every icon and screenshot of the demo server is one large picture. A
// script's command settles once its pictures are decoded on the queue the loader was handed, a
// download beyond the pictures' bound shows nothing, and the file cache stays within its limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/olderclient/ImageLoader.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "app/support/CacheHandler.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/testing/TestPictures.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

/// Decodes on a thread of its own, counting the decodes it was given.
class DecodeThread final : public platform::DispatchQueue {
 public:
  void async(Task task) override {
    ++posted_;
    queue_.async(std::move(task));
  }
  void asyncAfter(platform::Seconds, Task task) override { async(std::move(task)); }
  bool isCurrent() const override { return queue_.isCurrent(); }
  int posted() const { return posted_; }

 private:
  std::atomic<int> posted_ = 0;
  platform::SerialQueue queue_{"pictures"};
};

/// Emma on her tablet; the demo's data with every icon file (the icons and screenshots of the
/// store) replaced by `picture()`.
class PicturesProgramTest : public EmployeeJourneyFixture {
 protected:
  virtual std::vector<std::uint8_t> picture() const = 0;

  void SetUp() override {
    folder_ = platform::testing::scratchPath("brenvold-pictures-data");
    fs::remove_all(folder_);
    fs::copy(BRENVOLD_DEMO_DATA_DIR, folder_, fs::copy_options::recursive);
    const auto bytes = picture();
    for (const auto& entry : fs::directory_iterator(folder_ / "icons")) {
      std::ofstream(entry.path(), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    demoData = folder_;
    EmployeeJourneyFixture::SetUp();
  }
  void TearDown() override {
    EmployeeJourneyFixture::TearDown();
    fs::remove_all(folder_);
  }

  static std::string storeScript() {
    return "tap Agree\n"
           "tap Next\n"
           "type \"User name or e-mail\" emma.employee\\n\n"
           "type Password demo-emma-2024\\n\n"
           "menu\n"
           "select 1.1\n"
           "expect Label #categoryName \"School\"\n";
  }
  /// Pumps the main loop until `done` holds (what it waits for comes from other threads).
  void pumpUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(60)));
  }
  /// The pictures of the store asked for so far.
  std::size_t picturesAsked() const {
    auto lines = log.lines();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("GET /brenvold/api/v1/resources/", 0) == 0 && line.find("/content") != std::string::npos;
    }));
  }
  fs::path fileCache() const { return dataHome() / "Caches" / "URLCache"; }
  std::uintmax_t fileCacheBytes() const {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(fileCache())) total += entry.file_size();
    return total;
  }

 private:
  fs::path folder_;
};

/// A PNG of noise just within the pictures' bound: nothing compresses it.
class LargestPicturesTest : public PicturesProgramTest {
 protected:
  std::vector<std::uint8_t> picture() const override {
    constexpr std::uint32_t kWidth = 1400, kHeight = 1300;  // 7.3 MB of pixels
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    std::mt19937 noise(7);
    std::generate(rgba.begin(), rgba.end(), [&] { return static_cast<std::uint8_t>(noise()); });
    auto png = platform::testing::pngOf(kWidth, kHeight, rgba);
    EXPECT_LE(png.size(), ImageLoader::kMaxPictureBytes);
    return png;
  }
};

TEST_F(LargestPicturesTest, AScriptsCommandSettlesOncePicturesAreDecodedAndTheFileCacheKeepsItsLimit) {
  const auto decodes = std::make_shared<DecodeThread>();
  pictureDecodes = decodes;
  start(kTablet);
  ASSERT_EQ(send(storeScript()), 0) << out.str();
  // Each command came back with its pictures decoded: nothing is left to load.
  EXPECT_GT(decodes->posted(), 0);
  EXPECT_EQ(ImageLoader::instance().runningDownloads(), 0u);
  EXPECT_FALSE(ImageLoader::instance().memoryCacheKeys().empty()) << "the pictures were decoded";
  ASSERT_EQ(send("tap Library\n"
                 "expect CollectionView #screenshots\n"),
            0)
      << out.str();
  EXPECT_EQ(ImageLoader::instance().runningDownloads(), 0u);

  // More pictures than the file cache holds were written to it: it kept the newest within its limit.
  const auto asked = picturesAsked();
  ASSERT_GT(asked * picture().size(), CacheHandler::kSizeLimitBytes) << asked;
  EXPECT_GT(fileCacheBytes(), 0u);
  EXPECT_LE(fileCacheBytes(), CacheHandler::kSizeLimitBytes);
}

/// A picture a byte beyond the bound: a PNG padded with a text chunk.
class OversizedPicturesTest : public PicturesProgramTest {
 protected:
  std::vector<std::uint8_t> picture() const override {
    auto png = platform::testing::pngOf(2, 2, std::vector<std::uint8_t>(16, 200));
    const std::size_t padding = ImageLoader::kMaxPictureBytes + 1 - png.size() - 12;
    // Length, type, data ("Comment", a zero, then filler), CRC (unchecked before the bound is hit).
    std::vector<std::uint8_t> chunk{static_cast<std::uint8_t>(padding >> 24),
                                    static_cast<std::uint8_t>(padding >> 16),
                                    static_cast<std::uint8_t>(padding >> 8),
                                    static_cast<std::uint8_t>(padding),
                                    't',
                                    'E',
                                    'X',
                                    't',
                                    'C',
                                    'o',
                                    'm',
                                    'm',
                                    'e',
                                    'n',
                                    't',
                                    0};
    chunk.resize(8 + padding + 4, 'x');
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after the signature and the header
    EXPECT_EQ(png.size(), ImageLoader::kMaxPictureBytes + 1);
    return png;
  }
};

TEST_F(OversizedPicturesTest, ADownloadBeyondTheBoundIsCutOffAndNothingIsDecodedOrCached) {
  const auto decodes = std::make_shared<DecodeThread>();
  pictureDecodes = decodes;
  start(kTablet);
  ASSERT_EQ(send(storeScript()), 0) << out.str();
  const auto tooLarge =
      platform::NetworkError(platform::NetworkError::Kind::dataLengthExceedsMaximum).localizedDescription();
  const auto failures = [&] {
    const auto lines = logLines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find("Load image failed (" + tooLarge) != std::string::npos;
    });
  };
  pumpUntil([&] { return ImageLoader::instance().runningDownloads() == 0 && failures() > 0; });
  EXPECT_EQ(decodes->posted(), 0);
  EXPECT_TRUE(ImageLoader::instance().memoryCacheKeys().empty());
  EXPECT_EQ(fileCacheBytes(), 0u);
  ASSERT_EQ(send("screen\n"), 0);
  EXPECT_TRUE(printed(screenAfter("screen", 2), "Label #appName \"Library\""));
}

}  // namespace
}  // namespace brenvold::testing
