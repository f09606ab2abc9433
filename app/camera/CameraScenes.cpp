// SPDX-License-Identifier: Apache-2.0
#include "app/camera/CameraScenes.h"

#include "app/camera/CameraViewController.h"
#include "app/camera/ImagePreviewViewController.h"
#include "app/camera/VideoPreviewViewController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

// Registers a factory for each of the three camera screens, so no screen or file manager is built
// until the storyboard asks for a scene.
void registerCameraScenes(const std::function<std::shared_ptr<CameraSession>()>& session) {
  using platform::ui::Storyboard;
  // Holds its own copy of `session`, since the factories outlive this call. The function is called
  // anew for each screen, so a screen gets the session of that moment and a file manager of its
  // own.
  const auto files = [session] { return std::make_shared<CameraFileManager>(session()); };
  Storyboard::registerInitialScene(CameraViewController::kStoryboard,
                                   [files] { return std::make_shared<CameraViewController>(files()); });
  Storyboard::registerScene(CameraViewController::kStoryboard, ImagePreviewViewController::kSceneIdentifier,
                            [files] { return std::make_shared<ImagePreviewViewController>(files()); });
  Storyboard::registerScene(CameraViewController::kStoryboard, VideoPreviewViewController::kSceneIdentifier,
                            [files] { return std::make_shared<VideoPreviewViewController>(files()); });
}

}  // namespace brenvold
