// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/files/ShareManager.h"

namespace brenvold {

/// The storyboard "Brenvold Files": the shares list in a navigation controller as its first scene,
/// the share detail, the connection check's result and the single-sign-on credential screen, with
/// their segues; all on `shareManager`.
void registerFilesScenes(std::shared_ptr<ShareManager> shareManager);

}  // namespace brenvold
