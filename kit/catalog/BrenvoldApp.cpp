// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/BrenvoldApp.h"

namespace brenvoldkit {

// Assembles an unsaved web link whose name also goes into its single version; without a uuid it
// suits AppApi::create, while AppApi::update would refuse it.
BrenvoldApp BrenvoldApp::webLink(const std::string& displayName, const std::string& url, bool fullScreen) {
  BrenvoldApp app;
  app.defaultName = displayName;
  app.type = AppType::webclip;
  app.fullScreen = fullScreen;
  app.versions = std::vector<Version>{Version::webLink(displayName, url)};
  return app;
}

}  // namespace brenvoldkit
