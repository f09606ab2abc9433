// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/support/Installed.h"
#include "app/support/LoadNotificationTarget.h"
#include "app/support/UserLifetime.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URLRequest.h"
#include "platform/ui/Image.h"

namespace brenvold {

class URLConnection;

/// The process's picture loader. It answers at once from its memory cache (the most recently used
/// pictures, up to `kMemoryCacheBytes` of pixels). For a target, the picture comes from the file
/// cache (`CacheHandler`, valid for a day; offline, older files too) or a download, and is decoded
/// on the decode queue, never on the main thread: one load per URL however many targets wait, each
/// told through `Notify_ImageLoaded` on the main thread. At most `kMostLoading` pictures are
/// downloaded or decoded at a time (the others wait their turn), so that the bytes held stay within
/// that many downloads of at most `kMaxPictureBytes`; a download that passes that bound is cancelled
/// and its targets are told there is no picture. Without a target only the memory cache answers.
///
/// Requests get the additions of the session of the user whose screens ask (`prepare`, which the
/// program hands in: `OlderClientSession::prepareUrlRequest`): the user agent, and the device
/// headers only where the session's server is asked, never an image host elsewhere. Without it,
/// the user agent alone. The downloads and the memory cache belong to that user: they go when the
/// user leaves (`userLeft`), and so do the decodes that have not ended: their pictures are dropped;
/// the file cache of the organisation's pictures stays. Main thread only.
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
 public:
  /// Beyond this many bytes of pixels the memory cache sheds the least recently used pictures:
  /// room for the icons of a few screens of the store (an icon of 512 × 512 keeps 1 MiB) or two
  /// screenshots as large as the largest screen, well within what a phone gives an application.
  static constexpr std::size_t kMemoryCacheBytes = 32u << 20;
  /// The most bytes a picture's download may bring: an app icon (at most 1024 × 1024) takes a few
  /// hundred kilobytes, a screenshot of the largest screen (2732 × 2048) a few megabytes as PNG; this
  /// leaves room for a screenshot whose PNG keeps a third of its 22 MB of pixels.
  static constexpr std::uint64_t kMaxPictureBytes = 8u << 20;
  /// Pictures downloaded or decoded at a time: a page of icons comes in a few round trips, and
  /// the bytes held stay within 32 MiB.
  static constexpr std::size_t kMostLoading = 4;

  static ImageLoader& instance();
  /// Where `instance()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<ImageLoader>>& slot();
  /// Drops the shared loader (its running downloads are cancelled); the next `instance()` makes a
  /// new one with empty caches.
  static void resetForTesting();

  using RequestPreparation = std::function<void(platform::URLRequest& request)>;

  /// `decodes` reads the cached files and decodes the pictures; it must not be the main queue. None:
  /// the process's queue, one thread, one picture at a time (each decode's memory is bounded, not
  /// their sum), living as long as the process so that a decode running at the end does not hold
  /// the end up.
  explicit ImageLoader(RequestPreparation prepare = nullptr,
                       std::shared_ptr<platform::DispatchQueue> decodes = nullptr);
  void setRequestPreparation(RequestPreparation prepare) { prepare_ = std::move(prepare); }
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  /// The picture when memory has it. Otherwise nullptr now and, with a target, the target is told
  /// when the picture is decoded or could not be loaded (after a moment when offline without a
  /// usable file); without one nothing is loaded.
  platform::ui::ImagePtr loadImageWithURL(const std::string& url, LoadNotificationTarget* target = nullptr);
  void addImageToMemCache(platform::ui::ImagePtr image, const std::string& md5Hash);
  void clearImageCache();
  /// The user whose screens asked has left: every load is dropped (its targets hear nothing: the
  /// screens that waited are gone), running downloads are cancelled, decodes not yet begun are
  /// skipped and those running are thrown away, and the memory cache is emptied.
  void userLeft();

  /// Keys of the memory cache, least recently used first.
  std::vector<std::string> memoryCacheKeys() const;
  /// What the memory cache holds: its pictures' pixels.
  std::size_t memoryCacheBytes() const;
  /// The pictures being loaded for targets: waiting their turn, downloading or decoding (a script's
  /// command settles once there are none).
  std::size_t runningDownloads() const { return loads_.size(); }

 private:
  class Download;
  /// One picture loaded for targets, under the MD5 of its URL.
  struct Load {
    std::string url;
    /// Its bytes come from the file cache, not a download.
    bool fromFile = false;
    /// Downloading or decoding (it holds one of the `kMostLoading` turns).
    bool begun = false;
    std::shared_ptr<URLConnection> connection;
  };
  void prepare(platform::URLRequest& request) const;
  platform::ui::ImagePtr cachedImage(const std::string& key);
  /// Queues the load of `url` for `key` (one per key), beginning it when a turn is free.
  void enqueue(const std::string& key, const std::string& url, bool fromFile);
  void beginWaitingLoads();
  void begin(const std::string& key, Load& load);
  /// Decodes on the decode queue the bytes that `source` gives there: a cached file's (read there)
  /// or a download's.
  void decode(const std::string& key, std::function<std::optional<platform::Data>()> source, bool fromFile);
  void decoded(const std::string& key, const platform::ui::ImagePtr& image,
               const std::optional<platform::Data>& downloaded);
  void connectionDidFinishLoading(URLConnection& connection, const std::string& url);
  void didFailWithError(const platform::NetworkError& error, const std::string& url);
  void failedBecauseOffline(const std::string& url);
  /// Ends the load of `key`, if any, and tells the targets of `url`.
  void finish(const std::string& key, const std::string& url, const platform::ui::ImagePtr& image);

  RequestPreparation prepare_;
  std::shared_ptr<platform::DispatchQueue> decodes_;
  /// The lifetime of the user whose screens ask: ended and renewed by `userLeft`.
  std::shared_ptr<UserLifetime> user_ = UserLifetime::make();
  std::vector<std::string> imageKeyArray_;
  std::map<std::string, platform::ui::ImagePtr> imageCache_;
  std::size_t imageCacheBytes_ = 0;
  std::map<std::string, Load> loads_;
  /// Keys of the loads waiting for a turn, in the order asked.
  std::deque<std::string> waiting_;
  std::size_t begun_ = 0;
  platform::NotificationCenter::ObserverToken memoryWarning_;
};

}  // namespace brenvold
