// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/support/Installed.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/ui/Image.h"

namespace brenvold {

/// The file cache of downloaded pictures: one file per URL, named by the MD5 of the URL text, in
/// "URLCache" under the user's caches folder. A file is valid for a day after it was written
/// (time as the main run loop's clock tells it). The folder stays within `kSizeLimitBytes`: at
/// creation and after each write the oldest files go. Failures to create, write or remove files are
/// ignored: callers then work from memory and the network. Main thread only.
class CacheHandler {
 public:
  static constexpr double kValiditySeconds = 86400;
  /// Largest size of the folder.
  static constexpr std::uintmax_t kSizeLimitBytes = 31457280;

  /// The shared cache in the default file manager's caches folder, made on first use.
  static CacheHandler& instance();
  /// Where `instance()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<CacheHandler>>& slot();
  /// Forgets the shared cache; the next `instance()` makes it anew (trimming the folder again).
  static void resetForTesting();

  /// Uses `cachePath`: creates it when missing (its parent must exist), else trims it to the size
  /// limit, keeping the most recently written files and deleting the older ones. The cache keeps
  /// account of the files from then on: files that others put in the folder count from the next
  /// creation.
  explicit CacheHandler(std::filesystem::path cachePath);

  const std::filesystem::path& cachePath() const { return cachePath_; }
  std::filesystem::path filenameFromHash(const std::string& hash) const;
  std::filesystem::path filenameFromURL(const std::string& url) const;
  bool isUrlCached(const std::string& url) const;
  std::optional<platform::Data> getCachedData(const std::string& url) const;
  /// The file decoded as a picture; nullptr when missing or not a picture.
  platform::ui::ImagePtr getCachedImage(const std::string& url) const;
  /// Writes atomically and dates the file with the clock's present time, then deletes the oldest
  /// files until the folder is within the size limit. Bytes beyond the limit on their own are not
  /// written (and the URL's older file goes).
  void cacheDataWithUrl(const platform::Data& data, const std::string& url);
  void cacheDataWithHash(const platform::Data& data, const std::string& hash);
  std::optional<platform::Clock::Wall> getModificationDate(const std::string& url) const;
  /// Cached and written less than a day ago.
  bool isCachedURLValid(const std::string& url) const;
  /// Deletes everything under the folder.
  void clearCache();
  /// The bytes of the files the cache keeps account of.
  std::uintmax_t sizeInBytes() const { return totalBytes_; }

 private:
  struct File {
    std::filesystem::path path;
    std::uintmax_t size = 0;
  };
  void forget(const std::filesystem::path& path);
  void trimToSizeLimit();

  std::filesystem::path cachePath_;
  /// The folder's files, oldest first, and their bytes.
  std::vector<File> files_;
  std::uintmax_t totalBytes_ = 0;
};

}  // namespace brenvold
