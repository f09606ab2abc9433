// SPDX-License-Identifier: Apache-2.0
#include "app/education/EducationStyle.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "platform/foundation/Bundle.h"

namespace brenvold {

// Answers colour and text lookups from app-wide state, the shell configuration and the main
// bundle, and stores neither, so a caller that keeps a result won't see a later configuration.
platform::Color educationTintColor() {
  const auto configuration = shellConfiguration();
  return configuration ? configuration->tintColor() : colorWithRGBHex(0x95B507);
}

std::string localizedText(const char* key) { return platform::Bundle::main().localizedString(key); }

}  // namespace brenvold
