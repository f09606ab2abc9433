// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/ImageLoader.h"

#include <algorithm>
#include <utility>

#include "app/olderclient/URLConnection.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/support/CacheHandler.h"
#include "app/support/Installed.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

// Turns picture URLs into decoded images. A request is answered from memory or becomes an entry in
// `loads_`, which waits for a turn, reads a cached file or downloads, is decoded off the main
// thread and comes back to `finish`, where its turn is freed and the targets are told. `begun_`
// counts the entries of `loads_` that hold a turn, so the two must change together. Decodes that
// come back late are recognised by an ended user lifetime or a missing entry, and dropped.
constexpr const char* kImageLoaderLog = "ImageLoader";
constexpr platform::Seconds kOfflineNoticeDelay{0.01};

platform::ConcurrentQueue& processDecodeQueue() {
  // Never destroyed: a decode may still run when the process ends.
  static auto* queue = new platform::ConcurrentQueue("pictures", 1);
  return *queue;
}

}  // namespace

/// Hears one download and hands its end to the loader with the URL text it was asked for.
class ImageLoader::Download : public URLConnectionDelegate {
 public:
  Download(std::weak_ptr<ImageLoader> loader, std::string url) : loader_(std::move(loader)), url_(std::move(url)) {}
  void connectionDidFinishLoading(URLConnection& connection) override {
    if (auto loader = loader_.lock()) loader->connectionDidFinishLoading(connection, url_);
  }
  void didFailWithError(URLConnection&, const platform::NetworkError& error) override {
    if (auto loader = loader_.lock()) loader->didFailWithError(error, url_);
  }

 private:
  // Weak because the loader's table holds the connection that reports here; a strong pointer could
  // close a cycle and keep the loader alive for good.
  std::weak_ptr<ImageLoader> loader_;
  std::string url_;
};

Installed<std::shared_ptr<ImageLoader>>& ImageLoader::slot() {
  static auto* slot = new Installed<std::shared_ptr<ImageLoader>>();
  return *slot;
}

ImageLoader& ImageLoader::instance() {
  // The slot keeps the loader; the reference stays good while it does.
  return *slot().getOrMake([] { return std::make_shared<ImageLoader>(); });
}

void ImageLoader::resetForTesting() { slot().set(nullptr); }

ImageLoader::ImageLoader(RequestPreparation prepare, std::shared_ptr<platform::DispatchQueue> decodes)
    : prepare_(std::move(prepare)),
      // The process's queue is not owned: it outlives every loader.
      decodes_(decodes ? std::move(decodes)
                       : std::shared_ptr<platform::DispatchQueue>(std::shared_ptr<void>(), &processDecodeQueue())) {
  memoryWarning_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::Application::didReceiveMemoryWarningNotification, nullptr,
      [this](const platform::Notification&) { clearImageCache(); });
}

ImageLoader::~ImageLoader() {
  // The observer captured a bare `this`, so it is let go before the rest is taken apart.
  memoryWarning_.reset();
  user_->end();
  for (auto& [key, load] : loads_) {
    if (load.connection) load.connection->cancel();
  }
}

platform::ui::ImagePtr ImageLoader::loadImageWithURL(const std::string& url, LoadNotificationTarget* target) {
  platform::RunLoop::assertMainThread();
  if (url.empty()) return nullptr;
  const auto key = MD5(url);
  if (auto image = cachedImage(key)) return image;
  if (!target) return nullptr;

  auto& cache = CacheHandler::instance();
  const bool valid = cache.isCachedURLValid(url);
  // Offline, an older file is better than nothing.
  const bool offline = !valid && !platform::NetworkReachability::isInternetReachable();
  if (offline && !cache.isUrlCached(url)) {
    target->addNotificationWithURL(url);
    // Posted rather than sent, so the target hears after this call has returned. No entry is made
    // in `loads_`: asking again offline posts another notice.
    postToMainAfter(kOfflineNoticeDelay, weak_from_this(),
                    [url](ImageLoader& loader) { loader.failedBecauseOffline(url); });
    return nullptr;
  }
  // Comes before the duplicate check: a second target for a URL already loading is added here and
  // then shares that load's notification.
  target->addNotificationWithURL(url);
  if (loads_.count(key) != 0) return nullptr;
  // `offline` implies an existing file here, since the branch above returned otherwise. An
  // outdated file gives valid = false; with no network, offline = true and the file is read, with
  // one, both are false and it is downloaded.
  const bool fromFile = valid || offline;
  if (!fromFile && !platform::URL::fromString(url)) {
    // Not a URL: the target hears the failure as it would hear a failed download.
    postToMain(weak_from_this(), [url](ImageLoader& loader) {
      loader.didFailWithError(platform::NetworkError(platform::NetworkError::Kind::badURL), url);
    });
    return nullptr;
  }
  enqueue(key, url, fromFile);
  return nullptr;
}

void ImageLoader::prepare(platform::URLRequest& request) const {
  if (prepare_) {
    // Replaces the default below entirely, so a preparation handed in has to set the user agent
    // itself.
    prepare_(request);
  } else {
    URLRequestUserAgent::setDefaultUserAgent(request);
  }
}

platform::ui::ImagePtr ImageLoader::cachedImage(const std::string& key) {
  auto found = imageCache_.find(key);
  if (found == imageCache_.end()) return nullptr;
  auto position = std::find(imageKeyArray_.begin(), imageKeyArray_.end(), key);
  // Moves the key to the most recently used end and keeps the others in order: a hit on a in [a,
  // b, c] gives [b, c, a].
  if (position != imageKeyArray_.end()) std::rotate(position, position + 1, imageKeyArray_.end());
  return found->second;
}

void ImageLoader::enqueue(const std::string& key, const std::string& url, bool fromFile) {
  loads_[key] = Load{.url = url, .fromFile = fromFile};
  waiting_.push_back(key);
  beginWaitingLoads();
}

void ImageLoader::beginWaitingLoads() {
  while (begun_ < kMostLoading && !waiting_.empty()) {
    const auto key = waiting_.front();
    // Taken off before `begin`, which can end a load on the spot; `finish` then enters this loop
    // again and must not meet the same key.
    waiting_.pop_front();
    if (auto found = loads_.find(key); found != loads_.end()) begin(key, found->second);
  }
}

void ImageLoader::begin(const std::string& key, Load& load) {
  // A load comes here twice when its cached file is no picture and a download follows. The flag
  // makes it count once: `begun_` goes from 2 to 3 the first time and stays 3 the second.
  if (!load.begun) ++begun_;
  load.begun = true;
  if (load.fromFile) {
    decode(key, CacheHandler::instance().cachedDataReader(load.url), true);
    return;
  }
  auto parsed = platform::URL::fromString(load.url);
  // A load that started from a file skipped the URL check in `loadImageWithURL`, so it is made
  // here.
  if (!parsed) {
    finish(key, load.url, nullptr);
    return;
  }
  platform::URLRequest request(*parsed);
  prepare(request);
  load.connection =
      URLConnection::create(std::move(request), std::make_shared<Download>(weak_from_this(), load.url), {}, false);
  load.connection->setMaximumResponseBytes(kMaxPictureBytes);
  load.connection->start();
}

void ImageLoader::decode(const std::string& key, std::function<std::optional<platform::Data>()> source, bool fromFile) {
  decodes_->async([loader = weak_from_this(), user = user_->token(), key, source = std::move(source), fromFile] {
    // Nothing is read or decoded for a user who has left.
    if (!user.current()) return;
    auto bytes = source().value_or(platform::Data());
    auto image = platform::ui::Image::decode(bytes);
    // A downloaded picture goes to the file cache; the bytes are moved there, never copied.
    std::optional<platform::Data> downloaded;
    if (image && !fromFile) downloaded = std::move(bytes);
    platform::Data().swap(bytes);
    postToMain(loader, [user, key, image = std::move(image), downloaded = std::move(downloaded)](ImageLoader& owner) {
      // Asked again on the main thread: the user may have left during the decode, and the next
      // user's load could have the same key.
      if (user.current()) owner.decoded(key, image, downloaded);
    });
  });
}

void ImageLoader::decoded(const std::string& key, const platform::ui::ImagePtr& image,
                          const std::optional<platform::Data>& downloaded) {
  auto found = loads_.find(key);
  if (found == loads_.end()) return;
  auto& load = found->second;
  if (image) {
    // Cached before `finish` tells the targets, so a target that asks again finds the picture in
    // memory.
    addImageToMemCache(image, key);
    if (downloaded) CacheHandler::instance().cacheDataWithUrl(*downloaded, load.url);
  } else if (load.fromFile && platform::NetworkReachability::isInternetReachable()) {
    // The file is no picture: the download replaces it.
    load.fromFile = false;
    // The load keeps its entry and its turn. With `fromFile` now false, a download that does not
    // decode either goes on to `finish` instead of coming back here.
    begin(key, load);
    return;
  }
  finish(key, load.url, image);
}

void ImageLoader::connectionDidFinishLoading(URLConnection& connection, const std::string& url) {
  const auto key = MD5(url);
  auto found = loads_.find(key);
  if (found == loads_.end()) return;
  found->second.connection.reset();
  auto bytes = connection.takeResponseData();
  if (bytes.empty()) {
    finish(key, url, nullptr);
    return;
  }
  // Moves its bytes out, so this source is good for one call.
  auto downloaded = [bytes = std::move(bytes)]() mutable { return std::optional(std::move(bytes)); };
  decode(key, std::move(downloaded), false);
}

void ImageLoader::didFailWithError(const platform::NetworkError& error, const std::string& url) {
  platform::Log::error(kImageLoaderLog,
                       stringWithFormat("Load image failed (%@):\n%@", {error.localizedDescription(), url}));
  finish(MD5(url), url, nullptr);
}

void ImageLoader::failedBecauseOffline(const std::string& url) {
  // Bypasses `finish`: the offline request had no entry, and ending one here could cut off a load
  // begun since under the same URL.
  LoadNotificationTarget::sendImageLoadedNotification(nullptr, url);
}

void ImageLoader::finish(const std::string& key, const std::string& url, const platform::ui::ImagePtr& image) {
  // A target may drop the last other reference to the loader while it is being told.
  auto keepAlive = shared_from_this();
  // Taken out, it lives on until the targets are told: `url` may be its own text.
  const auto ended = loads_.extract(key);
  // A URL that could not be parsed may arrive without an entry; then there is no turn to give
  // back.
  if (ended && ended.mapped().begun) --begun_;
  beginWaitingLoads();
  // Told last, with the entry gone: a target that asks again after a failure starts a new load
  // instead of joining the ended one.
  LoadNotificationTarget::sendImageLoadedNotification(image, url);
}

void ImageLoader::addImageToMemCache(platform::ui::ImagePtr image, const std::string& md5Hash) {
  platform::RunLoop::assertMainThread();
  const auto cost = [](const platform::ui::ImagePtr& picture) { return picture ? picture->pixels().size() : 0; };
  // A key listed twice would lose its picture when its older entry is evicted.
  imageKeyArray_.erase(std::remove(imageKeyArray_.begin(), imageKeyArray_.end(), md5Hash), imageKeyArray_.end());
  imageKeyArray_.push_back(md5Hash);
  auto& cached = imageCache_[md5Hash];
  // A new key starts with a null picture that costs 0; a replaced one is subtracted first. With 30
  // MiB held, replacing 10 MiB by 4 MiB gives 24 MiB.
  imageCacheBytes_ = imageCacheBytes_ - cost(cached) + cost(image);
  cached = std::move(image);
  // The picture just added stays: it is the one in use.
  while (imageCacheBytes_ > kMemoryCacheBytes && imageKeyArray_.size() > 1) {
    // Used unchecked because the list and the map hold the same keys. With 20 and 8 MiB held,
    // oldest first, adding 10 makes 38, over the 32 allowed; dropping the 20 leaves 18.
    const auto oldest = imageCache_.find(imageKeyArray_.front());
    imageCacheBytes_ -= cost(oldest->second);
    imageCache_.erase(oldest);
    imageKeyArray_.erase(imageKeyArray_.begin());
  }
}

void ImageLoader::userLeft() {
  platform::RunLoop::assertMainThread();
  // The decodes under way see the old lifetime end; the next user's loads get a new one.
  std::exchange(user_, UserLifetime::make())->end();
  // The table is emptied before the connections are cancelled, so nothing that reacts to a cancel
  // finds an old entry.
  for (auto& [key, load] : std::exchange(loads_, {})) {
    if (load.connection) load.connection->cancel();
  }
  waiting_.clear();
  // Zeroed along with the table: `finish` gives back a turn just for an entry it finds, so an old
  // load cannot lower the new count.
  begun_ = 0;
  clearImageCache();
}

void ImageLoader::clearImageCache() {
  platform::RunLoop::assertMainThread();
  // List, map and byte count are cleared together because eviction relies on their agreement.
  // `loads_` is untouched, so pictures under way still arrive.
  imageKeyArray_.clear();
  imageCache_.clear();
  imageCacheBytes_ = 0;
}

std::vector<std::string> ImageLoader::memoryCacheKeys() const { return imageKeyArray_; }

std::size_t ImageLoader::memoryCacheBytes() const { return imageCacheBytes_; }

}  // namespace brenvold
