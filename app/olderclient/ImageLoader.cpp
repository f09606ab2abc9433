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
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

constexpr const char* kImageLoaderLog = "ImageLoader";
constexpr platform::Seconds kOfflineNoticeDelay{0.01};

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

ImageLoader::ImageLoader(RequestPreparation prepare) : prepare_(std::move(prepare)) {
  memoryWarning_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::Application::didReceiveMemoryWarningNotification, nullptr,
      [this](const platform::Notification&) { clearImageCache(); });
}

ImageLoader::~ImageLoader() {
  memoryWarning_.reset();
  for (auto& [key, connection] : connections_) connection->cancel();
}

platform::ui::ImagePtr ImageLoader::loadImageWithURL(const std::string& url, LoadNotificationTarget* target) {
  platform::RunLoop::assertMainThread();
  if (url.empty()) return nullptr;
  const auto key = MD5(url);
  if (auto image = cachedImage(key)) return image;

  auto& cache = CacheHandler::instance();
  if (cache.isCachedURLValid(url)) {
    if (auto image = cache.getCachedImage(url)) {
      addImageToMemCache(image, key);
      return image;
    }
  } else if (!platform::NetworkReachability::isInternetReachable()) {
    if (auto image = cache.getCachedImage(url)) {
      addImageToMemCache(image, key);
      return image;
    }
    if (target) {
      target->addNotificationWithURL(url);
      postToMainAfter(kOfflineNoticeDelay, weak_from_this(),
                      [url](ImageLoader& loader) { loader.failedBecauseOffline(url); });
    }
    return nullptr;
  }

  if (!target) return loadSynchronously(url, key);
  if (connections_.count(key) == 0) {
    auto parsed = platform::URL::fromString(url);
    if (!parsed) {
      // Not a URL: the target hears the failure as it would hear a failed download.
      target->addNotificationWithURL(url);
      postToMain(weak_from_this(), [url](ImageLoader& loader) {
        loader.didFailWithError(platform::NetworkError(platform::NetworkError::Kind::badURL), url);
      });
      return nullptr;
    }
    platform::URLRequest request(*parsed);
    prepare(request);
    auto connection =
        URLConnection::create(std::move(request), std::make_shared<Download>(weak_from_this(), url), {}, false);
    connections_[key] = connection;
    connection->start();
  }
  target->addNotificationWithURL(url);
  return nullptr;
}

void ImageLoader::prepare(platform::URLRequest& request) const {
  if (prepare_) {
    prepare_(request);
  } else {
    URLRequestUserAgent::setDefaultUserAgent(request);
  }
}

platform::ui::ImagePtr ImageLoader::cachedImage(const std::string& key) {
  auto found = imageCache_.find(key);
  if (found == imageCache_.end()) return nullptr;
  auto position = std::find(imageKeyArray_.begin(), imageKeyArray_.end(), key);
  if (position != imageKeyArray_.end()) std::rotate(position, position + 1, imageKeyArray_.end());
  return found->second;
}

platform::ui::ImagePtr ImageLoader::loadSynchronously(const std::string& url, const std::string& key) {
  auto parsed = platform::URL::fromString(url);
  if (!parsed) {
    platform::Log::error(kImageLoaderLog, stringWithFormat("Load image failed:\nStatus: 0\n%@\n", {url}));
    return nullptr;
  }
  platform::URLRequest request(*parsed);
  prepare(request);
  auto answer = platform::URLConnection::sendSynchronousRequest(request);
  if (answer.data && !answer.data->empty()) {
    if (auto image = platform::ui::Image::decode(*answer.data)) {
      addImageToMemCache(image, key);
      CacheHandler::instance().cacheDataWithUrl(*answer.data, url);
      return image;
    }
  }
  auto status = answer.response ? answer.response->statusCode() : 0;
  std::string body = answer.data ? platform::stringFromData(*answer.data) : std::string();
  platform::Log::error(kImageLoaderLog,
                       stringWithFormat("Load image failed:\nStatus: %@\n%@\n%@", {std::to_string(status), url, body}));
  return nullptr;
}

void ImageLoader::connectionDidFinishLoading(URLConnection& connection, const std::string& url) {
  platform::ui::ImagePtr image;
  if (const auto& data = connection.responseData(); data && !data->empty()) {
    image = platform::ui::Image::decode(*data);
    if (image) {
      addImageToMemCache(image, MD5(url));
      CacheHandler::instance().cacheDataWithUrl(*data, url);
    }
  }
  auto keepAlive = shared_from_this();
  LoadNotificationTarget::sendImageLoadedNotification(image, url);
  connections_.erase(MD5(url));
}

void ImageLoader::didFailWithError(const platform::NetworkError& error, const std::string& url) {
  platform::Log::error(kImageLoaderLog,
                       stringWithFormat("Load image failed (%@):\n%@", {error.localizedDescription(), url}));
  auto keepAlive = shared_from_this();
  LoadNotificationTarget::sendImageLoadedNotification(nullptr, url);
  connections_.erase(MD5(url));
}

void ImageLoader::failedBecauseOffline(const std::string& url) {
  LoadNotificationTarget::sendImageLoadedNotification(nullptr, url);
}

void ImageLoader::addImageToMemCache(platform::ui::ImagePtr image, const std::string& md5Hash) {
  platform::RunLoop::assertMainThread();
  const auto cost = [](const platform::ui::ImagePtr& picture) { return picture ? picture->pixels().size() : 0; };
  // A key listed twice would lose its picture when its older entry is evicted.
  imageKeyArray_.erase(std::remove(imageKeyArray_.begin(), imageKeyArray_.end(), md5Hash), imageKeyArray_.end());
  imageKeyArray_.push_back(md5Hash);
  auto& cached = imageCache_[md5Hash];
  imageCacheBytes_ = imageCacheBytes_ - cost(cached) + cost(image);
  cached = std::move(image);
  // The picture just added stays: it is the one in use.
  while (imageCacheBytes_ > kMemoryCacheBytes && imageKeyArray_.size() > 1) {
    const auto oldest = imageCache_.find(imageKeyArray_.front());
    imageCacheBytes_ -= cost(oldest->second);
    imageCache_.erase(oldest);
    imageKeyArray_.erase(imageKeyArray_.begin());
  }
}

void ImageLoader::userLeft() {
  platform::RunLoop::assertMainThread();
  for (auto& [key, connection] : std::exchange(connections_, {})) connection->cancel();
  clearImageCache();
}

void ImageLoader::clearImageCache() {
  platform::RunLoop::assertMainThread();
  imageKeyArray_.clear();
  imageCache_.clear();
  imageCacheBytes_ = 0;
}

std::vector<std::string> ImageLoader::memoryCacheKeys() const { return imageKeyArray_; }

std::size_t ImageLoader::memoryCacheBytes() const { return imageCacheBytes_; }

}  // namespace brenvold
