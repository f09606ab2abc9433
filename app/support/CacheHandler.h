// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/support/Installed.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/ui/Image.h"

namespace brenvold {

/// The file cache of downloaded pictures: one file per URL, named by the MD5 of the URL text, in
/// "URLCache" under the user's caches folder. A file is valid for a day after it was written
/// (time as the main run loop's clock tells it). Failures to create, write or remove files are
/// ignored: callers then work from memory and the network. Main thread only.
class CacheHandler {
 public:
  static constexpr double kValiditySeconds = 86400;
  /// Largest size of the folder kept at creation.
  static constexpr std::uintmax_t kSizeLimitBytes = 31457280;

  /// The shared cache in the default file manager's caches folder, made on first use.
  static CacheHandler& instance();
  /// Where `instance()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<CacheHandler>>& slot();
  /// Forgets the shared cache; the next `instance()` makes it anew (trimming the folder again).
  static void resetForTesting();

  /// Uses `cachePath`: creates it when missing (its parent must exist), else trims it to the size
  /// limit, keeping the most recently written files and deleting the older ones.
  explicit CacheHandler(std::filesystem::path cachePath);

  const std::filesystem::path& cachePath() const { return cachePath_; }
  std::filesystem::path filenameFromHash(const std::string& hash) const;
  std::filesystem::path filenameFromURL(const std::string& url) const;
  bool isUrlCached(const std::string& url) const;
  std::optional<platform::Data> getCachedData(const std::string& url) const;
  /// The file decoded as a picture; nullptr when missing or not a picture.
  platform::ui::ImagePtr getCachedImage(const std::string& url) const;
  /// Writes atomically and dates the file with the clock's present time.
  void cacheDataWithUrl(const platform::Data& data, const std::string& url) const;
  void cacheDataWithHash(const platform::Data& data, const std::string& hash) const;
  std::optional<platform::Clock::Wall> getModificationDate(const std::string& url) const;
  /// Cached and written less than a day ago.
  bool isCachedURLValid(const std::string& url) const;
  /// Deletes everything under the folder.
  void clearCache() const;

 private:
  void trimToSizeLimit() const;

  std::filesystem::path cachePath_;
};

}  // namespace brenvold
