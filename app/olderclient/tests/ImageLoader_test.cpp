// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "OlderClientTestSupport.h"
#include "app/components/AsyncImageView.h"
#include "app/education/LessonTemplatePreviewAppCell.h"
#include "app/olderclient/ImageLoader.h"
#include "app/support/CacheHandler.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/media/PNGRepresentation.h"
#include "platform/testing/ScratchPath.h"
#include "platform/ui/Application.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::FakeResponse;

std::string pngText(int width, std::uint8_t red) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * 2 * 4, 255);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = red;
  auto png = platform::media::pngRepresentation(width, 2, rgba);
  return png ? platform::stringFromData(*png) : std::string();
}

FakeResponse pngAnswer(int width = 3) { return {200, {}, pngText(width, 10), "image/png"}; }

/// Records what it was told; `answer` decides whether it stays subscribed.
class RecordingTarget : public LoadNotificationTarget {
 public:
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override {
    told.push_back({image, url});
    return answer;
  }
  struct Told {
    platform::ui::ImagePtr image;
    std::string url;
  };
  std::vector<Told> told;
  bool answer = true;
};

/// Keeps the decodes posted to it until the test runs them, on the test's thread.
class HeldQueue final : public platform::DispatchQueue {
 public:
  void async(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  void asyncAfter(platform::Seconds, Task task) override { async(std::move(task)); }
  bool isCurrent() const override { return false; }
  std::size_t held() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  /// Runs the oldest held decode; its picture then waits on the main loop.
  void runOne() {
    Task task;
    {
      std::lock_guard lock(mutex_);
      ASSERT_FALSE(tasks_.empty());
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
};

/// The loader and its file cache in a fresh temporary folder, online, on the manual clock; the
/// pictures come from an image host that is not the session's server.
class ImageLoaderTest : public OlderClientTest {
 protected:
  void SetUp() override {
    OlderClientTest::SetUp();
    static int counter = 0;
    root = fs::temp_directory_path() / ("image-loader-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(root / "Caches");
    platform::FileManager::setDefaultRootForTesting(root);
    CacheHandler::resetForTesting();
    // The requests get the session's preparation, as the program hands it in.
    ImageLoader::slot().set(std::make_shared<ImageLoader>(
        [session = session](platform::URLRequest& request) { session->prepareUrlRequest(request); }));
    platform::NetworkReachability::setInternetReachable(true);
    session->deviceKey = "device-key";
    session->deviceUuid = "DEVICE-UUID";
  }
  void TearDown() override {
    ImageLoader::resetForTesting();
    CacheHandler::resetForTesting();
    platform::NetworkReachability::setInternetReachable(true);
    platform::FileManager::setDefaultRootForTesting(std::nullopt);
    fs::remove_all(root);
    OlderClientTest::TearDown();
  }

  ImageLoader& loader() { return ImageLoader::instance(); }
  /// A loader whose decodes wait in `decodes` until the test runs them.
  ImageLoader& heldLoader() {
    ImageLoader::slot().set(std::make_shared<ImageLoader>(nullptr, decodes));
    return loader();
  }
  fs::path cacheFile(const std::string& url) const { return root / "Caches" / "URLCache" / MD5(url); }
  void ageCacheFile(const std::string& url, double hours) {
    auto date =
        clock->wallNow() - std::chrono::duration_cast<platform::Clock::Wall::duration>(platform::Seconds(hours * 3600));
    ASSERT_FALSE(platform::FileManager::defaultManager().setModificationDate(cacheFile(url), date));
  }

  fs::path root;
  platform::testing::FakeHttpServer imageHost;
  std::shared_ptr<HeldQueue> decodes = std::make_shared<HeldQueue>();
};

TEST_F(ImageLoaderTest, MemoryCacheShedsTheLeastRecentlyUsedBeyondItsBytes) {
  const auto pictureOf = [](int side) {
    return platform::ui::Image::fromPixels(side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 4));
  };
  const auto picture = pictureOf(512);  // 1 MiB of pixels
  const std::size_t each = picture->pixels().size();
  const std::size_t fit = ImageLoader::kMemoryCacheBytes / each;
  const auto url = [](std::size_t i) { return "url-" + std::to_string(i); };
  for (std::size_t i = 0; i < fit; ++i) loader().addImageToMemCache(picture, MD5(url(i)));
  EXPECT_EQ(loader().memoryCacheKeys().size(), fit) << "as many as the bytes take";
  EXPECT_EQ(loader().memoryCacheBytes(), fit * each);

  // Reading url-0 makes it the most recently used; the memory hit asks nothing of the network.
  EXPECT_EQ(loader().loadImageWithURL(url(0)), picture);
  loader().addImageToMemCache(picture, MD5("one more"));
  auto keys = loader().memoryCacheKeys();
  ASSERT_EQ(keys.size(), fit);
  EXPECT_EQ(keys.front(), MD5(url(2)));
  EXPECT_EQ(keys[keys.size() - 2], MD5(url(0)));
  EXPECT_EQ(keys.back(), MD5("one more"));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), MD5(url(1))), 0);

  // A picture of four times the pixels sheds four; one added again under its key counts once.
  loader().addImageToMemCache(pictureOf(1024), MD5("larger"));
  loader().addImageToMemCache(pictureOf(1024), MD5("larger"));
  keys = loader().memoryCacheKeys();
  EXPECT_EQ(keys.size(), fit - 3);
  EXPECT_EQ(keys.front(), MD5(url(6)));
  EXPECT_EQ(loader().memoryCacheBytes(), fit * each);

  // A picture beyond the whole bound stays alone: it is the one in use.
  loader().addImageToMemCache(pictureOf(3000), MD5("beyond"));
  EXPECT_EQ(loader().memoryCacheKeys(), std::vector<std::string>{MD5("beyond")});

  platform::NotificationCenter::defaultCenter().post(platform::ui::Application::didReceiveMemoryWarningNotification);
  EXPECT_TRUE(loader().memoryCacheKeys().empty());
  EXPECT_EQ(loader().memoryCacheBytes(), 0u);
}

TEST_F(ImageLoaderTest, OneDownloadServesEveryWaitingTargetAndTheFileCacheLastsADay) {
  imageHost.route("GET", "/icon.png", pngAnswer());
  const auto url = imageHost.url("/icon.png");
  RecordingTarget first, second, third;
  EXPECT_EQ(loader().loadImageWithURL(url, &first), nullptr);
  EXPECT_EQ(loader().loadImageWithURL(url, &second), nullptr);
  EXPECT_EQ(loader().runningDownloads(), 1u);
  pumpUntil([&] { return loader().runningDownloads() == 0; });
  EXPECT_EQ(imageHost.requestCount(), 1u);
  ASSERT_EQ(first.told.size(), 1u);
  ASSERT_EQ(second.told.size(), 1u);
  ASSERT_TRUE(first.told[0].image);
  EXPECT_EQ(first.told[0].url, url);
  EXPECT_EQ(first.told[0].image->pixelWidth(), 3);
  EXPECT_FALSE(first.isSubscribedToURL(url)) << "answering true ends the subscription";

  // The image host is not the session's server: the device headers stay at home.
  auto sent = imageHost.requests()[0];
  EXPECT_FALSE(sent.header("Brenvold-Device-Key"));
  EXPECT_FALSE(sent.header("Brenvold-Device-Uuid"));
  EXPECT_TRUE(sent.header("User-Agent"));
  ASSERT_TRUE(fs::exists(cacheFile(url)));

  struct Step {
    double hours;
    bool online;
    std::size_t requestsAfter;
  };
  // Each step starts from an empty memory cache with the file dated `hours` ago: the file answers
  // while it is valid (offline, whatever its age), decoded off the main thread like a download.
  for (auto step : {Step{23, true, 1}, Step{25, false, 1}, Step{25, true, 2}}) {
    SCOPED_TRACE(step.hours);
    loader().clearImageCache();
    ageCacheFile(url, step.hours);
    platform::NetworkReachability::setInternetReachable(step.online);
    third.told.clear();
    EXPECT_EQ(loader().loadImageWithURL(url, &third), nullptr);
    pumpUntil([&] { return loader().runningDownloads() == 0; });
    ASSERT_EQ(third.told.size(), 1u);
    ASSERT_TRUE(third.told[0].image);
    EXPECT_EQ(third.told[0].image->pixelWidth(), 3);
    EXPECT_EQ(imageHost.requestCount(), step.requestsAfter);
    EXPECT_EQ(loader().loadImageWithURL(url, &third), third.told[0].image) << "then memory answers at once";
  }
}

TEST_F(ImageLoaderTest, DeviceHeadersGoOnlyToTheSessionsServer) {
  server.route("GET", "/brenvold/icon.png", pngAnswer());
  RecordingTarget target;
  loader().loadImageWithURL(server.url("/brenvold/icon.png"), &target);
  pumpUntil([&] { return target.told.size() == 1; });
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.header("Brenvold-Device-Key"), "device-key");
  EXPECT_EQ(sent.header("Brenvold-Device-Uuid"), "DEVICE-UUID");
}

TEST_F(ImageLoaderTest, OfflineWithoutAUsableFileTellsTheTargetAfterAMoment) {
  platform::NetworkReachability::setInternetReachable(false);
  const auto url = imageHost.url("/missing.png");
  int posts = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      Notify_ImageLoaded, nullptr, [&](const platform::Notification&) { ++posts; });

  EXPECT_EQ(loader().loadImageWithURL(url), nullptr) << "without a target";
  RecordingTarget target;
  EXPECT_EQ(loader().loadImageWithURL(url, &target), nullptr);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(target.told.empty());
  platform::RunLoop::main().advance(platform::Seconds(0.01));
  ASSERT_EQ(target.told.size(), 1u);
  EXPECT_EQ(target.told[0].image, nullptr);
  EXPECT_EQ(posts, 1) << "the load without a target posts nothing";
  EXPECT_EQ(imageHost.requestCount(), 0u);
}

TEST_F(ImageLoaderTest, AnswersThatAreNotPicturesTellTheTargetAndCacheNothing) {
  imageHost.route("GET", "/error.png", FakeResponse{404, {}, "<html>Not Found</html>", "text/html"});
  std::vector<std::string> logged;
  auto previous = platform::Log::setSink([&](const platform::LogRecord& record) { logged.push_back(record.message); });
  const std::string refused = "http://127.0.0.1:1/refused.png";
  for (const auto& url : {imageHost.url("/error.png"), refused}) {
    SCOPED_TRACE(url);
    RecordingTarget target;
    loader().loadImageWithURL(url, &target);
    pumpUntil([&] { return target.told.size() == 1; });
    EXPECT_EQ(target.told[0].image, nullptr);
    EXPECT_FALSE(fs::exists(cacheFile(url)));
  }
  platform::Log::setSink(previous);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [&](const std::string& line) {
                            return line.rfind("Load image failed (", 0) == 0 && line.find(refused) != std::string::npos;
                          }),
            1)
      << "the refused connection's failure is logged";
}

TEST_F(ImageLoaderTest, WithoutATargetOnlyMemoryAnswers) {
  auto& pictures = heldLoader();
  imageHost.route("GET", "/icon.png", pngAnswer(5));
  const auto url = imageHost.url("/icon.png");
  CacheHandler::instance().cacheDataWithUrl(platform::dataFromString(pngText(5, 10)), url);
  // Neither the valid file nor the image host is asked: nothing is read, fetched or decoded here.
  EXPECT_EQ(pictures.loadImageWithURL(url), nullptr);
  EXPECT_EQ(decodes->held(), 0u);
  EXPECT_EQ(pictures.runningDownloads(), 0u);
  EXPECT_EQ(imageHost.requestCount(), 0u);

  RecordingTarget target;
  pictures.loadImageWithURL(url, &target);
  pumpUntil([&] { return decodes->held() == 1; });
  decodes->runOne();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(target.told.size(), 1u);
  ASSERT_TRUE(target.told[0].image);
  EXPECT_EQ(pictures.loadImageWithURL(url), target.told[0].image);
  EXPECT_EQ(pictures.loadImageWithURL(""), nullptr);
}

TEST_F(ImageLoaderTest, ACachedFileIsReadWhereItIsDecoded) {
  auto& pictures = heldLoader();
  const auto url = imageHost.url("/icon.png");
  auto& cache = CacheHandler::instance();
  cache.cacheDataWithUrl(platform::dataFromString(pngText(3, 10)), url);
  RecordingTarget target;
  pictures.loadImageWithURL(url, &target);
  ASSERT_EQ(decodes->held(), 1u);
  // The file changes before the decode runs: the decode reads the file as it is then.
  cache.cacheDataWithUrl(platform::dataFromString(pngText(5, 10)), url);
  decodes->runOne();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(target.told.size(), 1u);
  ASSERT_TRUE(target.told[0].image);
  EXPECT_EQ(target.told[0].image->pixelWidth(), 5);
  EXPECT_EQ(imageHost.requestCount(), 0u);
}

TEST_F(ImageLoaderTest, AFileThatIsNoPictureForATextThatIsNoUrlTellsTheTargetOnce) {
  auto& pictures = heldLoader();
  // The file cache answers first; once the file is found no picture, the download is tried.
  const std::string url = "https://images.example/an icon.png";
  CacheHandler::instance().cacheDataWithUrl(platform::dataFromString("no picture"), url);
  RecordingTarget target;
  pictures.loadImageWithURL(url, &target);
  decodes->runOne();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(target.told.size(), 1u);
  EXPECT_EQ(target.told[0].url, url);
  EXPECT_EQ(target.told[0].image, nullptr);
  EXPECT_EQ(pictures.runningDownloads(), 0u);
  EXPECT_EQ(decodes->held(), 0u);
}

TEST_F(ImageLoaderTest, ATargetThatAnswersFalseHearsLaterDownloadsToo) {
  imageHost.route("GET", "/again.png", pngAnswer());
  const auto url = imageHost.url("/again.png");
  RecordingTarget keeps;
  keeps.answer = false;
  loader().loadImageWithURL(url, &keeps);
  pumpUntil([&] { return loader().runningDownloads() == 0; });
  // Another view asks for the same URL after the file went stale.
  loader().clearImageCache();
  ageCacheFile(url, 25);
  RecordingTarget other;
  loader().loadImageWithURL(url, &other);
  pumpUntil([&] { return loader().runningDownloads() == 0; });
  EXPECT_EQ(keeps.told.size(), 2u);
  EXPECT_EQ(other.told.size(), 1u);
  EXPECT_TRUE(keeps.isSubscribedToURL(url));
}

TEST_F(ImageLoaderTest, AReusedIconViewShowsOnlyThePictureOfTheUrlItWaitsFor) {
  imageHost.route("GET", "/current.png", pngAnswer(4));
  const auto current = imageHost.url("/current.png");
  platform::ui::Image::registerNamed("ic_list_noicon.png", {34, 34});

  auto cell = std::make_shared<LessonTemplatePreviewAppCell>();
  auto view = std::make_shared<AsyncImageView>();
  using Show = std::function<std::shared_ptr<AsyncImageView>(const std::optional<std::string>&)>;
  const Show stripCell = [cell](const std::optional<std::string>& url) {
    cell->loadIcon(url);
    return cell->appIconView;
  };
  const Show imageView = [view](const std::optional<std::string>& url) {
    view->loadImage(url, "ic_list_noicon.png");
    return view;
  };
  struct Case {
    const char* what;
    Show show;
    std::optional<std::string> next;  // what the reused view shows next; none: the placeholder
    int expectedWidth;                // of the picture shown at the end; 0: the placeholder
  };
  const Case cases[] = {
      {"strip cell, another icon", stripCell, current, 4},
      {"strip cell, no icon", stripCell, std::nullopt, 0},
      {"image view, another icon", imageView, current, 4},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    loader().clearImageCache();
    CacheHandler::instance().clearCache();
    // The first icon's answer is held back until the view has moved on and shows the next one.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::string latePath = "/late-" + std::to_string(i) + ".png";
    imageHost.route("GET", latePath, [released](const platform::testing::RecordedRequest&) {
      released.wait_for(std::chrono::seconds(10));
      return pngAnswer(7);
    });
    const auto late = imageHost.url(latePath);

    c.show(late);
    RecordingTarget witness;  // hears the late picture too, so that the test knows it arrived
    loader().loadImageWithURL(late, &witness);
    auto shown = c.show(c.next);
    if (c.next) pumpUntil([&] { return shown->image() != nullptr; });
    release.set_value();
    pumpUntil([&] { return !witness.told.empty(); });
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(witness.told[0].image);

    EXPECT_EQ(shown->iconIdentifier, c.next.value_or("ic_list_noicon.png"));
    ASSERT_TRUE(shown->image());
    if (c.expectedWidth)
      EXPECT_EQ(shown->image()->pixelWidth(), c.expectedWidth);
    else
      EXPECT_EQ(shown->image()->name(), platform::ui::Image::named("ic_list_noicon.png")->name());
  }
}

TEST_F(ImageLoaderTest, PicturesAreDecodedOffTheMainThreadAndAUserWhoLeftGetsNone) {
  auto& pictures = heldLoader();
  imageHost.route("GET", "/shown.png", pngAnswer(6));
  imageHost.route("GET", "/left.png", pngAnswer());
  const auto shown = imageHost.url("/shown.png");
  RecordingTarget first, second;
  pictures.loadImageWithURL(shown, &first);
  pictures.loadImageWithURL(shown, &second);
  pumpUntil([&] { return decodes->held() == 1; });
  // The download is in; its decode waits on its queue, and the main loop has nothing to do.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(first.told.empty());
  EXPECT_EQ(pictures.runningDownloads(), 1u);
  EXPECT_FALSE(fs::exists(cacheFile(shown)));

  decodes->runOne();
  EXPECT_TRUE(first.told.empty()) << "the picture reaches the targets on the main thread";
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(first.told.size(), 1u);
  ASSERT_EQ(second.told.size(), 1u);
  ASSERT_TRUE(first.told[0].image);
  EXPECT_EQ(first.told[0].image->pixelWidth(), 6);
  EXPECT_EQ(pictures.runningDownloads(), 0u);
  EXPECT_TRUE(fs::exists(cacheFile(shown)));
  EXPECT_EQ(pictures.loadImageWithURL(shown), first.told[0].image);

  // The user leaves while a decode waits, and while a decoded picture waits for the main loop.
  const auto left = imageHost.url("/left.png");
  for (const bool decodedBeforeLeaving : {false, true}) {
    SCOPED_TRACE(decodedBeforeLeaving);
    RecordingTarget target;
    pictures.loadImageWithURL(left, &target);
    pumpUntil([&] { return decodes->held() == 1; });
    if (decodedBeforeLeaving) decodes->runOne();
    pictures.userLeft();
    if (!decodedBeforeLeaving) decodes->runOne();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(target.told.empty());
    EXPECT_TRUE(pictures.memoryCacheKeys().empty());
    EXPECT_FALSE(fs::exists(cacheFile(left)));
    EXPECT_EQ(pictures.runningDownloads(), 0u);
  }
}

TEST_F(ImageLoaderTest, AFewPicturesLoadAtATimeAndTheOthersWaitTheirTurn) {
  auto& pictures = heldLoader();
  const std::size_t count = ImageLoader::kMostLoading + 2;
  std::vector<RecordingTarget> targets(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto path = "/turn-" + std::to_string(i) + ".png";
    imageHost.route("GET", path, pngAnswer());
    pictures.loadImageWithURL(imageHost.url(path), &targets[i]);
  }
  EXPECT_EQ(pictures.runningDownloads(), count);
  // Each decoded picture lets the next download begin; never more at once than the turns.
  for (std::size_t decoded = 0; decoded < count; ++decoded) {
    const auto loading = std::min(ImageLoader::kMostLoading, count - decoded);
    pumpUntil([&] { return decodes->held() == loading; });
    EXPECT_EQ(imageHost.requestCount(), decoded + loading);
    decodes->runOne();
    platform::RunLoop::main().runUntilIdle();
    const auto told = std::count_if(targets.begin(), targets.end(), [](const auto& t) { return !t.told.empty(); });
    EXPECT_EQ(static_cast<std::size_t>(told), decoded + 1);
  }
  EXPECT_EQ(pictures.runningDownloads(), 0u);
}

TEST_F(ImageLoaderTest, ADownloadBeyondTheBoundIsCutOffAndShowsNoPicture) {
  auto& pictures = heldLoader();
  std::vector<std::string> logged;
  auto previous = platform::Log::setSink([&](const platform::LogRecord& record) { logged.push_back(record.message); });
  // A picture padded after its end up to the bound is taken whole; a byte more is not.
  const auto padded = [](std::size_t size) {
    auto text = pngText(3, 10);
    text.resize(size, '\0');
    return FakeResponse{200, {}, text, "image/png"};
  };
  imageHost.route("GET", "/at-bound.png", padded(ImageLoader::kMaxPictureBytes));
  imageHost.route("GET", "/beyond.png", padded(ImageLoader::kMaxPictureBytes + 1));
  RecordingTarget atBound, beyond;
  pictures.loadImageWithURL(imageHost.url("/at-bound.png"), &atBound);
  pumpUntil([&] { return decodes->held() == 1; });
  pictures.loadImageWithURL(imageHost.url("/beyond.png"), &beyond);
  pumpUntil([&] { return beyond.told.size() == 1; });
  EXPECT_EQ(beyond.told[0].image, nullptr) << "the view shows its placeholder";
  EXPECT_EQ(decodes->held(), 1u) << "nothing of it is decoded";
  EXPECT_FALSE(fs::exists(cacheFile(imageHost.url("/beyond.png"))));
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find(
                platform::NetworkError(platform::NetworkError::Kind::dataLengthExceedsMaximum).localizedDescription()),
            std::string::npos)
      << logged.back();
  platform::Log::setSink(previous);
}

/// A cache folder's home in a fresh scratch folder.
class CacheHandlerTest : public ::testing::Test {
 protected:
  static constexpr std::uintmax_t kMebibyte = 1024 * 1024;

  void SetUp() override {
    fs::remove_all(home);
    fs::create_directories(home);
  }
  void TearDown() override { fs::remove_all(home); }

  /// A sparse file of `mebibytes`, written `age` ago.
  static void sparseFile(const fs::path& path, std::uintmax_t mebibytes, std::chrono::hours age) {
    std::ofstream(path).put('x');
    fs::resize_file(path, mebibytes * kMebibyte);
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
  }
  /// The bytes of the plain files directly in `folder`.
  static std::uintmax_t folderBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_symlink() && entry.is_regular_file()) total += entry.file_size();
    }
    return total;
  }

  const fs::path home = platform::testing::scratchPath("url-cache");
};

TEST_F(CacheHandlerTest, EveryWriteKeepsTheFolderWithinItsLimit) {
  const auto folder = home / "URLCache";
  CacheHandler cache(folder, home);
  const std::size_t mebibyte = kMebibyte;
  const auto size = [&](const std::string& hash) {
    std::error_code error;
    const auto bytes = fs::file_size(folder / hash, error);
    return error ? 0 : bytes;
  };
  // Three of 12 MiB: the third pushes the first out.
  cache.cacheDataWithHash(platform::Data(12 * mebibyte, 1), "first");
  cache.cacheDataWithHash(platform::Data(12 * mebibyte, 2), "second");
  cache.cacheDataWithHash(platform::Data(12 * mebibyte, 3), "third");
  EXPECT_EQ(size("first"), 0u);
  EXPECT_EQ(size("second"), 12 * mebibyte);
  EXPECT_EQ(size("third"), 12 * mebibyte);
  // Written again, "second" is newer than "third": the next writes push "third" out, then "second".
  cache.cacheDataWithHash(platform::Data(10 * mebibyte, 4), "second");
  cache.cacheDataWithHash(platform::Data(10 * mebibyte, 5), "fourth");
  cache.cacheDataWithHash(platform::Data(11 * mebibyte, 6), "fifth");
  EXPECT_EQ(size("third"), 0u);
  EXPECT_EQ(size("second"), 0u) << "oldest after its rewrite";
  EXPECT_EQ(size("fourth"), 10 * mebibyte);
  EXPECT_EQ(size("fifth"), 11 * mebibyte);
  EXPECT_EQ(folderBytes(folder), cache.sizeInBytes());
  EXPECT_LE(folderBytes(folder), CacheHandler::kSizeLimitBytes);

  // One item beyond the limit is not written, and the older file of its URL goes.
  cache.cacheDataWithHash(platform::Data(CacheHandler::kSizeLimitBytes + 1, 7), "fourth");
  EXPECT_EQ(size("fourth"), 0u);
  EXPECT_EQ(size("fifth"), 11 * mebibyte) << "the others stay";
  EXPECT_EQ(folderBytes(folder), cache.sizeInBytes());
}

TEST_F(CacheHandlerTest, StartKeepsTheNewestFilesWithinThirtyMebibytes) {
  // As in a new data home: the caches folder itself is not there yet.
  const auto folder = home / "Caches" / "URLCache";
  CacheHandler created(folder, home);
  EXPECT_TRUE(fs::is_directory(folder)) << "a missing folder is created";

  // Oldest to newest: 10, 15 and 10 MiB.
  sparseFile(folder / "oldest", 10, std::chrono::hours(3));
  sparseFile(folder / "middle", 15, std::chrono::hours(2));
  sparseFile(folder / "newest", 10, std::chrono::hours(1));
  CacheHandler trimmed(folder, home);
  EXPECT_FALSE(fs::exists(folder / "oldest"));
  EXPECT_TRUE(fs::exists(folder / "middle"));
  EXPECT_TRUE(fs::exists(folder / "newest"));
  trimmed.clearCache();
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CacheHandlerTest, NothingOutsideTheFolderIsReadCountedOrRemovedThroughALink) {
  const std::string url = "https://images.example/icon.png";
  struct Case {
    const char* linked;
    /// Makes `folder` (the data home's "Caches/URLCache"), or a link on its way, so that `outside`
    /// (a folder "URLCache" in another folder) is reached through a link.
    std::function<void(const fs::path& folder, const fs::path& outside)> link;
    bool used;  // the folder is used: only what is its own is left out
  };
  const Case cases[] = {
      {"the folder itself",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_directories(folder.parent_path());
         fs::create_directory_symlink(outside, folder);
       },
       false},
      {"the folder above it",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_directory_symlink(outside.parent_path(), folder.parent_path());
       },
       false},
      {"an entry, to a file",
       [&](const fs::path& folder, const fs::path& outside) {
         fs::create_directories(folder);
         fs::create_symlink(outside / "old-0", folder / MD5(url));
       },
       true},
      {"an entry, to a folder",
       [&](const fs::path& folder, const fs::path& outside) {
         fs::create_directories(folder);
         fs::create_directory_symlink(outside, folder / MD5(url));
       },
       true},
      {"an entry, a hard link to a file",
       [&](const fs::path& folder, const fs::path& outside) {
         fs::create_directories(folder);
         fs::create_hard_link(outside / "old-0", folder / MD5(url));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    const auto dataHome = home / c.linked;
    const auto folder = dataHome / "Caches" / "URLCache";
    const auto outside = dataHome / "elsewhere" / "URLCache";
    // Eight files of 6 MiB from long ago: 48 MiB, beyond the cache's limit if it counted them.
    fs::create_directories(outside);
    for (int i = 0; i < 8; ++i)
      sparseFile(outside / ("old-" + std::to_string(i)), 6, std::chrono::hours(24 * 365 * 25));
    c.link(folder, outside);
    const auto untouched = [&] {
      for (int i = 0; i < 8; ++i) {
        const auto file = outside / ("old-" + std::to_string(i));
        if (!fs::exists(file) || fs::file_size(file) != 6 * kMebibyte) return false;
      }
      return std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 8;
    };

    CacheHandler cache(folder, dataHome);
    EXPECT_TRUE(untouched()) << "the start's trim";
    EXPECT_EQ(cache.sizeInBytes(), 0u);
    EXPECT_FALSE(cache.isUrlCached(url));
    EXPECT_FALSE(cache.getModificationDate(url));
    EXPECT_FALSE(cache.cachedDataReader(url)());

    cache.cacheDataWithUrl(platform::Data(10, 1), url);
    cache.cacheDataWithHash(platform::Data(10, 2), "another");
    EXPECT_TRUE(untouched()) << "the writes";
    if (c.used) {
      EXPECT_FALSE(fs::is_symlink(folder / MD5(url))) << "the write takes the link's place";
      EXPECT_EQ(cache.cachedDataReader(url)(), platform::Data(10, 1));
      EXPECT_EQ(cache.sizeInBytes(), 20u);
    } else {
      EXPECT_FALSE(cache.isUrlCached(url)) << "a linked folder is not used";
      EXPECT_EQ(cache.sizeInBytes(), 0u);
    }
    cache.clearCache();
    EXPECT_TRUE(untouched()) << "the clearing";
  }
}

TEST_F(CacheHandlerTest, AFailedWriteKeepsTheOlderFileInTheAccount) {
  const auto folder = home / "URLCache";
  fs::create_directories(folder);
  // A name that leaves no room for the name of the temporary file beside it: its writes fail,
  // while the file of that name stays as it was.
  const std::string unwritable(250, 'a');
  sparseFile(folder / unwritable, 20, std::chrono::hours(2));
  CacheHandler cache(folder, home);
  ASSERT_EQ(cache.sizeInBytes(), 20 * kMebibyte);

  cache.cacheDataWithHash(platform::Data(kMebibyte, 1), unwritable);
  EXPECT_EQ(fs::file_size(folder / unwritable), 20 * kMebibyte);
  EXPECT_EQ(cache.sizeInBytes(), folderBytes(folder));

  // The next write passes the limit: the older file counts, and goes.
  cache.cacheDataWithHash(platform::Data(12 * kMebibyte, 2), "next");
  EXPECT_FALSE(fs::exists(folder / unwritable));
  EXPECT_EQ(cache.sizeInBytes(), 12 * kMebibyte);
  EXPECT_EQ(folderBytes(folder), cache.sizeInBytes());
}

}  // namespace
}  // namespace brenvold::testing
