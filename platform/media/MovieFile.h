// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>

#include "platform/foundation/FileManager.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

/// The stand-in's recordings. Nothing records or encodes pictures here: a recording is a small
/// text file that says how long it is,
///
///   brenvold movie
///   duration 5994/600
///
/// The demo's and the tests' captures are such files; an export writes one for the stretch of the
/// recording it covers.
class MovieFile {
 public:
  static FileStatus write(const std::filesystem::path& path, MediaTime duration);
  /// The recording's length; no value for a file that is not such a recording.
  static std::optional<MediaTime> readDuration(const std::filesystem::path& path);
};

}  // namespace platform::media
