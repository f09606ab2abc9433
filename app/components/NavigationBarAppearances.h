// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/NavigationBar.h"

namespace brenvold {

/// Opaque, in the branding's bar and title colours (RGB 0x3C3C3C bar and white titles without a
/// configuration), for the standard, scroll-edge and compact states.
void applyOpaqueAppearance(platform::ui::NavigationBar& bar);
/// Transparent with RGB 0x3C3C3C titles on RGB 0xFAFAFA, for all three states.
void applyTransparentAppearance(platform::ui::NavigationBar& bar);

}  // namespace brenvold
