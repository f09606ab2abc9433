// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/camera/CameraSession.h"

namespace brenvold {

/// The storyboard "Camera": the camera screen as its first scene, and the photo and video
/// previews ("ImagePreviewViewController", "VideoPreviewViewController"), all on one capture-file
/// manager over `session`.
void registerCameraScenes(std::shared_ptr<CameraSession> session);

}  // namespace brenvold
