// SPDX-License-Identifier: Apache-2.0
// The camera end to end on a phone: a photo taken, previewed, shared, deleted and retaken; a video
// trimmed, exported and played; the camera's access turned off and the way to the settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/media/MovieFile.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

class Journey11 : public EmployeeJourneyFixture {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    keepDeviceUnenrolled();
  }

  /// Plays the journey on the program started with `arguments` and checks what it left.
  void playJourney(const std::vector<std::string>& arguments = {});
};

TEST_F(Journey11, PhotoVideoAndTheWayToTheSettings) { playJourney(); }

TEST_F(Journey11, PhotoVideoAndTheWayToTheSettingsWithADataHomeGivenRelativeToTheWorkingFolder) {
  struct WorkingFolder {
    fs::path before = fs::current_path();
    ~WorkingFolder() { fs::current_path(before); }
  } restored;
  fs::current_path(dataHome().parent_path());
  playJourney({"--data-home", dataHome().filename().string()});
}

void Journey11::playJourney(const std::vector<std::string>& arguments) {
  const fs::path exported = dataHome() / "exported";
  fs::create_directories(exported);
  start(arguments);
  ASSERT_EQ(sendJourney("11-camera.txt", {{"{exportFolder}", exported.string()}}), 0) << out.str();

  // The shared photo was the file the preview showed; after the deletion the camera showed live,
  // and the second photo went with the preview when she left it for the menu.
  const std::string sheet = screenAfter("tap Share");
  EXPECT_TRUE(printed(sheet, "emma.employee%20Image%20")) << sheet;
  const fs::path captures = dataHome() / "tmp" / ("brenvold-captures-" + std::to_string(::geteuid()));
  EXPECT_TRUE(namesIn(captures).empty()) << namesIn(captures).front();

  // The saved video holds the trimmed three seconds; the capture itself went with the preview.
  EXPECT_TRUE(namesIn(dataHome() / "Documents" / "output").empty());
  const auto videos = namesIn(exported);
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_TRUE(videos[0].starts_with("emma.employee Video ")) << videos[0];
  EXPECT_TRUE(videos[0].ends_with(".mp4")) << videos[0];
  const auto length = platform::media::MovieFile::readDuration(exported / videos[0]);
  ASSERT_TRUE(length);
  EXPECT_DOUBLE_EQ(length->seconds(), 3);

  // The settings alert opened the application's settings page.
  const auto& opened = platform::ui::Application::shared().openedUrls();
  EXPECT_EQ(opened, std::vector<std::string>{"app-settings:"});
  quit();
}

}  // namespace
}  // namespace brenvold::testing
