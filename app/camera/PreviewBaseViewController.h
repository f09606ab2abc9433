// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class CameraViewController;
class CameraFileManager;

/// What the photo and the video preview share: the capture's file, the camera screen that
/// presented it, and the bar with share, save, delete and menu. Sharing goes through the system's
/// share sheet, saving through the document picker in export mode; delete (after a confirmation)
/// goes back to the live camera, menu to the side menu, and both remove the capture. Main thread.
class PreviewBaseViewController : public platform::ui::ViewController {
 public:
  explicit PreviewBaseViewController(std::shared_ptr<CameraFileManager> fileManager)
      : fileManager_(std::move(fileManager)) {}

  const std::shared_ptr<platform::ui::BarButtonItem>& shareBarButtonItem() const { return shareBarButtonItem_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& menuBarButtonItem() const { return menuBarButtonItem_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& deleteBarButtonItem() const { return deleteBarButtonItem_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& saveBarButtonItem() const { return saveBarButtonItem_; }
  const std::shared_ptr<platform::ui::NavigationBar>& navigationBar() const { return navigationBar_; }

  const std::optional<platform::URL>& fileURL() const { return fileURL_; }
  void setFileURL(std::optional<platform::URL> url) { fileURL_ = std::move(url); }
  std::shared_ptr<CameraViewController> previousViewController() const { return previousViewController_.lock(); }
  void setPreviousViewController(const std::shared_ptr<CameraViewController>& camera) {
    previousViewController_ = camera;
  }

  void loadView() override;
  void viewDidLoad() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  void menuButtonTapped();
  void deleteButtonTapped();
  void shareButtonTapped();
  void saveButtonTapped();

  /// The preview dismisses itself, the capture goes, and the camera shows the side menu.
  void leaveToMenu();
  /// Asks, in an action sheet from `button`, whether to delete the capture ("Photo" or "Video").
  void confirmDelete(const std::shared_ptr<platform::ui::BarButtonItem>& button, const std::string& kind);
  /// The capture goes and the preview makes way for the live camera.
  void deleteAndRetake();
  void share();
  void save();
  /// Tells that the video could not be exported (the preview shows the recording as it is).
  void showExportFailure(const std::string& reason);

 protected:
  /// "Photo" or "Video", for the delete confirmation.
  virtual std::string kind() const = 0;
  /// The preview's content, placed below the bar.
  virtual void addContent(platform::ui::View& view) = 0;

 private:
  std::shared_ptr<platform::ui::BarButtonItem> makeButton(const char* title,
                                                          void (PreviewBaseViewController::*action)());

  std::shared_ptr<platform::ui::NavigationBar> navigationBar_ = std::make_shared<platform::ui::NavigationBar>();
  std::shared_ptr<platform::ui::BarButtonItem> shareBarButtonItem_;
  std::shared_ptr<platform::ui::BarButtonItem> menuBarButtonItem_;
  std::shared_ptr<platform::ui::BarButtonItem> deleteBarButtonItem_;
  std::shared_ptr<platform::ui::BarButtonItem> saveBarButtonItem_;
  std::shared_ptr<CameraFileManager> fileManager_;
  std::optional<platform::URL> fileURL_;
  // Weak: the camera presents the preview (and so owns it) for as long as it is shown.
  std::weak_ptr<CameraViewController> previousViewController_;
};

}  // namespace brenvold
