// SPDX-License-Identifier: Apache-2.0
#include "app/camera/PreviewBaseViewController.h"

#include "app/camera/CameraViewController.h"
#include "app/components/NavigationBarAppearances.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"

namespace brenvold {

using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::BarButtonItem;

// Gives photo and video previews their common bar and actions. loadView builds four buttons and
// lets the subclass add its content; the share, save and delete actions then work on the one file
// address set before the preview is presented. Both ways out delete that file: the menu button at
// once, the delete button after a confirmation. The camera screen is held weakly and, if it still
// exists, either reveals the menu or checks access again for a new shot.
std::shared_ptr<BarButtonItem> PreviewBaseViewController::makeButton(const char* title,
                                                                     void (PreviewBaseViewController::*action)()) {
  return std::make_shared<BarButtonItem>(localizedStringForKey(title), BarButtonItem::Style::plain,
                                         [this, action] { (this->*action)(); });
}

// The buttons are made first because the bar item takes them. addContent runs last, so a subclass
// adds its views after the bar is in place.
void PreviewBaseViewController::loadView() {
  ViewController::loadView();
  menuBarButtonItem_ = makeButton("Menu", &PreviewBaseViewController::menuButtonTapped);
  shareBarButtonItem_ = makeButton("Share", &PreviewBaseViewController::shareButtonTapped);
  saveBarButtonItem_ = makeButton("Save", &PreviewBaseViewController::saveButtonTapped);
  deleteBarButtonItem_ = makeButton("Delete", &PreviewBaseViewController::deleteButtonTapped);
  auto item = std::make_shared<platform::ui::NavigationItem>();
  item->setLeftBarButtonItem(menuBarButtonItem_);
  // The first right item is the rightmost.
  item->setRightBarButtonItems({deleteBarButtonItem_, saveBarButtonItem_, shareBarButtonItem_});
  navigationBar_->setItems({item});
  view()->addSubview(navigationBar_);
  addContent(*view());
}

void PreviewBaseViewController::viewDidLoad() {
  navigationBar_->topItem()->setTitle(localizedStringForKey("Camera"));
  applyOpaqueAppearance(*navigationBar_);
}

platform::ui::StatusBarStyle PreviewBaseViewController::preferredStatusBarStyle() const {
  return platform::ui::StatusBarStyle::lightContent;
}

// The strong capture keeps the preview alive until its dismissal has ended, since leaveToMenu
// still needs its file address and its link to the camera.
void PreviewBaseViewController::menuButtonTapped() {
  auto self = std::static_pointer_cast<PreviewBaseViewController>(shared_from_this());
  dismiss(false, [self] { self->leaveToMenu(); });
}

void PreviewBaseViewController::deleteButtonTapped() { confirmDelete(deleteBarButtonItem_, kind()); }

void PreviewBaseViewController::shareButtonTapped() { share(); }

void PreviewBaseViewController::saveButtonTapped() { save(); }

// The file goes even when the camera screen no longer exists; only the step to the menu is left
// out then.
void PreviewBaseViewController::leaveToMenu() {
  fileManager_->deleteFile(fileURL_);
  auto camera = previousViewController_.lock();
  if (!camera) return;
  // The picker may still be up beneath the preview, so it has to go before the menu can show.
  camera->imagePickerController()->dismiss(false, [camera] { camera->revealSideMenu(); });
}

void PreviewBaseViewController::confirmDelete(const std::shared_ptr<BarButtonItem>& button, const std::string& kind) {
  auto sheet = std::make_shared<AlertController>(std::nullopt, std::nullopt, AlertController::Style::actionSheet);
  sheet->setOverrideUserInterfaceStyle(platform::ui::UserInterfaceStyle::dark);
  // A compact width gets a Cancel button. In a wider layout the sheet can be a popover, which a
  // tap outside closes.
  if (traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::compact) {
    sheet->addAction(std::make_shared<AlertAction>(localizedStringForKey("Cancel"), AlertAction::Style::cancel));
  }
  auto weak =
      std::weak_ptr<PreviewBaseViewController>(std::static_pointer_cast<PreviewBaseViewController>(shared_from_this()));
  // `kind` completes the key, for example "Delete Photo". The weak capture means a sheet left open
  // does not keep the preview alive.
  sheet->addAction(std::make_shared<AlertAction>(localizedStringForKey("Delete " + kind),
                                                 AlertAction::Style::destructive, [weak](AlertAction&) {
                                                   if (auto self = weak.lock()) self->deleteAndRetake();
                                                 }));
  // A popover only where the width allows.
  if (auto popover = sheet->popoverPresentationController()) popover->setBarButtonItem(button);
  present(sheet, true);
}

void PreviewBaseViewController::deleteAndRetake() {
  platform::RunLoop::assertMainThread();
  fileManager_->deleteFile(fileURL_);
  // Turned into a strong reference before the dismissal, so the camera screen lasts until the
  // callback has used it.
  auto camera = previousViewController_.lock();
  // The preview makes way first, so that the camera can present its picker or an access alert.
  dismiss(false, [camera] {
    if (camera) camera->checkPermissions(CameraViewController::Then::openCamera);
  });
}

void PreviewBaseViewController::share() {
  platform::RunLoop::assertMainThread();
  // There is no file when the photo could not be written; the tap then does nothing.
  if (!fileURL_) return;
  auto sheet = std::make_shared<platform::ui::ActivityViewController>(std::vector<platform::URL>{*fileURL_});
  sheet->setExcludedActivityTypes({platform::ui::ActivityType::saveToCameraRoll});
  auto popover = sheet->popoverPresentationController();
  // Ties the popover to the share button, with its arrow pointing up at the bar.
  popover->setBarButtonItem(shareBarButtonItem_);
  popover->setSourceView(view());
  popover->setPermittedArrowDirections(platform::ui::PopoverArrowDirection::up);
  sheet->setOverrideUserInterfaceStyle(platform::ui::UserInterfaceStyle::dark);
  present(sheet, true);
}

void PreviewBaseViewController::save() {
  platform::RunLoop::assertMainThread();
  if (!fileURL_) return;
  auto picker = std::make_shared<platform::ui::DocumentPickerViewController>(std::vector<platform::URL>{*fileURL_});
  picker->setOverrideUserInterfaceStyle(platform::ui::UserInterfaceStyle::dark);
  present(picker, true);
}

// Expects the preview to be on screen already, as it presents the alert itself. Only the title is
// looked up for translation; `reason` is shown as it comes from the export.
void PreviewBaseViewController::showExportFailure(const std::string& reason) {
  auto alert = std::make_shared<AlertController>(localizedStringForKey("Video export failed"), reason,
                                                 AlertController::Style::alert);
  alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("OK"), AlertAction::Style::default_));
  present(alert, true);
}

}  // namespace brenvold
