// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/Label.h"

namespace brenvold {

/// Whether the label's text, measured in its font at its frame width with unlimited height, is
/// taller than the label's frame; false without text or font.
bool isTextTruncated(const platform::ui::Label& label);

}  // namespace brenvold
