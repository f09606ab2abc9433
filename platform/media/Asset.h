// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/URL.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

/// A recording in a file. Nothing decodes media here: the length of a recording is what the test
/// or the demo that provided the file registered for it, else what the stand-in's recording file
/// says (MovieFile), else zero.
class Asset {
 public:
  explicit Asset(URL url) : url_(std::move(url)) {}

  const URL& url() const { return url_; }
  MediaTime duration() const;

  /// The provider's side: how long the recording at `url` is.
  static void registerDuration(const URL& url, MediaTime duration);
  static void resetForTesting();

 private:
  URL url_;
};

}  // namespace platform::media
