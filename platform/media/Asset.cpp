// SPDX-License-Identifier: Apache-2.0
#include "platform/media/Asset.h"

#include <map>
#include <mutex>

namespace platform::media {
namespace {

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
  std::lock_guard lock(durations().mutex);
  auto found = durations().byUrl.find(url_);
  return found == durations().byUrl.end() ? MediaTime{0, 600} : found->second;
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
