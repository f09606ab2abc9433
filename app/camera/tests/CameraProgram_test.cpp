// SPDX-License-Identifier: Apache-2.0
// The side menu's Camera item through the program: the driver plays the camera's access prompts and
// captures; previews share, export, delete and leave.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/media/MovieFile.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

// Runs the camera feature through the whole program, from login to the files left on disk. Each
// test starts the program, sends it a script of newline-separated commands and expectations, and
// quits; send() gives 0 when the whole script went through, and out holds the transcript shown on
// a failure. The scripts build on one another within a test, because the program keeps its screen
// and its user between two calls. This constant is the common beginning: it logs in and picks the
// menu item that opens the camera, after which a script answers the access prompts.
const char* const kLoginAndCamera =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "type Password demo-emma-2024\\n\n"
    "menu\n"
    "select 3.2\n";

class CameraProgramTest : public EmployeeJourneyFixture {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    keepDeviceUnenrolled();
  }

  // The folder's name ends in the effective user id, so user 1000 gets brenvold-captures-1000.
  // Photos are looked for here, while exported videos are found under Documents/output.
  fs::path captures() const { return dataHome() / "tmp" / ("brenvold-captures-" + std::to_string(::geteuid())); }
};

// Three shots are taken in one session: the first is retaken, the second is used, shared, exported
// and deleted, and the third is used and then dropped by leaving for the menu.
TEST_F(CameraProgramTest, APhotoIsTakenPreviewedSharedExportedAndDeletedThenTheMenuShows) {
  const fs::path exportFolder = dataHome() / "exported";
  fs::create_directories(exportFolder);
  start();
  // ASSERT and not EXPECT: the checks on the files and the second script rely on the screen and
  // the photo this script leaves.
  ASSERT_EQ(send(std::string(kLoginAndCamera) +
                 // First use: the camera is asked for, then the microphone.
                 "expect NavigationBar \"Camera\"\n"
                 "access camera grant\n"
                 "access microphone grant\n"
                 "expect == presented fullScreen\n"
                 "expect Button \"Capture\"\n"
                 "expect View #cameraOverlay\n"
                 // A photo, retaken, then used.
                 "capture photo\n"
                 "expect Button \"Retake\"\n"
                 "expect-not #cameraOverlay\n"
                 "tap Retake\n"
                 "expect View #cameraOverlay\n"
                 "capture photo\n"
                 "tap Use\n"
                 "expect NavigationBar [\"Menu\"] \"Camera\" [\"Share\"] [\"Save\"] [\"Delete\"]\n"
                 "expect ImageView #photo 64x48\n"
                 // Shared: the sheet shows what it was asked to offer.
                 "tap Share\n"
                 "expect Label \"Item file://\n"
                 "expect Label \"Excluded SaveToCameraRoll\"\n"
                 "tap Close\n"
                 // Exported to the folder the user picks.
                 "tap Save\n"
                 "type Destination " +
                 exportFolder.string() +
                 "\n"
                 "tap Export\n"
                 "expect ImageView #photo 64x48\n"),
            0)
      << out.str();
  // The camera was fired twice by now, but only the photo that was used may be on disk; the
  // retaken one leaves no file.
  const auto photos = namesIn(captures());
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_TRUE(photos[0].starts_with("emma.employee Image ")) << photos[0];
  EXPECT_TRUE(photos[0].ends_with(".png")) << photos[0];
  // The same name in both folders shows that saving copies the capture and leaves the original in
  // place for the preview.
  EXPECT_EQ(namesIn(exportFolder), photos);
  // The sheet lists the file as a URL, so the spaces in its name show up as %20.
  EXPECT_TRUE(printed(screenAfter("tap Share"), "emma.employee%20Image%20")) << screenAfter("tap Share");

  // Deleted (after the phone's sheet asks) and retaken: the live camera again, the photo gone.
  ASSERT_EQ(send("tap Delete\n"
                 "expect Action \"Cancel\" cancel\n"
                 "expect Action \"Delete Photo\" destructive\n"
                 "alert Delete Photo\n"
                 "expect Button \"Capture\"\n"
                 // Another photo, left for the menu: it goes too.
                 "capture photo\n"
                 "tap Use\n"
                 "tap Menu\n"
                 "expect TableView #menu\n"
                 "expect-not == presented\n"),
            0)
      << out.str();
  // Covers both ways out at once: the photo deleted through the sheet and the one abandoned by
  // tapping Menu.
  EXPECT_TRUE(namesIn(captures()).empty());
  EXPECT_EQ(namesIn(exportFolder), photos);  // the exported copy is the user's
  quit();
}

// Goes through the camera once per quick action without restarting the program, so anything an
// earlier round leaves behind would disturb the next one.
TEST_F(CameraProgramTest, AfterEachQuickActionThePhotoIsPreviewedAndSaved) {
  start();
  ASSERT_EQ(send("tap Agree\n"
                 "tap Next\n"
                 "type \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\n"
                 "expect NavigationBar\n"),
            0)
      << out.str();
  // The access prompts come up once, and the answers hold for the rest of the session. Only the
  // first round scripts the two grants; in later rounds the camera opens straight away.
  bool asked = false;
  for (const char* type :
       {"com.kolvexa.shortcut.Updates", "com.kolvexa.shortcut.Apps", "com.kolvexa.shortcut.UpdateAll"}) {
    SCOPED_TRACE(type);
    // One folder per action, so that the count of 1 below can only be this round's export.
    const fs::path exportFolder = dataHome() / "exported" / type;
    fs::create_directories(exportFolder);
    // The camera covers the main container; its closing must not play the quick action again.
    ASSERT_EQ(send(std::string("shortcut ") + type + "\nmenu\ntap Camera\n" +
                   (asked ? "" : "access camera grant\naccess microphone grant\n") +
                   "expect Button \"Capture\"\n"
                   "capture photo\n"
                   "tap Use\n"
                   "expect NavigationBar [\"Menu\"] \"Camera\" [\"Share\"] [\"Save\"] [\"Delete\"]\n"
                   "tap Save\n"
                   "type Destination " +
                   exportFolder.string() +
                   "\n"
                   "tap Export\n"
                   "expect ImageView #photo 64x48\n"
                   "tap Menu\n"
                   "expect TableView #menu\n"),
              0)
        << out.str();
    asked = true;
    EXPECT_EQ(namesIn(exportFolder).size(), 1u);
  }
  quit();
}

// The trim from 2 to 5 leaves 3 seconds of video, and the waits are placed around that end: after
// 2 seconds it still plays, after 2 + 1.5 = 3.5 it has rewound, is paused and shows the play
// button again. Changing the trim means changing the waits too.
TEST_F(CameraProgramTest, AVideoIsTrimmedAndPlayedToItsEndAfterWhichItRewinds) {
  start();
  ASSERT_EQ(send(std::string(kLoginAndCamera) + "access camera grant\n"
                                                "access microphone grant\n"
                                                "capture video 8 2 5\n"
                                                "tap Use\n"
                                                "expect VideoContainerView #video \"emma.employee Video\n"
                                                "expect paused\n"
                                                "tap Play\n"
                                                "expect playing\n"
                                                "expect-not Button \"Play\"\n"
                                                "wait 2\n"
                                                "expect playing\n"
                                                "wait 1.5\n"
                                                "expect paused\n"
                                                "expect Button \"Play\"\n"),
            0)
      << out.str();
  const auto videos = namesIn(dataHome() / "Documents" / "output");
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_TRUE(videos[0].ends_with(".mp4")) << videos[0];
  // Reads the duration back from the exported file, so the trim is proved on disk and not just by
  // the player's timing: 5 - 2 = 3 seconds.
  const auto length = platform::media::MovieFile::readDuration(dataHome() / "Documents" / "output" / videos[0]);
  ASSERT_TRUE(length);
  EXPECT_DOUBLE_EQ(length->seconds(), 3);
  // Deleting leads back to the live camera and not to the menu, which is why the script still has
  // to cancel there.
  ASSERT_EQ(send("tap Delete\nalert Delete Video\nexpect Button \"Capture\"\ntap Cancel\nexpect TableView #menu\n"), 0)
      << out.str();
  EXPECT_TRUE(namesIn(dataHome() / "Documents" / "output").empty());
  quit();
}

// Takes one user through the refusals in turn: first the camera, then the microphone alone, and at
// the end a restricted camera. The access lines sent while an alert is up play the user changing
// the system settings, so choosing Settings afterwards finds the camera granted and goes on to
// complain about the microphone.
TEST_F(CameraProgramTest, RefusedAccessShowsItsAlertsTheHintAndTheWayToTheSettings) {
  start();
  ASSERT_EQ(send(std::string(kLoginAndCamera) +
                 // The camera refused: its alert, then the hint asks for permission.
                 "access camera deny\n"
                 "access microphone grant\n"
                 "expect Label #hint \"Brenvold will use the camera to take pictures and record videos\"\n"
                 "tap Request Permission\n"
                 "expect Unable to access the camera\n"
                 "alert OK\n"
                 "expect Button #openCamera \"Request Permission\"\n"
                 // Settings: the application's page opens and the access is asked again.
                 "tap Request Permission\n"
                 "access camera grant\n"
                 "access microphone deny\n"
                 "alert Settings\n"
                 "expect Unable to access the microphone\n"
                 // The microphone refused: Skip opens the camera for photos only.
                 "alert Skip\n"
                 "expect Button \"Capture\"\n"),
            0)
      << out.str();
  // The single command is turned down, hence 1: with the microphone refused the camera was opened
  // for photos only.
  EXPECT_EQ(send("capture video 3\n"), 1);
  EXPECT_TRUE(printed(out.str(), "! the camera does not take a video now")) << out.str();
  // Recorded when Settings was chosen in the script above; neither Skip nor the refused video
  // opens another URL.
  EXPECT_EQ(platform::ui::Application::shared().openedUrls().back(), "app-settings:");
  ASSERT_EQ(send("tap Cancel\n"
                 "expect TableView #menu\n"
                 // Restricted camera: the flow ends without a word.
                 "access camera restrict\n"
                 "select 3.2\n"
                 "expect-not == presented\n"),
            0)
      << out.str();
  quit();
}

// Logging out with the prompt still open must not count as a refusal. The second login starts at
// Next, without Agree, and opening the camera again has to raise the camera prompt afresh; a
// stored refusal would show no prompt.
TEST_F(CameraProgramTest, AnAccessPromptLeftUnansweredGoesWithTheUserWhoLeaves) {
  start();
  ASSERT_EQ(send(std::string(kLoginAndCamera) + "expect System asks: camera access\n"
                                                // She logs out instead of answering: the login screen shows no prompt.
                                                "menu\n"
                                                "tap Logout\n"
                                                "expect Button #Submit \"Next\"\n"
                                                "expect-not System asks\n"
                                                // The access is still to be asked: the next user is asked anew.
                                                "tap Next\n"
                                                "type \"User name or e-mail\" emma.employee\\n\n"
                                                "type Password demo-emma-2024\\n\n"
                                                "menu\n"
                                                "select 3.2\n"
                                                "expect System asks: camera access\n"),
            0)
      << out.str();
  quit();
}

}  // namespace
}  // namespace brenvold::testing
