// SPDX-License-Identifier: Apache-2.0
#include "app/components/StatusBarStyle.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/Configuration.h"
#include "app/support/DeviceUtility.h"
#include "app/support/ViewControllerAdditions.h"

namespace brenvold {

// Picks the status bar style from the installed theme each time it is called. The system version
// matters only for the light theme: version 12 gives default_, 13 and later give darkContent.
platform::ui::StatusBarStyle statusBarStyleForTheme() {
  using platform::ui::StatusBarStyle;
  const auto configuration = shellConfiguration();
  if (!configuration) return StatusBarStyle::lightContent;
  if (configuration->theme() == Theme::light) {
    return DeviceUtility::mainSystemVersion() >= 13 ? StatusBarStyle::darkContent : StatusBarStyle::default_;
  }
  return StatusBarStyle::lightContent;
}

}  // namespace brenvold
