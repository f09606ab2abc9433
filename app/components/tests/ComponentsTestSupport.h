// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/olderclient/NullOlderClientSession.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/testing/ScratchPath.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold::testing {

/// A session that only holds server settings.
class SettingsSession : public NullOlderClientSession {
 public:
  std::shared_ptr<ServerSettingsModel> settings;
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return settings; }
};

/// A screen test with its own main bundle in a temporary folder (files added with `addResource`)
/// and a session whose server settings the test sets.
class ScreenTest : public platform::ui::testing::UiTest {
 protected:
  ScreenTest() {
    std::filesystem::create_directories(bundleDir);
    platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(bundleDir));
  }
  ~ScreenTest() override {
    platform::Bundle::setMainForTesting(nullptr);
    std::filesystem::remove_all(bundleDir);
  }

  void addResource(const std::string& relativePath, const std::string& content) {
    auto path = bundleDir / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  /// Server settings made from the "support" object of a settings answer.
  void setSupport(const nlohmann::json& support) {
    session->settings = std::make_shared<ServerSettingsModel>(nlohmann::json{{"results", {{{"support", support}}}}});
  }

  std::filesystem::path bundleDir = platform::testing::scratchPath("brenvold-components");
  std::shared_ptr<SettingsSession> session = std::make_shared<SettingsSession>();
};

}  // namespace brenvold::testing
