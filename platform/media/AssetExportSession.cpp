// SPDX-License-Identifier: Apache-2.0
#include "platform/media/AssetExportSession.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/foundation/SerialQueue.h"
#include "platform/media/MediaError.h"

namespace platform::media {
namespace {

SerialQueue& exportQueue() {
  static SerialQueue queue("platform.media.export");
  return queue;
}

std::optional<std::filesystem::path> filePath(const URL& url) {
  const auto& scheme = url.scheme();
  const auto isFile = scheme && scheme->size() == 4 && std::equal(scheme->begin(), scheme->end(), "file", [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  if (!isFile || url.path().empty()) return std::nullopt;
  return std::filesystem::path(url.path());
}

}  // namespace

std::shared_ptr<AssetExportSession> AssetExportSession::create(Asset asset, const std::string& presetName) {
  if (presetName != presetHighestQuality && presetName != presetMediumQuality && presetName != presetLowQuality &&
      presetName != presetPassthrough) {
    return nullptr;
  }
  auto path = filePath(asset.url());
  std::error_code ec;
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
    if (status_ == Status::unknown) {
      status_ = Status::waiting;
      started = true;
    }
  }
  exportQueue().async([self = shared_from_this(), started, completion = std::move(completion)] {
    if (started) self->run();
    if (completion) completion();
  });
}

void AssetExportSession::run() {
  std::optional<URL> output;
  {
    std::lock_guard lock(mutex_);
    status_ = Status::exporting;
    output = outputURL_;
  }
  ErrorPtr failure;
  auto source = filePath(asset_.url());
  auto target = output ? filePath(*output) : std::nullopt;
  std::error_code ec;
  if (!target) {
    failure = std::make_shared<MediaError>(MediaError::Kind::noOutputURL);
  } else if (std::filesystem::exists(*target, ec)) {
    failure = std::make_shared<MediaError>(MediaError::Kind::fileExists, target->string());
  } else if (!source || !std::filesystem::is_regular_file(*source, ec)) {
    failure = std::make_shared<MediaError>(MediaError::Kind::cannotRead);
  } else if (!std::filesystem::copy_file(*source, *target, ec)) {
    failure = std::make_shared<MediaError>(MediaError::Kind::cannotWrite, ec.message());
  }
  std::lock_guard lock(mutex_);
  status_ = failure ? Status::failed : Status::completed;
  error_ = std::move(failure);
}

}  // namespace platform::media
