// SPDX-License-Identifier: Apache-2.0
#include "platform/media/Asset.h"

#include <map>
#include <mutex>

#include "platform/media/MovieFile.h"

namespace platform::media {
namespace {

// Answers how long a recording is from one table shared by the whole process, which
// registerDuration fills and a mutex guards; a file URL without an entry falls back to the length
// MovieFile reads.
struct Durations {
  std::mutex mutex;
  std::map<URL, MediaTime> byUrl;
};

Durations& durations() {
  static Durations instance;
  return instance;
}

}  // namespace

MediaTime Asset::duration() const {
  {
    std::lock_guard lock(durations().mutex);
    auto found = durations().byUrl.find(url_);
    if (found != durations().byUrl.end()) return found->second;
  }
  // The lock is already released here, so reading the file doesn't hold up other lookups.
  if (url_.isFileURL()) {
    if (auto recorded = MovieFile::readDuration(url_.path())) return *recorded;
  }
  return MediaTime{0, 600};
}

void Asset::registerDuration(const URL& url, MediaTime duration) {
  std::lock_guard lock(durations().mutex);
  durations().byUrl[url] = duration;
}

void Asset::resetForTesting() {
  std::lock_guard lock(durations().mutex);
  durations().byUrl.clear();
}

}  // namespace platform::media
