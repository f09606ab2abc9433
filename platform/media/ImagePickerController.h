// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace platform::media {

/// Uniform type identifiers of picked media.
namespace UniformType {
inline constexpr const char* image = "public.image";
inline constexpr const char* movie = "public.movie";
}  // namespace UniformType

/// What the user picked or captured.
struct ImagePickerInfo {
  /// `UniformType::image` or `UniformType::movie`; none when the picker gave no type.
  std::optional<std::string> mediaType;
  ui::ImagePtr originalImage;
  /// The cropped photo, when editing was allowed.
  ui::ImagePtr editedImage;
  /// The recorded video's file.
  std::optional<URL> mediaURL;
  /// The trim the user chose in the editor, in seconds from the start.
  std::optional<double> videoEditingStart;
  std::optional<double> videoEditingEnd;
};

class ImagePickerController;

/// Hears the end of picking. Main thread.
class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void didFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

/// The system's camera and photo picker, as a screen that is presented and dismissed. There is no
/// camera here: the user's part (capture, retake, use, cancel) is played by a test or the demo with
/// a provided image or video file, through the calls below or the picker's buttons "Capture" and
/// "Cancel" (live) and "Retake" and "Use" (review). The delegate dismisses the picker.
class ImagePickerController : public ui::ViewController {
 public:
  enum class SourceType { photoLibrary, camera, savedPhotosAlbum };

  /// Posted (object: the picker) when the user has taken a photo or ended a recording and now
  /// sees the review, and when the user chose to retake.
  static constexpr const char* userDidCaptureItemNotification = "_UIImagePickerControllerUserDidCaptureItem";
  static constexpr const char* userDidRejectItemNotification = "_UIImagePickerControllerUserDidRejectItem";

  /// Whether the device offers `source`; every source does unless turned off.
  static bool isSourceTypeAvailable(SourceType source);
  static void setSourceTypeAvailable(SourceType source, bool available);
  /// What the camera captures: the media "Use" hands over (set by the demo or a test).
  static void setCameraCapture(std::optional<ImagePickerInfo> capture);
  static std::optional<ImagePickerInfo> cameraCapture();
  /// Every source available, nothing captured.
  static void resetForTesting();

  SourceType sourceType() const { return sourceType_; }
  void setSourceType(SourceType source) { sourceType_ = source; }
  /// Uniform type identifiers the user may pick or capture.
  const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  /// A view laid over the camera's picture; shown in the picker's view.
  const std::shared_ptr<ui::View>& cameraOverlayView() const { return overlay_; }
  void setCameraOverlayView(std::shared_ptr<ui::View> view);
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;

  // The user's side (tests and the demo)
  /// Takes the photo or ends the recording: the review shows.
  void capture();
  /// Leaves the review to take another.
  void retake();
  /// Uses `image`: the edited image too when editing is allowed.
  void finishWithImage(ui::ImagePtr image);
  /// Uses the recording at `url`, trimmed when start or end are given.
  void finishWithVideo(URL url, std::optional<double> start = std::nullopt, std::optional<double> end = std::nullopt);
  void finish(const ImagePickerInfo& info);
  /// Hands over the camera's capture (see `setCameraCapture`); nothing when there is none.
  void use();
  void cancel();
  /// True between capture and retake or use.
  bool isReviewing() const { return reviewing_; }

 private:
  void showReview(bool reviewing);

  SourceType sourceType_ = SourceType::photoLibrary;
  std::vector<std::string> mediaTypes_{UniformType::image};
  bool allowsEditing_ = false;
  std::shared_ptr<ui::View> overlay_;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  bool reviewing_ = false;
  std::shared_ptr<ui::Button> captureButton_, cancelButton_, retakeButton_, useButton_;
};

}  // namespace platform::media
