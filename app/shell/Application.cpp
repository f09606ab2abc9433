// SPDX-License-Identifier: Apache-2.0
#include "app/shell/Application.h"

namespace brenvold {

// Compares all text before the first colon: "itms:x" passes here, "itms-apps:x" goes to the
// platform.
bool Application::canOpenURL(const std::string& url) const {
  const auto colon = url.find(':');
  if (colon != std::string::npos && url.compare(0, colon, "itms") == 0) return true;
  return platform::ui::Application::canOpenURL(url);
}

}  // namespace brenvold
