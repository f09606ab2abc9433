// SPDX-License-Identifier: Apache-2.0
#include "platform/media/ImagePickerController.h"

#include <mutex>
#include <set>

#include "platform/foundation/NotificationCenter.h"

namespace platform::media {
namespace {

struct Sources {
  std::mutex mutex;
  std::set<ImagePickerController::SourceType> unavailable;
};

Sources& sources() {
  static Sources instance;
  return instance;
}

}  // namespace

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
  std::lock_guard lock(sources().mutex);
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

void ImagePickerController::resetForTesting() {
  std::lock_guard lock(sources().mutex);
  sources().unavailable.clear();
}

void ImagePickerController::setCameraOverlayView(std::shared_ptr<ui::View> view) {
  if (overlay_ == view) return;
  if (overlay_ && isViewLoaded() && overlay_->superview() == viewIfLoaded()) overlay_->removeFromSuperview();
  overlay_ = std::move(view);
  if (overlay_ && isViewLoaded()) viewIfLoaded()->addSubview(overlay_);
}

void ImagePickerController::loadView() {
  ViewController::loadView();
  if (overlay_) view()->addSubview(overlay_);
}

void ImagePickerController::capture() {
  NotificationCenter::defaultCenter().post(userDidCaptureItemNotification, this);
}

void ImagePickerController::retake() {
  NotificationCenter::defaultCenter().post(userDidRejectItemNotification, this);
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
  info.videoEditingStart = start;
  info.videoEditingEnd = end;
  finish(info);
}

void ImagePickerController::finish(const ImagePickerInfo& info) {
  if (auto delegate = delegate_.lock()) delegate->didFinishPickingMediaWithInfo(*this, info);
}

void ImagePickerController::cancel() {
  if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

}  // namespace platform::media
