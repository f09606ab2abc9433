// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

/// Writes a recording to a new file. Nothing is transcoded here: a stand-in recording (MovieFile)
/// is written anew for the requested time range; any other file is copied as it is. The range and
/// file type are kept for callers to read.
class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
 public:
  enum class Status { unknown, waiting, exporting, completed, failed, cancelled };

  static constexpr const char* presetHighestQuality = "HighestQuality";
  static constexpr const char* presetMediumQuality = "MediumQuality";
  static constexpr const char* presetLowQuality = "LowQuality";
  static constexpr const char* presetPassthrough = "Passthrough";
  static constexpr const char* fileTypeMPEG4 = "public.mpeg-4";

  /// No session for an unknown preset or an asset whose file cannot be read.
  static std::shared_ptr<AssetExportSession> create(Asset asset, const std::string& presetName);

  const Asset& asset() const { return asset_; }
  const std::string& presetName() const { return preset_; }
  std::optional<URL> outputURL() const;
  void setOutputURL(std::optional<URL> url);
  std::string outputFileType() const;
  void setOutputFileType(std::string type);
  /// No value: the whole recording.
  std::optional<MediaTimeRange> timeRange() const;
  void setTimeRange(std::optional<MediaTimeRange> range);

  /// Exports on the background queue and calls `completion` there when done, whatever the result. It
  /// fails without a file output URL, when a file is already there, or when copying fails. Only
  /// the first call exports; a later call only runs its completion, after that export.
  void exportAsynchronously(std::function<void()> completion);
  Status status() const;
  /// Set when the export failed.
  ErrorPtr error() const;

 private:
  AssetExportSession(Asset asset, std::string preset) : asset_(std::move(asset)), preset_(std::move(preset)) {}
  void run();

  const Asset asset_;
  const std::string preset_;
  mutable std::mutex mutex_;
  std::optional<URL> outputURL_;
  std::string outputFileType_;
  std::optional<MediaTimeRange> timeRange_;
  Status status_ = Status::unknown;
  ErrorPtr error_;
};

}  // namespace platform::media
