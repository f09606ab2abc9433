// SPDX-License-Identifier: Apache-2.0
#include "app/education/EducationTheme.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"

namespace brenvold {

// Picks its colour by the same steps as educationTintColor, so a new fallback value has to be set
// in both.
platform::Color educationThemeColor() {
  const auto configuration = shellConfiguration();
  return configuration ? configuration->tintColor() : colorWithRGBHex(0x95B507);
}

}  // namespace brenvold
