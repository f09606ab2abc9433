// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>

namespace platform::web {

/// Settings a web view is made with. Kept for the code that sets them; nothing renders pages here.
struct WebViewConfiguration {
  /// Preference values by key, e.g. "allowFileAccessFromFileURLs".
  std::map<std::string, bool> preferences;
};

}  // namespace platform::web
