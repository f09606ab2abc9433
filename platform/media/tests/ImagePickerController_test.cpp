// SPDX-License-Identifier: Apache-2.0
#include "platform/media/ImagePickerController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Window.h"

namespace platform::media {
namespace {

/// Keeps what the picker reported and dismisses it, as the camera screen does.
class Recorder : public ImagePickerControllerDelegate {
 public:
  // Stores a copy of the info, so a test can read it after the picker has been dismissed.
  void didFinishPickingMediaWithInfo(ImagePickerController& picker, const ImagePickerInfo& info) override {
    finished.push_back(info);
    picker.dismiss(false);
  }
  void imagePickerControllerDidCancel(ImagePickerController& picker) override {
    ++cancelled;
    picker.dismiss(false);
  }
  std::vector<ImagePickerInfo> finished;
  int cancelled = 0;
};

// Puts a root controller in a visible window so that the picker has something to be presented
// from, with a recorder as its delegate. Each test gets new objects and a main run loop on a
// manual clock.
class ImagePickerTest : public ::testing::Test {
 protected:
  ImagePickerTest() {
    // The members are built before this body runs, so the window and the picker already exist at
    // these resets; showing the window comes after them.
    RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
    ui::Application::resetForTesting();
    ImagePickerController::resetForTesting();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    picker->setDelegate(recorder);
  }
  // Runs the work still queued on the main loop while the members are alive; they are destroyed
  // after this body.
  ~ImagePickerTest() override { RunLoop::main().runUntilIdle(); }

  // Runs the loop before checking, so that queued presentation work is done. A failed ASSERT here
  // leaves this helper but not the test that called it.
  void present() {
    root->present(picker, false);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(root->presentedViewController(), picker);
  }

  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<ImagePickerController> picker = std::make_shared<ImagePickerController>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ImagePickerTest, FinishHandsOverTheProvidedPhotoOrVideo) {
  auto photo = std::make_shared<ui::Image>("photo", ui::Size{4, 3});
  // Allowing editing makes the picker supply an edited image beside the original; otherwise
  // editedImage stays null.
  const std::pair<bool, bool> editing[] = {{false, false}, {true, true}};
  for (auto [allowsEditing, expectEdited] : editing) {
    picker->setAllowsEditing(allowsEditing);
    present();
    picker->finishWithImage(photo);
    // Lets the dismissal finish, because the next round presents the same picker again.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(recorder->finished.empty());
    const auto& info = recorder->finished.back();
    EXPECT_EQ(info.mediaType, UniformType::image);
    EXPECT_EQ(info.originalImage, photo);
    EXPECT_EQ(info.editedImage != nullptr, expectEdited);
  }

  present();
  auto video = *URL::fromString("file:///tmp/capture.mov");
  picker->finishWithVideo(video, 1.5, 4.25);
  // Read without running the loop first: the delegate is called inside finishWithVideo. Otherwise
  // back() would still be the photo of the last round.
  const auto& info = recorder->finished.back();
  EXPECT_EQ(info.mediaType, UniformType::movie);
  EXPECT_EQ(info.mediaURL, video);
  EXPECT_EQ(info.videoEditingStart, 1.5);
  EXPECT_EQ(info.videoEditingEnd, 4.25);
  EXPECT_EQ(info.originalImage, nullptr);
}

TEST_F(ImagePickerTest, CancelReachesTheDelegateAndCaptureAndRetakeArePosted) {
  std::vector<std::string> heard;
  auto& center = NotificationCenter::defaultCenter();
  // The sender is compared with the picker, so a notification posted for another object would show
  // up as "?".
  auto onCapture = center.addObserver(
      ImagePickerController::userDidCaptureItemNotification, nullptr,
      [&](const Notification& n) { heard.emplace_back(n.object == picker.get() ? "capture" : "?"); });
  auto onRetake =
      center.addObserver(ImagePickerController::userDidRejectItemNotification, nullptr,
                         [&](const Notification& n) { heard.emplace_back(n.object == picker.get() ? "retake" : "?"); });
  present();
  picker->capture();
  picker->retake();
  picker->cancel();
  RunLoop::main().runUntilIdle();
  // Cancelling posts neither notification, so the list ends with the retake; the cancellation
  // shows in the recorder instead.
  EXPECT_EQ(heard, (std::vector<std::string>{"capture", "retake"}));
  EXPECT_EQ(recorder->cancelled, 1);
  EXPECT_TRUE(recorder->finished.empty());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ImagePickerTest, TheOverlayShowsInThePickersViewUntilRemoved) {
  auto overlay = std::make_shared<ui::View>();
  // Set before the picker is presented, the overlay still has to end up in its view; further down
  // it is removed and set again while the picker is showing.
  picker->setCameraOverlayView(overlay);
  present();
  EXPECT_EQ(overlay->superview(), picker->view());
  picker->setCameraOverlayView(nullptr);
  EXPECT_EQ(overlay->superview(), nullptr);
  picker->setCameraOverlayView(overlay);
  EXPECT_EQ(overlay->superview(), picker->view());

  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::camera));
  // Availability is kept per source type on the class: turning the camera off leaves the photo
  // library on, and the reset at the end restores it for other tests.
  ImagePickerController::setSourceTypeAvailable(ImagePickerController::SourceType::camera, false);
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::camera));
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::photoLibrary));
  ImagePickerController::resetForTesting();
}

/// The button titled `title` that a finger could tap, if any.
std::shared_ptr<ui::View> tappable(const ui::View& root, const std::string& title) {
  // Looks at direct subviews only, so a button nested deeper is not found.
  for (const auto& view : root.subviews()) {
    if (view->isVisible() && view->matchesTitle(title)) return view;
  }
  return nullptr;
}

TEST_F(ImagePickerTest, ItsButtonsPlayTheUsersPartWithTheCameraCapture) {
  auto photo = std::make_shared<ui::Image>("photo", ui::Size{4, 3});
  ImagePickerInfo capture;
  capture.mediaType = UniformType::image;
  capture.originalImage = photo;
  // Held by the class rather than by this picker, so it is cleared again at the end of the test.
  // It is what the Capture button will deliver.
  ImagePickerController::setCameraCapture(capture);
  picker->setAllowsEditing(true);
  present();
  EXPECT_EQ(ui::ScreenText::render(*picker->view()), "Button \"Capture\"\nButton \"Cancel\"\n");

  ASSERT_TRUE(tappable(*picker->view(), "Capture"));
  EXPECT_FALSE(tappable(*picker->view(), "Use"));
  // Capture moves the picker to reviewing, where Retake and Use take the place of Capture and
  // Cancel.
  tappable(*picker->view(), "Capture")->tap();
  EXPECT_TRUE(picker->isReviewing());
  EXPECT_EQ(ui::ScreenText::render(*picker->view()), "Button \"Retake\"\nButton \"Use\"\n");
  tappable(*picker->view(), "Retake")->tap();
  // Finding this button again depends on Retake having left the review, as hidden buttons are
  // skipped.
  tappable(*picker->view(), "Capture")->tap();
  tappable(*picker->view(), "Use")->tap();
  RunLoop::main().runUntilIdle();

  // Two captures and one Use give a single result; the retaken one is never reported.
  ASSERT_EQ(recorder->finished.size(), 1u);
  EXPECT_EQ(recorder->finished[0].originalImage, photo);
  // Editing is allowed but nothing was changed, so the edited image is the same object as the
  // original.
  EXPECT_EQ(recorder->finished[0].editedImage, photo);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(picker->isReviewing());
  ImagePickerController::resetForTesting();
}

}  // namespace
}  // namespace platform::media
