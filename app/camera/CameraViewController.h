// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/camera/CameraFileManager.h"
#include "app/support/UserLifetime.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class PreviewBaseViewController;

/// The "Camera" screen behind the side menu's entry: asks for camera and microphone access, then
/// shows the system camera full screen with an overlay of its own, and hands a photo or video to
/// a preview once it is stored as a file. While access is missing it shows a hint and a button
/// that asks again. Main thread.
class CameraViewController : public platform::ui::ViewController,
                             public platform::media::ImagePickerControllerDelegate,
                             public ContentResetting {
 public:
  /// Uniform type identifiers of the media the camera may capture: none, image, or image and movie.
  using MediaTypes = std::vector<std::string>;
  /// How an access check ends.
  enum class Then { updateHint, openCamera };

  static constexpr const char* kStoryboard = "Camera";

  explicit CameraViewController(std::shared_ptr<CameraFileManager> fileManager);

  // Outlets
  const std::shared_ptr<platform::ui::Button>& menuButton() const { return menuButton_; }
  const std::shared_ptr<platform::ui::View>& overlayView() const { return overlayView_; }
  const std::shared_ptr<platform::ui::Label>& hintLabel() const { return hintLabel_; }
  const std::shared_ptr<platform::ui::Button>& openCameraButton() const { return openCameraButton_; }
  const std::shared_ptr<platform::ui::NavigationBar>& navigationBar() const { return navigationBar_; }
  const std::shared_ptr<platform::media::ImagePickerController>& imagePickerController() const { return picker_; }
  const std::shared_ptr<CameraFileManager>& fileManager() const { return fileManager_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void resetContentAnimated(bool animated) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  void didCaptureItem();
  void didRejectItem();
  void menuWillDisappear();
  void menuButtonTapped();
  void openCameraButtonTapped();

  void didFinishPickingMediaWithInfo(platform::media::ImagePickerController& picker,
                                     const platform::media::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(platform::media::ImagePickerController& picker) override;

  /// Camera access, then microphone access (asked once the camera's answer is in), decide the
  /// media types; the check ends in a hint update or in opening the camera for them.
  void checkPermissions(Then then);
  void updateHint(const MediaTypes& mediaTypes);
  void openCamera(const MediaTypes& mediaTypes);
  void showAccessAlert(bool forMicrophone);
  void openSettings();
  /// Slides the top screen aside so that the side menu shows.
  void revealSideMenu();

 private:
  void microphoneStep(bool videoGranted, Then then);
  void end(const MediaTypes& mediaTypes, Then then);
  void presentPreview(const std::shared_ptr<PreviewBaseViewController>& preview);
  std::weak_ptr<CameraViewController> weakSelf();

  std::shared_ptr<CameraFileManager> fileManager_;
  /// The user whose screen this is: an access answer that comes after the user left does nothing.
  UserLifetime::Token user_;
  std::shared_ptr<platform::ui::Button> menuButton_ =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::View> overlayView_ = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> hintLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> openCameraButton_ =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::NavigationBar> navigationBar_ = std::make_shared<platform::ui::NavigationBar>();
  std::shared_ptr<platform::media::ImagePickerController> picker_ =
      std::make_shared<platform::media::ImagePickerController>();
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace brenvold
