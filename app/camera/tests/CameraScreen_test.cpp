// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/camera/ImagePreviewViewController.h"
#include "app/camera/VideoPreviewViewController.h"
#include "app/camera/tests/CameraTestSupport.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/media/MovieFile.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/PopoverPresentationController.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;
using platform::media::AuthorizationStatus;
using platform::media::CaptureAuthorization;
using platform::media::CaptureMediaType;
using platform::media::ImagePickerController;
using ::testing::ElementsAre;
using MediaTypes = CameraViewController::MediaTypes;

// Tests the camera screen and its photo and video previews directly, calling their methods and
// reading the screens they present. The fixture puts the screen on top of a sliding container with
// a menu beneath, after fixing the camera and microphone access that the screen will find. A test
// then taps, feeds the picker a photo or a recording, and follows the chain of presented screens:
// picker, preview, and the sheet or alert over the preview. Much of that happens later on the main
// loop or the background queue, so settle() has to run between an action and the checks on its
// result.
const MediaTypes kImage{platform::media::UniformType::image};
// Movies need the microphone as well, so the picker is expected to offer both types only when both
// accesses are authorized.
const MediaTypes kImageAndMovie{platform::media::UniformType::image, platform::media::UniformType::movie};

/// The camera screen as the side menu shows it: the top screen of a sliding container.
class CameraScreenTest : public CameraTest {
 protected:
  void open(AuthorizationStatus camera = AuthorizationStatus::authorized,
            AuthorizationStatus microphone = AuthorizationStatus::authorized) {
    // Must come before the screen is made: loading already looks at the access states and raises a
    // prompt when they are not determined.
    setAccess(camera, microphone);
    // The lambda reads the fixture's session at the time it is called, and is valid only as long
    // as the fixture lives.
    registerCameraScenes([this] { return session; });
    screen = std::dynamic_pointer_cast<CameraViewController>(
        platform::ui::Storyboard::storyboardWithName("Camera")->instantiateInitialViewController());
    // On failure ASSERT_TRUE returns from the function it stands in, so helpers that use it have
    // to return void.
    ASSERT_TRUE(screen);
    container->setUnderLeftViewController(menu);
    container->setTopViewController(screen);
    show(container);
    settle();
  }

  static void setAccess(AuthorizationStatus camera, AuthorizationStatus microphone) {
    auto& access = CaptureAuthorization::shared();
    // The authorization object is shared by the whole process, so it is reset first to keep
    // answers and prompts of an earlier test or case out of this one.
    access.resetForTesting();
    access.setAuthorizationStatus(CaptureMediaType::video, camera);
    access.setAuthorizationStatus(CaptureMediaType::audio, microphone);
  }

  /// Runs the main loop until the background queue (exports) has nothing left either.
  static void settle() {
    auto& loop = platform::RunLoop::main();
    // The first pass lets the main loop start the background work, the wait gives that work up to
    // 30 seconds to finish, and the last pass delivers what it posted back to the main loop.
    // Without the last one a finished export might not have reached the screen.
    loop.runUntilIdle();
    loop.runUntil([] { return platform::ConcurrentQueue::background().unfinishedCount() == 0; }, platform::Seconds(30));
    loop.runUntilIdle();
  }

  std::shared_ptr<platform::ui::ViewController> presented() const { return screen->presentedViewController(); }
  std::shared_ptr<platform::ui::AlertController> alert() const {
    // Null when nothing is presented, or when the presented screen is not an alert. It looks only
    // at what the camera screen itself presents, not at alerts shown over a preview.
    return std::dynamic_pointer_cast<platform::ui::AlertController>(presented());
  }
  bool pickerShows() const { return presented() == screen->imagePickerController(); }

  template <class Preview>
  std::shared_ptr<Preview> preview() const {
    // Null when the presented screen is of another type, so asserting the result also checks that
    // the right preview was chosen.
    return std::dynamic_pointer_cast<Preview>(presented());
  }

  /// The user takes a photo and uses it.
  void takePhoto() {
    ASSERT_TRUE(pickerShows());
    platform::media::ImagePickerInfo capture;
    capture.mediaType = platform::media::UniformType::image;
    capture.originalImage = testPhoto();
    // Set on the class and not on one picker, and before capture(), which takes the prepared
    // photo. use() then passes it on to the screen, and settle() lets the preview come up.
    ImagePickerController::setCameraCapture(capture);
    screen->imagePickerController()->capture();
    screen->imagePickerController()->use();
    settle();
  }

  std::shared_ptr<platform::ui::SlidingViewController> container =
      std::make_shared<platform::ui::SlidingViewController>();
  // A plain view controller is enough here, as the tests only ask the container whether its menu
  // is showing.
  std::shared_ptr<platform::ui::ViewController> menu = std::make_shared<platform::ui::ViewController>();
  // Null until open() has run, so the helpers that look at presented screens cannot be used before
  // it.
  std::shared_ptr<CameraViewController> screen;
};

// Walks a table of access states through one screen, tapping the open button for each. For
// example, an authorized camera with a denied microphone shows the microphone's alert; Skip then
// opens the picker for images only, and the hint button reads Open Camera.
TEST_F(CameraScreenTest, AccessStatesDecideTheMediaTypesTheAlertsAndWhetherTheCameraOpens) {
  struct Case {
    AuthorizationStatus camera;
    AuthorizationStatus microphone;
    std::optional<std::string> alert;  // and its cancel action
    std::optional<MediaTypes> picker;  // what the camera opens for, after that action
    std::string button;                // the hint button afterwards
  };
  using S = AuthorizationStatus;
  // The camera is judged first: with both denied, only its alert appears. Denied leads to an
  // alert, while restricted gives none: a restricted microphone quietly limits the picker to
  // images, and a restricted camera opens nothing.
  const Case cases[] = {
      {S::authorized, S::authorized, std::nullopt, kImageAndMovie, ""},
      {S::authorized, S::restricted, std::nullopt, kImage, ""},
      {S::authorized, S::denied, "Unable to access the microphone", kImage, "Open Camera"},
      {S::denied, S::authorized, "Unable to access the camera", std::nullopt, "Request Permission"},
      {S::denied, S::denied, "Unable to access the camera", std::nullopt, "Request Permission"},
      {S::restricted, S::authorized, std::nullopt, std::nullopt, ""},
  };
  // Restricted at first: loading changes nothing, so each case starts from the same screen.
  open(S::restricted, S::restricted);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.camera) << " x " << static_cast<int>(c.microphone));
    setAccess(c.camera, c.microphone);
    // Emptied so that the check at the end shows whether this case set a title; the rows that
    // expect an empty one leave it alone.
    screen->openCameraButton()->setTitle("");
    screen->openCameraButtonTapped();
    settle();
    if (c.alert) {
      ASSERT_TRUE(alert());
      EXPECT_EQ(alert()->title(), c.alert);
      ASSERT_EQ(alert()->actions().size(), 2u);
      EXPECT_EQ(alert()->actions()[1]->title(), "Settings");
      // OK belongs to the camera's alert and ends the attempt; Skip belongs to the microphone's
      // and goes on to the camera.
      EXPECT_TRUE(alert()->chooseAction(c.camera == S::denied ? "OK" : "Skip"));
      settle();
    }
    if (c.picker) {
      ASSERT_TRUE(pickerShows());
      EXPECT_EQ(screen->imagePickerController()->mediaTypes(), *c.picker);
      EXPECT_TRUE(screen->imagePickerController()->allowsEditing());
      EXPECT_EQ(screen->imagePickerController()->sourceType(), ImagePickerController::SourceType::camera);
      EXPECT_EQ(screen->imagePickerController()->cameraOverlayView(), screen->overlayView());
      // Closed so that the next case starts with nothing presented, as the rows without a picker
      // check for exactly that.
      screen->imagePickerController()->dismiss(false);
    } else {
      EXPECT_EQ(presented(), nullptr);
    }
    EXPECT_EQ(screen->openCameraButton()->currentTitle().value_or(""), c.button);
  }
}

TEST_F(CameraScreenTest, FirstUseAsksForTheCameraThenTheMicrophoneAndShowsTheHintForTheAnswers) {
  // Each round calls open() again, which resets the access and installs a new screen, so the
  // second answer is not affected by the first.
  for (bool cameraGranted : {true, false}) {
    open(AuthorizationStatus::notDetermined, AuthorizationStatus::notDetermined);
    auto& access = CaptureAuthorization::shared();
    EXPECT_THAT(access.pendingPrompts(), ElementsAre(CaptureMediaType::video));
    ASSERT_TRUE(access.answer(CaptureMediaType::video, cameraGranted));
    settle();
    // The microphone is asked for after either answer, even when the camera was refused.
    EXPECT_THAT(access.pendingPrompts(), ElementsAre(CaptureMediaType::audio));
    ASSERT_TRUE(access.answer(CaptureMediaType::audio, true));
    settle();
    EXPECT_EQ(screen->hintLabel()->text(),
              cameraGranted ? "Brenvold Camera" : "Brenvold will use the camera to take pictures and record videos");
    EXPECT_EQ(screen->openCameraButton()->currentTitle(), cameraGranted ? "Open Camera" : "Request Permission");
    EXPECT_EQ(presented(), nullptr);  // loading only updates the hint
  }
}

TEST_F(CameraScreenTest, ACameraPromptWithdrawnAtTheUsersEndIsAnsweredAndTheScreenAsksNothingMore) {
  open(AuthorizationStatus::notDetermined, AuthorizationStatus::notDetermined);
  auto& access = CaptureAuthorization::shared();
  ASSERT_THAT(access.pendingPrompts(), ElementsAre(CaptureMediaType::video));
  const auto hint = screen->hintLabel()->text();
  std::vector<bool> answers;
  // A second request beside the screen's own, made only to observe how the withdrawal answers.
  access.requestAccess(CaptureMediaType::video, [&](bool granted) { answers.push_back(granted); });
  // The user leaves: the session's end withdraws the prompts on show.
  session->lifetime->end();
  // Withdrawn after the session has ended: the screen gets its answer when its user is already
  // gone, and that must keep it from going on to the microphone prompt.
  access.withdrawPrompts();
  settle();
  EXPECT_EQ(answers, std::vector<bool>{false}) << "a withdrawn prompt answers once, not granted";
  EXPECT_TRUE(access.pendingPrompts().empty());
  EXPECT_EQ(access.promptCount(CaptureMediaType::audio), 0) << "the screen of a user who left asks on";
  // The withdrawal answers false but stores no decision, so the camera can still be asked for
  // later.
  EXPECT_EQ(access.authorizationStatus(CaptureMediaType::video), AuthorizationStatus::notDetermined);
  EXPECT_EQ(screen->hintLabel()->text(), hint);
}

TEST_F(CameraScreenTest, SettingsOpensTheApplicationsSettingsPageAndAsksAgain) {
  // Opened as restricted, so loading raises neither a prompt nor an alert; the denied state set
  // next is first met by the tap.
  open(AuthorizationStatus::restricted, AuthorizationStatus::restricted);
  setAccess(AuthorizationStatus::denied, AuthorizationStatus::authorized);
  screen->openCameraButtonTapped();
  ASSERT_TRUE(alert());
  // The user turns access on in the settings.
  setAccess(AuthorizationStatus::authorized, AuthorizationStatus::authorized);
  // The access was changed while the alert was up, so the check that follows Settings finds it
  // authorized and opens the picker without another tap.
  EXPECT_TRUE(alert()->chooseAction("Settings"));
  settle();
  EXPECT_THAT(platform::ui::Application::shared().openedUrls(), ElementsAre("app-settings:"));
  EXPECT_TRUE(pickerShows());
}

// Follows one photo through all the preview's buttons except Menu. Each sheet has to be finished
// before the next button is tapped, because the preview's presentedViewController() is how the
// test gets hold of the following one.
TEST_F(CameraScreenTest, APhotoIsPreviewedSharedSavedAndDeletedForARetake) {
  open();
  screen->openCameraButtonTapped();
  settle();
  auto picker = screen->imagePickerController();
  ASSERT_TRUE(pickerShows());
  // Review hides the overlay; retake brings it back.
  picker->capture();
  EXPECT_TRUE(screen->overlayView()->isHidden());
  // Hidden and also detached from the picker, so retake has both to undo.
  EXPECT_EQ(picker->cameraOverlayView(), nullptr);
  picker->retake();
  EXPECT_FALSE(screen->overlayView()->isHidden());
  EXPECT_EQ(picker->cameraOverlayView(), screen->overlayView());

  takePhoto();
  auto photo = preview<ImagePreviewViewController>();
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->effectivePresentationStyle(), platform::ui::ModalPresentationStyle::fullScreen);
  EXPECT_EQ(photo->previousViewController(), screen);
  ASSERT_TRUE(photo->fileURL());
  const fs::path file = photo->fileURL()->path();
  // Made of the user's name, the kind of capture and its time. The exact match depends on the
  // fixture keeping the name and the time fixed.
  EXPECT_EQ(file.filename(), "Ann Lee Image 03-03-2024 14-05-09.png");
  EXPECT_TRUE(fs::exists(file));
  // Compares the pixels, as the preview need not hold the same image object.
  EXPECT_TRUE(std::ranges::equal(photo->imageView()->image()->pixels(), testPhoto()->pixels()));
  EXPECT_EQ(photo->navigationBar()->topItem()->title(), "Camera");
  EXPECT_EQ(photo->preferredStatusBarStyle(), platform::ui::StatusBarStyle::lightContent);

  photo->shareButtonTapped();
  auto sheet = std::dynamic_pointer_cast<platform::ui::ActivityViewController>(photo->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_THAT(sheet->activityItems(), ElementsAre(*photo->fileURL()));
  EXPECT_THAT(sheet->excludedActivityTypes(), ElementsAre(platform::ui::ActivityType::saveToCameraRoll));
  // Anchors the sheet to the share button; an arrow that points up puts the popover below the bar.
  EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), photo->shareBarButtonItem());
  EXPECT_EQ(sheet->popoverPresentationController()->permittedArrowDirections(),
            platform::ui::PopoverArrowDirection::up);
  EXPECT_EQ(sheet->overrideUserInterfaceStyle(), platform::ui::UserInterfaceStyle::dark);
  sheet->close();
  settle();

  photo->saveButtonTapped();
  auto exporter =
      std::dynamic_pointer_cast<platform::ui::DocumentPickerViewController>(photo->presentedViewController());
  ASSERT_TRUE(exporter);
  fs::create_directories(root / "chosen");
  EXPECT_TRUE(exporter->exportTo((root / "chosen").string()));
  settle();
  // The exported copy keeps the capture's file name.
  EXPECT_TRUE(fs::exists(root / "chosen" / file.filename()));

  // On a phone the sheet offers Cancel, then the delete.
  photo->deleteButtonTapped();
  auto confirm = std::dynamic_pointer_cast<platform::ui::AlertController>(photo->presentedViewController());
  ASSERT_TRUE(confirm);
  ASSERT_EQ(confirm->actions().size(), 2u);
  EXPECT_EQ(confirm->actions()[0]->title(), "Cancel");
  EXPECT_EQ(confirm->actions()[1]->title(), "Delete Photo");
  EXPECT_EQ(confirm->actions()[1]->style(), platform::ui::AlertAction::Style::destructive);
  EXPECT_TRUE(confirm->chooseAction("Delete Photo"));
  settle();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(pickerShows());  // straight back to the live camera
}

// Covers two ways to the side menu: the preview's menu button, which takes the saved photo with
// it, and Cancel in the picker, where there is no capture to remove.
TEST_F(CameraScreenTest, MenuAndCancelLeaveTheCameraForTheSideMenu) {
  open();
  screen->openCameraButtonTapped();
  settle();
  takePhoto();
  auto photo = preview<ImagePreviewViewController>();
  ASSERT_TRUE(photo);
  const fs::path file = photo->fileURL()->path();
  photo->menuButtonTapped();
  settle();
  EXPECT_EQ(presented(), nullptr);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(container->isMenuShowing());

  // Closing the menu over the camera opens the camera again; Cancel there shows the menu.
  container->resetTopView(false);
  settle();
  ASSERT_TRUE(pickerShows());
  screen->imagePickerController()->cancel();
  settle();
  EXPECT_EQ(presented(), nullptr);
  EXPECT_TRUE(container->isMenuShowing());
}

TEST_F(CameraScreenTest, ATrimmedVideoIsExportedAndPlayedToItsEndRewindsAndShowsThePlayButton) {
  const fs::path recording = root / "recording.mov";
  // A false result means that the recording was written.
  ASSERT_FALSE(platform::media::MovieFile::write(recording, {5000, 1000}));
  open();
  screen->openCameraButtonTapped();
  settle();
  // Trimmed from 1.0 to 4.0, the export lasts 3 seconds. The advances below fall on either side of
  // its end: at 2.5 the button is still hidden, at 2.5 + 1 = 3.5 the video has ended and the
  // button is back.
  screen->imagePickerController()->finishWithVideo(*platform::URL::fileURLWithPath(recording.string()), 1.0, 4.0);
  settle();
  auto video = preview<VideoPreviewViewController>();
  ASSERT_TRUE(video);
  const fs::path file = video->fileURL()->path();
  // The preview holds the exported file in the output folder, not the recording it was made from.
  EXPECT_EQ(file, root / "Documents" / "output" / "Ann Lee Video 03-03-2024 14-05-09.mp4");
  EXPECT_DOUBLE_EQ(platform::media::MovieFile::readDuration(file)->seconds(), 3);
  ASSERT_TRUE(video->player());
  EXPECT_FALSE(video->player()->preventsDisplaySleepDuringVideoPlayback());
  EXPECT_EQ(video->videoContainerView()->playerLayer()->videoGravity(),
            platform::media::VideoGravity::resizeAspectFill);

  video->playButtonTapped();
  EXPECT_TRUE(video->playButton()->isHidden());
  platform::RunLoop::main().advance(platform::Seconds(2.5));
  EXPECT_TRUE(video->playButton()->isHidden());
  platform::RunLoop::main().advance(platform::Seconds(1));
  EXPECT_FALSE(video->playButton()->isHidden());
  // The first event comes from the tap, the other two from the handler at the end of the video;
  // the seek is what brings the current time back to zero.
  EXPECT_THAT(video->player()->events(), ElementsAre("play", "seek 0.000", "pause"));
  EXPECT_EQ(video->player()->currentTime(), platform::media::MediaTime::zero());

  // Delete: the exported file goes, the camera is back.
  video->deleteButtonTapped();
  auto confirm = std::dynamic_pointer_cast<platform::ui::AlertController>(video->presentedViewController());
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->chooseAction("Delete Video"));
  settle();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(pickerShows());
}

TEST_F(CameraScreenTest, AFailedVideoExportShowsItsErrorOverTheRecordingItself) {
  const fs::path recording = root / "recording.mov";
  ASSERT_FALSE(platform::media::MovieFile::write(recording, {5000, 1000}));
  fs::create_directories(root / "Documents");
  // A plain file takes the place of the output folder, so the export has nowhere to write and
  // fails. The temporary stream is closed at the end of the statement, before the camera opens.
  std::ofstream(root / "Documents" / "output") << "a file where the folder should be";
  open();
  screen->openCameraButtonTapped();
  settle();
  screen->imagePickerController()->finishWithVideo(*platform::URL::fileURLWithPath(recording.string()));
  settle();
  auto video = preview<VideoPreviewViewController>();
  ASSERT_TRUE(video);
  // After the failure the preview falls back to the recording's own path.
  EXPECT_EQ(fs::path(video->fileURL()->path()), recording);
  // Presented by the preview, so the fixture's alert(), which looks at the camera screen, would
  // not find it.
  auto failure = std::dynamic_pointer_cast<platform::ui::AlertController>(video->presentedViewController());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->title(), "Video export failed");
  // find() gives npos when the text is absent, so the message has to mention the output path; no
  // message at all counts as empty and fails as well.
  EXPECT_NE(failure->message().value_or("").find("output"), std::string::npos);
}

TEST_F(CameraScreenTest, OnATabletTheDeleteSheetIsAPopoverFromTheDeleteButtonWithoutCancel) {
  // In place before the screens are made, and in any case before the delete sheet picks its form.
  platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
  open();
  screen->openCameraButtonTapped();
  settle();
  takePhoto();
  auto photo = preview<ImagePreviewViewController>();
  ASSERT_TRUE(photo);
  photo->deleteButtonTapped();
  auto confirm = std::dynamic_pointer_cast<platform::ui::AlertController>(photo->presentedViewController());
  ASSERT_TRUE(confirm);
  // A popover closes with a tap outside it, so the sheet has one action here against two on a
  // phone.
  ASSERT_EQ(confirm->actions().size(), 1u);
  EXPECT_EQ(confirm->actions()[0]->title(), "Delete Photo");
  // A popover needs an anchor; the sheet takes the button that was tapped.
  EXPECT_EQ(confirm->popoverPresentationController()->barButtonItem(), photo->deleteBarButtonItem());
  EXPECT_EQ(confirm->effectivePresentationStyle(), platform::ui::ModalPresentationStyle::popover);
}

}  // namespace
}  // namespace brenvold::testing
