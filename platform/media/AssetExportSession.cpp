// SPDX-License-Identifier: Apache-2.0
#include "platform/media/AssetExportSession.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/foundation/ConcurrentQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieFile.h"

namespace platform::media {
namespace {

// Runs a one-time export of a recording to a new file. A session is created only for a known
// preset and an existing regular file; the caller then sets the output and range and starts the
// export, which moves the status from unknown through waiting and exporting to completed or
// failed. The settings, status and error are shared between the caller and the background queue,
// so each access takes mutex_.
std::optional<std::filesystem::path> filePath(const URL& url) {
  if (!url.isFileURL()) return std::nullopt;
  return std::filesystem::path(url.path());
}

/// The part of a recording of `length` that `range` covers (all of it without a range).
MediaTime coveredLength(MediaTime length, const std::optional<MediaTimeRange>& range) {
  if (!range) return length;
  // Cuts the range to the recording: for a length of 10 s, a range from 8 to 15 s gives end 10 and
  // start 8, so 2 s. A range starting at 12 s has its start pulled back to 10 and gives zero.
  const double end = std::min(range->end().seconds(), length.seconds());
  const double start = std::clamp(range->start.seconds(), 0.0, end);
  return MediaTime::fromSeconds(end - start, std::max(range->start.timescale, length.timescale));
}

}  // namespace

std::shared_ptr<AssetExportSession> AssetExportSession::create(Asset asset, const std::string& presetName) {
  if (presetName != presetHighestQuality && presetName != presetMediumQuality && presetName != presetLowQuality &&
      presetName != presetPassthrough) {
    return nullptr;
  }
  auto path = filePath(asset.url());
  std::error_code ec;
  // With the error code, a failed file check yields false instead of throwing, so it ends in a
  // null session too.
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return nullptr;
  return std::shared_ptr<AssetExportSession>(new AssetExportSession(std::move(asset), presetName));
}

std::optional<URL> AssetExportSession::outputURL() const {
  std::lock_guard lock(mutex_);
  return outputURL_;
}

void AssetExportSession::setOutputURL(std::optional<URL> url) {
  std::lock_guard lock(mutex_);
  outputURL_ = std::move(url);
}

std::string AssetExportSession::outputFileType() const {
  std::lock_guard lock(mutex_);
  return outputFileType_;
}

void AssetExportSession::setOutputFileType(std::string type) {
  std::lock_guard lock(mutex_);
  outputFileType_ = std::move(type);
}

std::optional<MediaTimeRange> AssetExportSession::timeRange() const {
  std::lock_guard lock(mutex_);
  return timeRange_;
}

void AssetExportSession::setTimeRange(std::optional<MediaTimeRange> range) {
  std::lock_guard lock(mutex_);
  timeRange_ = range;
}

AssetExportSession::Status AssetExportSession::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

ErrorPtr AssetExportSession::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void AssetExportSession::exportAsynchronously(std::function<void()> completion) {
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    // Test and change happen under one lock, so of two simultaneous calls just one starts the
    // export. The status never returns to unknown, so a failed session can't be restarted.
    if (status_ == Status::unknown) {
      status_ = Status::waiting;
      started = true;
    }
  }
  // Holding self keeps the session alive until the block has run, even if the caller drops its
  // pointer.
  ConcurrentQueue::background().async([self = shared_from_this(), started, completion = std::move(completion)] {
    if (started) self->run();
    if (completion) completion();
  });
}

void AssetExportSession::run() {
  std::optional<URL> output;
  std::optional<MediaTimeRange> range;
  {
    // Copies the settings so that setters called during the export don't affect it, and so that
    // the file work runs without the lock and status() stays responsive.
    std::lock_guard lock(mutex_);
    status_ = Status::exporting;
    output = outputURL_;
    range = timeRange_;
  }
  ErrorPtr failure;
  auto source = filePath(asset_.url());
  auto target = output ? filePath(*output) : std::nullopt;
  // The default manager: in the data home, no link is followed and only its own files are read.
  const auto& files = FileManager::defaultManager();
  // The first failing check decides the error: a missing output is reported even when the source
  // can't be read either.
  if (!target) {
    failure = std::make_shared<MediaError>(MediaError::Kind::noOutputURL);
  } else if (files.fileExists(*target)) {
    failure = std::make_shared<MediaError>(MediaError::Kind::fileExists, target->string());
  } else if (!source || !files.fileExists(*source) || files.isDirectory(*source)) {
    failure = std::make_shared<MediaError>(MediaError::Kind::cannotRead);
  } else if (auto recorded = MovieFile::readDuration(*source)) {
    // A stand-in recording: the copy covers only the chosen stretch.
    if (auto error = MovieFile::write(*target, coveredLength(*recorded, range))) {
      failure = std::make_shared<MediaError>(MediaError::Kind::cannotWrite, error->message);
    }
  } else if (auto error = files.copyItem(*source, *target)) {
    failure = std::make_shared<MediaError>(MediaError::Kind::cannotWrite, error->message);
  }
  // Status and error change under one lock, so whoever sees failed also finds the error.
  std::lock_guard lock(mutex_);
  status_ = failure ? Status::failed : Status::completed;
  error_ = std::move(failure);
}

}  // namespace platform::media
