// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/ViewController.h"

namespace brenvold {

/// The status-bar style of the store and file-share screens, following the branding theme: light content without
/// configuration and for the dark or unknown theme, dark content for the light theme.
platform::ui::StatusBarStyle statusBarStyleForTheme();

}  // namespace brenvold
