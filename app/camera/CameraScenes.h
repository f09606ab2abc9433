// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/camera/CameraSession.h"

namespace brenvold {

/// The storyboard "Camera": the camera screen as its first scene, and the photo and video
/// previews ("ImagePreviewViewController", "VideoPreviewViewController"), each on a capture-file
/// manager over the session `session` gives when the screen is made.
void registerCameraScenes(const std::function<std::shared_ptr<CameraSession>()>& session);

}  // namespace brenvold
