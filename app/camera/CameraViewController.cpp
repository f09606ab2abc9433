// SPDX-License-Identifier: Apache-2.0
#include "app/camera/CameraViewController.h"

#include "app/camera/ImagePreviewViewController.h"
#include "app/camera/VideoPreviewViewController.h"
#include "app/components/NavigationBarAppearances.h"
#include "app/components/SideMenuButton.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/CaptureAuthorization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {
namespace {

using platform::media::AuthorizationStatus;
using platform::media::CaptureAuthorization;
using platform::media::CaptureMediaType;
using platform::media::ImagePickerController;
namespace UniformType = platform::media::UniformType;

// Runs the camera screen from access check to preview. checkPermissions settles the camera,
// microphoneStep adds the microphone's answer, and end passes the resulting media types either to
// the hint or to the picker. One picker and one overlay are reused from shot to shot, and capture
// notifications take the overlay away and bring it back. A finished photo or recording is stored
// through the file manager, the picker is dismissed, and a preview is presented that refers back
// to this screen. Late access answers are checked against the user's token before they change
// anything.
const CameraViewController::MediaTypes kImageOnly{UniformType::image};
const CameraViewController::MediaTypes kImageAndMovie{UniformType::image, UniformType::movie};

}  // namespace

// The token is read through the member, because the parameter has been moved from by then;
// fileManager_ must therefore stay declared before user_. It is taken once, so the screen stays
// tied to the user it was made for. Without a manager or a session it is a default token.
CameraViewController::CameraViewController(std::shared_ptr<CameraFileManager> fileManager)
    : fileManager_(std::move(fileManager)),
      user_(fileManager_ && fileManager_->session() ? fileManager_->session()->sessionToken() : UserLifetime::Token()) {
}

// Needs an object already owned by a shared_ptr, so it cannot be called from the constructor.
std::weak_ptr<CameraViewController> CameraViewController::weakSelf() {
  return std::static_pointer_cast<CameraViewController>(shared_from_this());
}

void CameraViewController::loadView() {
  ViewController::loadView();
  // viewDidLoad sets the title on the bar's top item, so an item has to be there before it runs.
  navigationBar_->setItems({std::make_shared<platform::ui::NavigationItem>()});
  view()->addSubview(navigationBar_);
  hintLabel_->setAccessibilityIdentifier("hint");
  hintLabel_->setText(localizedStringForKey("Brenvold will use the camera to take pictures and record videos"));
  view()->addSubview(hintLabel_);
  // Its title says what a tap does once the access is answered: hidden until then.
  openCameraButton_->setAccessibilityIdentifier("openCamera");
  openCameraButton_->setHidden(true);
  // The button belongs to this object; a strong capture here would make a cycle that keeps the
  // screen alive.
  openCameraButton_->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { openCameraButtonTapped(); });
  view()->addSubview(openCameraButton_);
  // The overlay is laid over the camera's picture; it is not part of this screen's own view.
  overlayView_->setAccessibilityIdentifier("cameraOverlay");
  menuButton_->setTitle(localizedStringForKey("Menu"));
  menuButton_->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { menuButtonTapped(); });
  overlayView_->addSubview(menuButton_);
}

void CameraViewController::viewDidLoad() {
  auto& center = platform::NotificationCenter::defaultCenter();
  auto weak = weakSelf();
  // Wraps a member function as an observer. The weak capture keeps a registration from holding the
  // screen in memory, and a notification that comes after its end is ignored.
  auto on = [&center, weak](const char* name, void (CameraViewController::*handler)()) {
    return center.addObserver(name, nullptr, [weak, handler](const platform::Notification&) {
      if (auto self = weak.lock()) (self.get()->*handler)();
    });
  };
  observers_.push_back(
      on(ImagePickerController::userDidCaptureItemNotification, &CameraViewController::didCaptureItem));
  observers_.push_back(on(ImagePickerController::userDidRejectItemNotification, &CameraViewController::didRejectItem));
  observers_.push_back(on(platform::ui::SlidingViewController::underLeftWillDisappearNotification,
                          &CameraViewController::menuWillDisappear));
  // Fully transparent, so that the camera's picture shows through around the menu button.
  overlayView_->setBackgroundColor(platform::Color::whiteColor().withAlpha(0));
  navigationBar_->topItem()->setTitle(localizedStringForKey("Camera"));
  applyOpaqueAppearance(*navigationBar_);
  // The first check only fills in the hint and the button; it does not open the camera. It can
  // still bring up a system prompt or an access alert.
  checkPermissions(Then::updateHint);
}

// Opens the camera here only while the side menu is showing. Otherwise a return from a dismissed
// picker or preview would open it again at once.
void CameraViewController::viewDidAppear(bool) {
  auto sliding = slidingViewController(*this);
  if (sliding && sliding->isMenuShowing()) checkPermissions(Then::openCamera);
}

void CameraViewController::resetContentAnimated(bool) { checkPermissions(Then::openCamera); }

platform::ui::StatusBarStyle CameraViewController::preferredStatusBarStyle() const {
  return platform::ui::StatusBarStyle::lightContent;
}

// The notification tells that the menu closes, not which screen the user chose, so the camera
// opens only when the top screen is a camera screen.
void CameraViewController::menuWillDisappear() {
  auto sliding = slidingViewController(*this);
  if (sliding && std::dynamic_pointer_cast<CameraViewController>(sliding->topViewController())) {
    checkPermissions(Then::openCamera);
  }
}

void CameraViewController::openCameraButtonTapped() { checkPermissions(Then::openCamera); }

// May end at once or after up to two system prompts; `then` is carried through to the last step.
// With camera and microphone both authorized the types are image and movie; with the microphone
// restricted, image alone. A restricted camera ends the check without a change to the screen.
void CameraViewController::checkPermissions(Then then) {
  platform::RunLoop::assertMainThread();
  auto& access = CaptureAuthorization::shared();
  switch (access.authorizationStatus(CaptureMediaType::video)) {
    case AuthorizationStatus::notDetermined:
      // The microphone is asked once the camera's answer is in, so the answers are joined.
      // An answer for a user who left (a prompt withdrawn at the user's end) asks nothing more.
      access.requestAccess(CaptureMediaType::video, [weak = weakSelf(), then, user = user_](bool granted) {
        // The answer is moved to the main thread before the token is read, so a sign-out handled
        // in between still stops the check.
        postToMain(weak, [then, granted, user](CameraViewController& self) {
          if (user.current()) self.microphoneStep(granted, then);
        });
      });
      return;
    case AuthorizationStatus::denied:
      // The microphone step still runs with false. Unless the microphone is denied as well, an
      // updateHint check then ends with an empty list, which titles the button "Request
      // Permission".
      showAccessAlert(false);
      return microphoneStep(false, then);
    case AuthorizationStatus::authorized:
      return microphoneStep(true, then);
    case AuthorizationStatus::restricted:
      return;
  }
}

// Joins the camera's answer with the microphone's. Without the camera the list is empty whatever
// the microphone says, since sound alone is of no use here.
void CameraViewController::microphoneStep(bool videoGranted, Then then) {
  auto& access = CaptureAuthorization::shared();
  switch (access.authorizationStatus(CaptureMediaType::audio)) {
    case AuthorizationStatus::notDetermined:
      access.requestAccess(CaptureMediaType::audio,
                           [weak = weakSelf(), then, videoGranted, user = user_](bool granted) {
                             if (!user.current()) return;
                             if (auto self = weak.lock())
                               self->end(!videoGranted ? MediaTypes{} : granted ? kImageAndMovie : kImageOnly, then);
                           });
      return;
    case AuthorizationStatus::denied:
      // The check pauses here: the alert's own buttons carry on, with photos only or by way of the
      // settings. Without camera access no microphone alert is shown.
      if (videoGranted) showAccessAlert(true);
      return;
    case AuthorizationStatus::authorized:
      return end(videoGranted ? kImageAndMovie : MediaTypes{}, then);
    case AuthorizationStatus::restricted:
      return end(videoGranted ? kImageOnly : MediaTypes{}, then);
  }
}

void CameraViewController::end(const MediaTypes& mediaTypes, Then then) {
  // With nothing to capture the picker must not open; the hint and button stay as they were.
  if (then == Then::openCamera && mediaTypes.empty()) return;
  postToMain(weakSelf(), [mediaTypes, then, user = user_](CameraViewController& self) {
    // Tested again when the posted work runs, since the user may have left after it was posted.
    if (!user.current()) return;
    if (then == Then::updateHint) {
      self.updateHint(mediaTypes);
    } else {
      self.openCamera(mediaTypes);
    }
  });
}

// An empty list stands for no camera access. {image} gives "Brenvold Camera" with "Open Camera";
// {} gives the explanation with "Request Permission". This is also where the button, hidden since
// loadView, first appears.
void CameraViewController::updateHint(const MediaTypes& mediaTypes) {
  loadViewIfNeeded();
  const bool camera = std::find(mediaTypes.begin(), mediaTypes.end(), UniformType::image) != mediaTypes.end();
  hintLabel_->setText(localizedStringForKey(
      camera ? "Brenvold Camera" : "Brenvold will use the camera to take pictures and record videos"));
  openCameraButton_->setTitle(localizedStringForKey(camera ? "Open Camera" : "Request Permission"));
  openCameraButton_->setHidden(false);
}

void CameraViewController::openCamera(const MediaTypes& mediaTypes) {
  // On a device without a camera this ends quietly and leaves the screen as it is.
  if (!ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::camera)) return;
  loadViewIfNeeded();
  picker_->setSourceType(ImagePickerController::SourceType::camera);
  picker_->setMediaTypes(mediaTypes);
  picker_->setAllowsEditing(true);
  picker_->setDelegate(weakSelf());
  // didCaptureItem hid and detached the overlay after the last shot, so both are undone before the
  // picker is used again.
  overlayView_->setHidden(false);
  picker_->setCameraOverlayView(overlayView_);
  // The picker may still be up, for example after a trip to the settings. Its media types are then
  // refreshed in place, and presenting it a second time is avoided.
  if (!picker_->presentingViewController() && !picker_->isBeingPresented()) {
    picker_->setModalPresentationStyle(platform::ui::ModalPresentationStyle::fullScreen);
    present(picker_, false);
  }
}

void CameraViewController::showAccessAlert(bool forMicrophone) {
  const std::string thing = forMicrophone ? "microphone" : "camera";
  // The keys are put together at run time, as in "Unable to access the camera", so the string
  // table needs an entry for each of the two words.
  auto alert = std::make_shared<platform::ui::AlertController>(
      localizedStringForKey("Unable to access the " + thing),
      localizedStringForKey("Please turn on access for the " + thing + " in the settings"),
      platform::ui::AlertController::Style::alert);
  using platform::ui::AlertAction;
  auto weak = weakSelf();
  if (forMicrophone) {
    alert->addAction(
        std::make_shared<AlertAction>(localizedStringForKey("Skip"), AlertAction::Style::cancel, [weak](AlertAction&) {
          // Skip goes on without sound: the hint is brought up to date and the camera opens for
          // photos only.
          if (auto self = weak.lock()) {
            self->updateHint(kImageOnly);
            self->openCamera(kImageOnly);
          }
        }));
  } else {
    alert->addAction(std::make_shared<AlertAction>(
        localizedStringForKey("Ok"), AlertAction::Style::cancel,
        [weak](AlertAction&) { postToMain(weak, [](CameraViewController& self) { self.updateHint({}); }); }));
  }
  alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("Settings"), AlertAction::Style::default_,
                                                 [weak](AlertAction&) {
                                                   if (auto self = weak.lock()) self->openSettings();
                                                 }));
  present(alert, true);
}

void CameraViewController::openSettings() {
  auto& application = platform::ui::Application::shared();
  const std::string address = platform::ui::Application::openSettingsURLString;
  if (!application.canOpenURL(address)) return;
  // Runs the whole check again once the settings have been opened, whether or not that succeeded.
  application.open(address, {}, [weak = weakSelf()](bool) {
    if (auto self = weak.lock()) self->checkPermissions(Then::openCamera);
  });
}

// While the user looks at the captured item the overlay is taken off, so that the menu button does
// not lie over the picker's own controls. didRejectItem puts it back for the next shot.
void CameraViewController::didCaptureItem() {
  platform::RunLoop::assertMainThread();
  overlayView_->setHidden(true);
  picker_->setCameraOverlayView(nullptr);
}

void CameraViewController::didRejectItem() {
  platform::RunLoop::assertMainThread();
  overlayView_->setHidden(false);
  picker_->setCameraOverlayView(overlayView_);
}

void CameraViewController::menuButtonTapped() {
  // The picker covers the whole screen, so the menu is revealed only once it is gone.
  picker_->dismiss(false, [weak = weakSelf()] {
    if (auto self = weak.lock()) self->revealSideMenu();
  });
}

void CameraViewController::imagePickerControllerDidCancel(ImagePickerController&) { menuButtonTapped(); }

// The qualified name is needed: inside the class, plain revealSideMenu finds this member and hides
// the free function.
void CameraViewController::revealSideMenu() { ::brenvold::revealSideMenu(*this); }

void CameraViewController::didFinishPickingMediaWithInfo(ImagePickerController&,
                                                         const platform::media::ImagePickerInfo& info) {
  platform::RunLoop::assertMainThread();
  if (!info.mediaType) return;
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboard);
  if (*info.mediaType == UniformType::image) {
    auto photo = info.editedImage ? info.editedImage : info.originalImage;
    // Written before the picker is dismissed. If it fails, `file` is empty and the photo is still
    // previewed, but sharing and saving then do nothing.
    auto file = fileManager_->writeImageToTemporaryFile(photo);
    picker_->dismiss(false);
    auto preview = std::dynamic_pointer_cast<ImagePreviewViewController>(
        storyboard ? storyboard->instantiateViewController(ImagePreviewViewController::kSceneIdentifier) : nullptr);
    if (!preview) return;
    // The photo is handed over before the preview is presented, because the preview reads it in
    // viewDidLoad.
    preview->setImage(std::move(photo));
    preview->setFileURL(std::move(file));
    presentPreview(preview);
  } else if (*info.mediaType == UniformType::movie && info.mediaURL) {
    // The export ends on the background queue; the camera waits for it there, not on the main thread.
    const platform::URL recorded = *info.mediaURL;
    // The picker stays up during the export and is dismissed in the callback. The weak capture
    // lets the screen go away meanwhile; the result is then dropped.
    fileManager_->exportVideo(
        recorded, info.videoEditingStart, info.videoEditingEnd,
        [weak = weakSelf(), recorded](CameraFileManager::ExportResult result) {
          postToMain(weak, [recorded, result = std::move(result)](CameraViewController& self) {
            self.picker_->dismiss(false);
            auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboard);
            auto preview = std::dynamic_pointer_cast<VideoPreviewViewController>(
                storyboard ? storyboard->instantiateViewController(VideoPreviewViewController::kSceneIdentifier)
                           : nullptr);
            if (!preview) return;
            // After a failed export the preview works on the untrimmed recording, so sharing,
            // saving and deleting act on that file.
            preview->setFileURL(result.ok() ? result.value() : recorded);
            self.presentPreview(preview);
            // The alert is presented by the preview, so the preview has to be presented first.
            if (!result.ok()) preview->showExportFailure(result.error());
          });
        });
  }
}

void CameraViewController::presentPreview(const std::shared_ptr<PreviewBaseViewController>& preview) {
  // Gives the preview its way back: it uses this screen to retake a shot or to reveal the menu.
  preview->setPreviousViewController(std::static_pointer_cast<CameraViewController>(shared_from_this()));
  preview->setModalPresentationStyle(platform::ui::ModalPresentationStyle::fullScreen);
  present(preview, false);
}

}  // namespace brenvold
