// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/support/Installed.h"
#include "app/support/LoadNotificationTarget.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URLRequest.h"
#include "platform/ui/Image.h"

namespace brenvold {

class URLConnection;

/// The process's picture loader. It answers at once from its memory cache (the most recently used
/// pictures, up to `kMemoryCacheBytes` of pixels) or from the file cache (`CacheHandler`, valid for a day; offline,
/// older files too). Otherwise it downloads: for a target, asynchronously, one download per URL however many targets
/// wait, each told through `Notify_ImageLoaded`; without a target, synchronously.
///
/// Requests get the additions of the session of the user whose screens ask (`prepare`, which the
/// program hands in: `OlderClientSession::prepareUrlRequest`): the user agent, and the device
/// headers only where the session's server is asked, never an image host elsewhere. Without it,
/// the user agent alone. The downloads and the memory cache belong to that user: they go when the
/// user leaves (`userLeft`); the file cache of the organisation's pictures stays.
/// Main thread only.
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
 public:
  /// Beyond this many bytes of pixels the memory cache sheds the least recently used pictures:
  /// room for the icons of a few screens of the store (an icon of 512 × 512 keeps 1 MiB) or two
  /// screenshots as large as the largest screen, well within what a phone gives an application.
  static constexpr std::size_t kMemoryCacheBytes = 32u << 20;

  static ImageLoader& instance();
  /// Where `instance()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<ImageLoader>>& slot();
  /// Drops the shared loader (its running downloads are cancelled); the next `instance()` makes a
  /// new one with empty caches.
  static void resetForTesting();

  using RequestPreparation = std::function<void(platform::URLRequest& request)>;

  explicit ImageLoader(RequestPreparation prepare = nullptr);
  void setRequestPreparation(RequestPreparation prepare) { prepare_ = std::move(prepare); }
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  /// The picture when memory or the file cache has it. Otherwise, with a target: nullptr now, and
  /// the target is told when the download ends (or at once when offline without a usable file).
  /// Without a target the picture is loaded before this returns (the calling thread waits).
  platform::ui::ImagePtr loadImageWithURL(const std::string& url, LoadNotificationTarget* target = nullptr);
  void addImageToMemCache(platform::ui::ImagePtr image, const std::string& md5Hash);
  void clearImageCache();
  /// The user whose screens asked has left: every running download is cancelled (its targets hear
  /// nothing: the screens that waited are gone) and the memory cache is emptied.
  void userLeft();

  /// Keys of the memory cache, least recently used first.
  std::vector<std::string> memoryCacheKeys() const;
  /// What the memory cache holds: its pictures' pixels.
  std::size_t memoryCacheBytes() const;
  /// The number of downloads running.
  std::size_t runningDownloads() const { return connections_.size(); }

 private:
  class Download;
  void prepare(platform::URLRequest& request) const;
  platform::ui::ImagePtr cachedImage(const std::string& key);
  platform::ui::ImagePtr loadSynchronously(const std::string& url, const std::string& key);
  void connectionDidFinishLoading(URLConnection& connection, const std::string& url);
  void didFailWithError(const platform::NetworkError& error, const std::string& url);
  void failedBecauseOffline(const std::string& url);

  RequestPreparation prepare_;
  std::vector<std::string> imageKeyArray_;
  std::map<std::string, platform::ui::ImagePtr> imageCache_;
  std::size_t imageCacheBytes_ = 0;
  std::map<std::string, std::shared_ptr<URLConnection>> connections_;
  platform::NotificationCenter::ObserverToken memoryWarning_;
};

}  // namespace brenvold
