// SPDX-License-Identifier: Apache-2.0
#include "app/camera/CameraScenes.h"

#include "app/camera/CameraViewController.h"
#include "app/camera/ImagePreviewViewController.h"
#include "app/camera/VideoPreviewViewController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

void registerCameraScenes(std::shared_ptr<CameraSession> session) {
  using platform::ui::Storyboard;
  auto files = std::make_shared<CameraFileManager>(std::move(session));
  Storyboard::registerInitialScene(CameraViewController::kStoryboard,
                                   [files] { return std::make_shared<CameraViewController>(files); });
  Storyboard::registerScene(CameraViewController::kStoryboard, ImagePreviewViewController::kSceneIdentifier,
                            [files] { return std::make_shared<ImagePreviewViewController>(files); });
  Storyboard::registerScene(CameraViewController::kStoryboard, VideoPreviewViewController::kSceneIdentifier,
                            [files] { return std::make_shared<VideoPreviewViewController>(files); });
}

}  // namespace brenvold
