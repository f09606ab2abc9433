// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/files/ShareManager.h"

namespace brenvold {

/// The storyboard "Brenvold Files": the shares list in a navigation controller as its first scene,
/// the share detail, the connection check's result and the single-sign-on credential screen, with
/// their segues; each screen on the share manager `shareManager` gives when it is made.
void registerFilesScenes(const std::function<std::shared_ptr<ShareManager>()>& shareManager);

}  // namespace brenvold
