// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/camera/CameraSession.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Image.h"

namespace brenvold {

/// Stores what the camera captured as files that the previews share, export and delete: a photo
/// as a PNG file in the program's capture folder under the temporary directory, a video exported
/// (trimmed when the user trimmed it) into the folder "output" of the documents. A capture is
/// named after the signed-in user, its kind and the local time ("Ann Lee Image 03-03-2024
/// 14-05-09.png"); a second capture under a name that is taken gets " 2", " 3" ... added.
class CameraFileManager {
 public:
  using ExportResult = platform::Result<platform::URL, std::string>;
  using ExportCompletion = std::function<void(ExportResult result)>;

  explicit CameraFileManager(std::shared_ptr<CameraSession> session);

  const std::shared_ptr<CameraSession>& session() const { return session_; }

  /// "<user> <Image|Video> <dd-MM-yyyy HH-mm-ss>" at the main clock's time in the local zone. The
  /// user is the signed-in user's name made safe as a file name, or "Brenvold" without one.
  std::string captureFileName(bool isVideo) const;
  /// Writes the photo as PNG into the capture folder; no address without a photo, when it has no
  /// pixels to encode or when the file cannot be written.
  std::optional<platform::URL> writeImageToTemporaryFile(const platform::ui::ImagePtr& image) const;
  /// Exports the recording at `recording` (from `start` to `end`, in seconds; from its start and
  /// to its end when not given) into "output" of the documents, on the background queue, and
  /// calls `completion` there with the file's address or why it could not be written.
  void exportVideo(const platform::URL& recording, std::optional<double> start, std::optional<double> end,
                   ExportCompletion completion) const;
  /// Empties the capture folder, then removes the file at `url` when one is given; failures to
  /// remove are ignored.
  void deleteFile(const std::optional<platform::URL>& url) const;

  /// The program's own folder for captures under the temporary directory, made for the user only
  /// ("<tmp>/brenvold-captures-<uid>/"); none when it cannot be made or is not the user's own
  /// folder.
  std::optional<std::filesystem::path> captureDirectory() const;
  /// Removes every entry of the capture folder in turn; stops at the first failure and logs it.
  void clearCaptureDirectory() const;

  /// `name` made safe as part of a file name: "/", "\", control characters and ".." become "_".
  static std::string sanitizedFileNamePart(std::string_view name);

 private:
  std::shared_ptr<CameraSession> session_;
};

}  // namespace brenvold
