// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/View.h"

namespace brenvold {

/// Whether the view lays out for a regular width: its window's traits, or the main screen's while
/// it is in no window.
bool hasRegularWidth(const platform::ui::View& view);

}  // namespace brenvold
