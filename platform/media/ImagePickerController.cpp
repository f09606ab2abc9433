// SPDX-License-Identifier: Apache-2.0
#include "platform/media/ImagePickerController.h"

#include <mutex>
#include <set>

#include "platform/foundation/NotificationCenter.h"

namespace platform::media {
namespace {

// Plays a camera and photo picker that switches between a live state and a review state. Source
// availability and the provided capture are shared by all pickers, behind one mutex, while the
// review flag, overlay and buttons belong to each picker. The buttons call the same methods a test
// can call directly: capture enters the review, retake leaves it, and use passes the shared
// capture to finish, which tells the delegate.
struct Sources {
  std::mutex mutex;
  std::set<ImagePickerController::SourceType> unavailable;
  std::optional<ImagePickerInfo> capture;
};

Sources& sources() {
  static Sources instance;
  return instance;
}

}  // namespace

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
  std::lock_guard lock(sources().mutex);
  // The set holds just the sources turned off, so an empty set means all are available.
  return !sources().unavailable.contains(source);
}

void ImagePickerController::setSourceTypeAvailable(SourceType source, bool available) {
  std::lock_guard lock(sources().mutex);
  if (available) {
    sources().unavailable.erase(source);
  } else {
    sources().unavailable.insert(source);
  }
}

void ImagePickerController::setCameraCapture(std::optional<ImagePickerInfo> capture) {
  std::lock_guard lock(sources().mutex);
  sources().capture = std::move(capture);
}

std::optional<ImagePickerInfo> ImagePickerController::cameraCapture() {
  std::lock_guard lock(sources().mutex);
  return sources().capture;
}

void ImagePickerController::resetForTesting() {
  std::lock_guard lock(sources().mutex);
  sources().unavailable.clear();
  sources().capture.reset();
}

void ImagePickerController::setCameraOverlayView(std::shared_ptr<ui::View> view) {
  if (overlay_ == view) return;
  // An overlay that has meanwhile been moved into another view is left there.
  if (overlay_ && isViewLoaded() && overlay_->superview() == viewIfLoaded()) overlay_->removeFromSuperview();
  overlay_ = std::move(view);
  // Before the view is loaded the overlay is only stored; loadView adds it later.
  if (overlay_ && isViewLoaded()) viewIfLoaded()->addSubview(overlay_);
}

void ImagePickerController::loadView() {
  ViewController::loadView();
  auto makeButton = [this](const char* title, void (ImagePickerController::*action)()) {
    auto button = std::make_shared<ui::Button>(ui::Button::ButtonType::system);
    button->setTitle(title);
    button->addTarget(ui::ControlEvent::touchUpInside, [this, action] { (this->*action)(); });
    view()->addSubview(button);
    return button;
  };
  captureButton_ = makeButton("Capture", &ImagePickerController::capture);
  cancelButton_ = makeButton("Cancel", &ImagePickerController::cancel);
  retakeButton_ = makeButton("Retake", &ImagePickerController::retake);
  useButton_ = makeButton("Use", &ImagePickerController::use);
  // Applies a state set before the view was loaded, for example by a capture() call from a test.
  showReview(reviewing_);
  if (overlay_) view()->addSubview(overlay_);
}

void ImagePickerController::showReview(bool reviewing) {
  reviewing_ = reviewing;
  // Without buttons only the flag is kept. One pointer is enough to check, since loadView makes
  // all four before calling here.
  if (!captureButton_) return;
  captureButton_->setHidden(reviewing);
  cancelButton_->setHidden(reviewing);
  retakeButton_->setHidden(!reviewing);
  useButton_->setHidden(!reviewing);
}

void ImagePickerController::capture() {
  showReview(true);
  // Posted after the state change, so an observer asking isReviewing() already gets true.
  NotificationCenter::defaultCenter().post(userDidCaptureItemNotification, this);
}

void ImagePickerController::retake() {
  showReview(false);
  NotificationCenter::defaultCenter().post(userDidRejectItemNotification, this);
}

void ImagePickerController::use() {
  auto capture = cameraCapture();
  // With nothing to hand over, the review stays up and the delegate isn't called.
  if (!capture) return;
  // Fills in the edited image on a local copy, so the shared capture stays unchanged; an edited
  // image already provided is kept.
  if (capture->mediaType == UniformType::image && allowsEditing_ && !capture->editedImage) {
    capture->editedImage = capture->originalImage;
  }
  finish(*capture);
}

void ImagePickerController::finishWithImage(ui::ImagePtr image) {
  ImagePickerInfo info;
  info.mediaType = UniformType::image;
  info.originalImage = image;
  if (allowsEditing_) info.editedImage = std::move(image);
  finish(info);
}

void ImagePickerController::finishWithVideo(URL url, std::optional<double> start, std::optional<double> end) {
  ImagePickerInfo info;
  info.mediaType = UniformType::movie;
  info.mediaURL = std::move(url);
  // The trim is only passed on to the delegate; the video file itself isn't cut here.
  info.videoEditingStart = start;
  info.videoEditingEnd = end;
  finish(info);
}

void ImagePickerController::finish(const ImagePickerInfo& info) {
  showReview(false);
  // The picker holds its delegate weakly; if it is gone, the result is dropped.
  if (auto delegate = delegate_.lock()) delegate->didFinishPickingMediaWithInfo(*this, info);
}

void ImagePickerController::cancel() {
  showReview(false);
  if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

}  // namespace platform::media
