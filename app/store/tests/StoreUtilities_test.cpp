// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/ShellConfiguration.h"
#include "app/components/StatusBarStyle.h"
#include "app/config/Configuration.h"
#include "app/session/AppVersionModel.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/store/ReadyToReleaseMessageDisplayer.h"
#include "app/support/ViewControllerAdditions.h"

namespace brenvold {
namespace {

using Json = nlohmann::json;
using platform::ui::StatusBarStyle;

// Checks two helpers: the sentence that announces a version ready for release, and the status bar
// style that follows the theme of the shell configuration. The first test builds versions from
// JSON on a fake session and compares whole sentences. The second replaces the shared shell
// configuration, so it creates this guard first; the destructor then sets null however the test
// ends, and does not bring back a configuration set earlier.
struct ConfigurationReset {
  ~ConfigurationReset() { setShellConfiguration(nullptr); }
};

TEST(ReadyToReleaseMessage, FillsNameVersionStepAndDateLeavingMissingOnesEmpty) {
  auto session = catalogtest::makeFakeSession();
  const auto full = AppVersionModel::initWithJson(
      {{"uuid", "v"},
       {"name", {{"en", "Maps"}}},
       {"versionName", "2.1"},
       {"releaseStatus", "REVIEW"},
       {"workflowStep", {{"uuid", "s"}, {"name", "Legal"}, {"type", "READY_TO_RELEASE"}}}},
      Json::object(), 0, session);
  // The JSON holds no release date, so the sentence ends in "on ." with nothing between.
  EXPECT_EQ(ReadyToReleaseMessageDisplayer::readyToReleaseMessage(*full),
            "Maps 2.1 has reached the step \"Legal\" and will be released on .");

  const auto nameless = AppVersionModel::initWithJson(
      {{"uuid", "w"}, {"versionName", "3"}, {"workflowStep", {{"uuid", "s"}}}}, Json::object(), 0, session);
  // The blank after the missing name stays, hence the leading space before "3".
  EXPECT_EQ(ReadyToReleaseMessageDisplayer::readyToReleaseMessage(*nameless),
            " 3 has reached the step \"\" and will be released on .");
}

TEST(StatusBarStyleForTheme, FollowsTheBrandingTheme) {
  ConfigurationReset reset;
  // A null configuration must still give a style, the same one as the dark and unknown themes.
  setShellConfiguration(std::shared_ptr<Configuration>());
  EXPECT_EQ(statusBarStyleForTheme(), StatusBarStyle::lightContent);
  for (const auto& [theme, style] :
       std::vector<std::pair<Theme, StatusBarStyle>>{{Theme::light, StatusBarStyle::darkContent},
                                                     {Theme::dark, StatusBarStyle::lightContent},
                                                     {Theme::unknown, StatusBarStyle::lightContent}}) {
    auto configuration = std::make_shared<Configuration>();
    configuration->setTheme(theme);
    setShellConfiguration(configuration);
    // The theme's text tells which round of the loop failed.
    EXPECT_EQ(statusBarStyleForTheme(), style) << textOf(theme);
  }
}

}  // namespace
}  // namespace brenvold
