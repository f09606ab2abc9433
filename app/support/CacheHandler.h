// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/support/Installed.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/SafeDir.h"

namespace brenvold {

/// The file cache of downloaded pictures: one file per URL, named by the MD5 of the URL text, in
/// "URLCache" under the user's caches folder. A file is valid for a day after it was written
/// (time as the main run loop's clock tells it). The folder stays within `kSizeLimitBytes`: at
/// creation and after each write the oldest files go. Failures to create, write or remove files are
/// ignored: callers then work from memory and the network.
///
/// The cache never reaches outside its folder: an entry is a plain file in it, a symbolic link or
/// a file with another name (a hard link) is none (it is neither read nor counted nor removed by
/// the trim, only replaced by a write), and a folder that is reached through a symbolic link (it or
/// a folder above it, up to the data home) is not used at all. Main thread only, except the readers
/// that `cachedDataReader` hands out.
class CacheHandler {
 public:
  static constexpr double kValiditySeconds = 86400;
  /// Largest size of the folder.
  static constexpr std::uintmax_t kSizeLimitBytes = 31457280;
  /// Reads one file of the cache when called: its bytes, or nothing when it is missing, no entry,
  /// beyond the size limit or unreadable.
  using Reader = std::function<std::optional<platform::Data>()>;

  /// The shared cache in the default file manager's caches folder, made on first use.
  static CacheHandler& instance();
  /// Where `instance()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<CacheHandler>>& slot();
  /// Forgets the shared cache; the next `instance()` makes it anew (trimming the folder again).
  static void resetForTesting();

  /// Uses `cachePath`, a folder below `home` (the data home): creates it when missing, else trims it
  /// to the size limit, keeping the most recently written files and deleting the older ones. The
  /// cache keeps account of the files from then on: files that others put in the folder count from
  /// the next creation.
  CacheHandler(std::filesystem::path cachePath, const std::filesystem::path& home);

  const std::filesystem::path& cachePath() const { return cachePath_; }
  std::filesystem::path filenameFromHash(const std::string& hash) const;
  std::filesystem::path filenameFromURL(const std::string& url) const;
  bool isUrlCached(const std::string& url) const;
  /// What reads the file of `url`, to be called on any thread (a picture may take 30 MiB: it is
  /// read where it is decoded), also after the cache has gone.
  Reader cachedDataReader(const std::string& url) const;
  /// Writes atomically and dates the file with the clock's present time, then deletes the oldest
  /// files until the folder is within the size limit. Bytes beyond the limit on their own are not
  /// written (and the URL's older file goes). A write that fails leaves the older file, and its
  /// account, as they were. Its cost does not grow with the number of files.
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
  void remember(std::filesystem::path path, std::uintmax_t size);
  void forget(const std::filesystem::path& path);
  void trimToSizeLimit();

  std::filesystem::path cachePath_;
  /// The data home, from which the cache's folder and files are reached.
  platform::SafeDir home_;
  /// False when the folder is reached through a symbolic link: nothing is read, written or removed
  /// then.
  bool usable_ = true;
  /// The folder's files, oldest first, their places by path, and their bytes.
  std::list<File> files_;
  std::unordered_map<std::string, std::list<File>::iterator> places_;
  std::uintmax_t totalBytes_ = 0;
};

}  // namespace brenvold
