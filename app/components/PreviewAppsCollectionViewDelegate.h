// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/CollectionView.h"

namespace brenvold {

/// A collection-view delegate with no answers of its own (the lesson-template tiles' icon strips).
class PreviewAppsCollectionViewDelegate : public platform::ui::CollectionViewDelegate {};

}  // namespace brenvold
