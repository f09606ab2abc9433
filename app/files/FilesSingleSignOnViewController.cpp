// SPDX-License-Identifier: Apache-2.0
#include "app/files/FilesSingleSignOnViewController.h"

#include "app/support/StringHelpers.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace brenvold {

using platform::ui::TableViewCell;

// Shows a form of one section with two rows and hands the password typed there to the share
// manager. `loadView` builds the cells and the Save button, `viewDidLoad` sets the texts, and
// `viewWillAppear` fills both fields from the session and the stored credential. The share manager
// is the way to both: the controller keeps no copy of the name or the password outside the fields.
FilesSingleSignOnViewController::FilesSingleSignOnViewController(std::shared_ptr<ShareManager> shareManager)
    : TableViewController(platform::ui::TableView::Style::grouped), shareManager_(std::move(shareManager)) {}

void FilesSingleSignOnViewController::loadView() {
  TableViewController::loadView();
  // The cell receives copies of the shared pointers while the members keep theirs, so
  // `viewDidLoad` and `viewWillAppear` later change the same objects the cells show.
  auto cell = [](std::shared_ptr<platform::ui::Label> label, std::shared_ptr<platform::ui::TextField> field) {
    auto made = std::make_shared<TableViewCell>();
    made->contentView()->addSubview(std::move(label));
    made->contentView()->addSubview(std::move(field));
    return made;
  };
  // The user name is the signed-in user's; the field only shows it.
  usernameTextField_->setAccessibilityIdentifier("username");
  usernameTextField_->setEnabled(false);
  passwordTextField_->setAccessibilityIdentifier("password");
  passwordTextField_->setSecureTextEntry(true);
  setStaticSections({{std::nullopt,
                      std::nullopt,
                      {cell(usernameLabel_, usernameTextField_), cell(passwordLabel_, passwordTextField_)}}});
  // The button is reached from this controller's navigation item, so a strong capture in its
  // handler could keep the controller alive through itself. `shared_from_this` needs a
  // `shared_ptr` owner to exist already, so this cannot move to the constructor.
  std::weak_ptr<FilesSingleSignOnViewController> weak =
      std::static_pointer_cast<FilesSingleSignOnViewController>(shared_from_this());
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      localizedStringForKey("Save"), platform::ui::BarButtonItem::Style::done, [weak] {
        if (auto self = weak.lock()) self->saveButtonPressed();
      }));
}

void FilesSingleSignOnViewController::viewDidLoad() {
  setTitle(localizedStringForKey("Single Sign On"));
  usernameLabel_->setText(localizedStringForKey("Share Username"));
  passwordLabel_->setText(localizedStringForKey("Share Password"));
}

void FilesSingleSignOnViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  // Runs on each appearance, so text typed but not saved is replaced. With nobody signed in, the
  // field is emptied and the missing name is passed on as none, not as an empty string.
  const auto name = shareManager_->session().signedInUserName();
  usernameTextField_->setText(name.value_or(""));
  passwordTextField_->setText(shareManager_->singleSignOnCredential(name).value_or(""));
}

void FilesSingleSignOnViewController::saveButtonPressed() { saveCredentials(); }

void FilesSingleSignOnViewController::saveCredentials() {
  // Read again when saving, so the password goes to whoever is signed in now, even if the name
  // shown dates from an earlier appearance.
  const auto name = shareManager_->session().signedInUserName();
  if (shareManager_->saveSingleSignOnCredentials(name, passwordTextField_->text())) shareManager_->reloadShares();
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

void FilesSingleSignOnViewController::didSelectRowAt(platform::ui::TableView& tableView,
                                                     platform::ui::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
}

std::optional<std::string> FilesSingleSignOnViewController::titleForFooterInSection(platform::ui::TableView&,
                                                                                    int section) {
  if (section == 0) return localizedStringForKey("single_sign_on_enable_hint");
  return std::nullopt;
}

}  // namespace brenvold
