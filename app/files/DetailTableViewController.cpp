// SPDX-License-Identifier: Apache-2.0
#include "app/files/DetailTableViewController.h"

#include "app/components/StatusBarStyle.h"
#include "app/files/CheckViewController.h"
#include "app/files/ConnectionCheckResultDetailController.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using ShareProtocol = Share::ShareProtocol;

namespace {

/// Reloads the shares list on the main queue, later; also when the detail screen has gone by then.
void reloadList(const std::shared_ptr<CheckViewController>& list) {
  // The block holds the list by shared pointer, so the list still exists when the block runs. A
  // null list, or one whose view is not loaded, is skipped.
  postToMain([list] {
    if (list && list->isViewLoaded()) list->tableView()->reloadData();
  });
}

/// A check that got no share was stopped by its user's end: the list of that user stays as it is.
ShareManager::CheckCompletion reloadListAfterCheck(std::shared_ptr<CheckViewController> list) {
  // Captures the list alone and not the detail screen, so a check that outlasts the screen does
  // not keep the screen alive.
  return [list = std::move(list)](const ShareManager::SharePtr& checked) {
    if (checked) reloadList(list);
  };
}

}  // namespace

DetailTableViewController::DetailTableViewController(std::shared_ptr<ShareManager> shareManager)
    : TableViewController(TableView::Style::grouped), shareManager_(std::move(shareManager)) {}

// Fills the controls that already exist as members into a fixed table and connects their events.
// Texts and enabled states come later, from viewDidLoad and viewWillAppear.
void DetailTableViewController::loadView() {
  TableViewController::loadView();
  // The static table of the storyboard.
  auto cell = [](const std::vector<std::shared_ptr<platform::ui::View>>& parts) {
    auto made = std::make_shared<TableViewCell>();
    made->setSelectionStyle(TableViewCell::SelectionStyle::none);
    for (const auto& part : parts) made->contentView()->addSubview(part);
    return made;
  };
  urlTextField_->setAccessibilityIdentifier("url");
  protocolSegmentedControl_->setAccessibilityIdentifier("protocol");
  singleSignOnSwitch_->setAccessibilityIdentifier("singleSignOn");
  userNameTextField_->setAccessibilityIdentifier("username");
  passwordTextField_->setAccessibilityIdentifier("password");
  passwordTextField_->setSecureTextEntry(true);
  connectionCheckIcon_->setAccessibilityIdentifier("connectionCheckIcon");
  // This cell is a member, unlike those made by the lambda, because updateConnectionCheckRow
  // changes its accessory later and didSelectRowAt passes it as the sender of the segue.
  connectionCheckCell_->setSelectionStyle(TableViewCell::SelectionStyle::none);
  connectionCheckCell_->contentView()->addSubview(connectionCheckingIndicator_);
  connectionCheckCell_->contentView()->addSubview(connectionCheckLabel_);
  connectionCheckCell_->contentView()->addSubview(connectionCheckIcon_);
  // The order here must match the section constants in the header: address and protocol are 0,
  // single sign-on 1, the account 2 and the check row 3. Moving an entry without its constant
  // would put headers, footers and the tap on the check row on the wrong section.
  setStaticSections({
      {std::nullopt, std::nullopt, {cell({urlTextField_}), cell({protocolLabel_, protocolSegmentedControl_})}},
      {std::nullopt, std::nullopt, {cell({singleSignOnSwitch_})}},
      {std::nullopt,
       std::nullopt,
       {cell({usernameLabel_, userNameTextField_}), cell({passwordLabel_, passwordTextField_})}},
      {std::nullopt, std::nullopt, {connectionCheckCell_}},
  });

  namespace ControlEvent = platform::ui::ControlEvent;
  // The handlers hold a plain `this`: the screen owns these controls, and a shared pointer in a
  // handler would close an ownership cycle that keeps the screen from ending.
  urlTextField_->addTarget(ControlEvent::editingChanged, [this] { onUrlTextFieldEditingChanged(); });
  userNameTextField_->addTarget(ControlEvent::editingChanged, [this] { onUsernameTextFieldEditingChanged(); });
  passwordTextField_->addTarget(ControlEvent::editingChanged, [this] { onPasswordTextFiedEditingChanged(); });
  singleSignOnSwitch_->addTarget(ControlEvent::valueChanged, [this] { singleSignOnSwitchValueChanged(); });
  protocolSegmentedControl_->addTarget(ControlEvent::valueChanged, [this] { protocolChanged(); });
  // shared_from_this needs a shared pointer that already owns the screen, so this cannot move into
  // the constructor. The button holds the screen weakly and does nothing once it has gone.
  std::weak_ptr<DetailTableViewController> weak =
      std::static_pointer_cast<DetailTableViewController>(shared_from_this());
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      localizedStringForKey("Save"), platform::ui::BarButtonItem::Style::done, [weak] {
        if (auto self = weak.lock()) self->saveButtonPressed();
      }));
}

void DetailTableViewController::viewDidLoad() {
  setTitle(localizedStringForKey("Share"));
  // Shown only until viewWillAppear calls updateProtocolControl, which puts an example address for
  // the protocol in its place.
  urlTextField_->setPlaceholder(localizedStringForKey("Share URL"));
  protocolLabel_->setText(localizedStringForKey("Share Protocol"));
  usernameLabel_->setText(localizedStringForKey("Share Username"));
  passwordLabel_->setText(localizedStringForKey("Share Password"));
}

// Loads the screen's state from the share at each appearance, so setShare must come before it.
// With a share the controls take its values and its management limits; without one the protocol,
// switch and check result return to their defaults, while the text fields keep their text.
void DetailTableViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  connectionCheckingIndicator_->stopAnimating();
  if (share_) {
    mode_ = ShareDetailViewEditMode::edit;
    protocolSegmentedControl_->setEnabled(!share_->shareManaged());
    shareProtocol_ = share_->shareProtocol();
    updateProtocolControl();
    urlTextField_->setEnabled(!share_->shareManaged());
    // A managed share's address is never shown.
    urlTextField_->setText(share_->shareManaged()
                               ? (share_->useSingleSignOn() ? "Single Sign On Share" : "Managed Share")
                               : share_->path());
    singleSignOnSwitch_->setEnabled(share_->isUserShare());
    singleSignOnSelected_ = share_->useSingleSignOn();
    singleSignOnSwitch_->setOn(singleSignOnSelected_);
    // Has to run before the two texts are set: with single sign-on selected it writes the
    // signed-in user's name and password, which the share's own values then replace. Its lasting
    // effect here is which fields are enabled.
    updateCredentialFields();
    userNameTextField_->setText(share_->username().value_or(""));
    passwordTextField_->setText(share_->currentPassword(shareManager_->credentials()).value_or(""));
    const auto& checked = share_->connectionCheckResult();
    // Copies the result, so clearing it after an edit leaves the one stored in the share
    // untouched.
    connectionCheckResult_ = checked ? std::optional<ShareCheckResult>(*checked) : std::nullopt;
    updateConnectionCheckRow();
  } else {
    mode_ = ShareDetailViewEditMode::new_;
    shareProtocol_ = ShareProtocol::smb;
    updateProtocolControl();
    singleSignOnSelected_ = false;
    singleSignOnSwitch_->setOn(false);
    // Without a share nothing can be managed, so every input is enabled, including those an
    // earlier appearance may have disabled.
    for (platform::ui::Control* control : std::initializer_list<platform::ui::Control*>{
             protocolSegmentedControl_.get(), urlTextField_.get(), singleSignOnSwitch_.get(), userNameTextField_.get(),
             passwordTextField_.get()}) {
      control->setEnabled(true);
    }
    connectionCheckResult_.reset();
    updateConnectionCheckRow();
  }
}

platform::ui::StatusBarStyle DetailTableViewController::preferredStatusBarStyle() const {
  return statusBarStyleForTheme();
}

// Closes the screen even when saveShare had nothing to save. The check's answer is not awaited; it
// reaches the list through the completion given to the share manager.
void DetailTableViewController::saveButtonPressed() {
  saveShare();
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

bool DetailTableViewController::hasEnteredValues() const {
  return !urlTextField_->text().empty() || !passwordTextField_->text().empty() || !userNameTextField_->text().empty();
}

void DetailTableViewController::saveShare() {
  if (mode_ == ShareDetailViewEditMode::new_) {
    // The protocol alone does not count: choosing WebDAV and typing nothing saves no share.
    // Turning single sign-on on can count, because updateCredentialFields then writes a user name
    // and password into the fields.
    if (!hasEnteredValues()) return;
    auto made = std::make_shared<Share>(shareProtocol_, urlTextField_->text(), userNameTextField_->text());
    made->setNewPassword(passwordTextField_->text());
    made->setUseSingleSignOn(singleSignOnSelected_);
    // From here the screen refers to the new share, though mode_ stays new_ until the next
    // viewWillAppear.
    share_ = made;
    shareManager_->addOrUpdate(made, reloadListAfterCheck(parentCheckViewController_));
  } else if (share_) {
    // The values are matched by position. User name and password are both strings, so swapping
    // them would still compile. The share itself is not changed here; the manager receives the
    // edits as one group.
    ShareManager::ShareEdits edits{urlTextField_->text(), shareProtocol_, userNameTextField_->text(),
                                   passwordTextField_->text(), singleSignOnSelected_};
    shareManager_->applyEdits(share_, edits, reloadListAfterCheck(parentCheckViewController_));
  }
}

void DetailTableViewController::reloadParentList() { reloadList(parentCheckViewController_); }

void DetailTableViewController::updateProtocolControl() {
  const int segment = shareProtocol_ == ShareProtocol::webDAV ? webDAVIndex : smbIndex;
  if (protocolSegmentedControl_->selectedSegmentIndex() != segment) {
    protocolSegmentedControl_->setSelectedSegmentIndex(segment);
  }
  urlTextField_->setPlaceholder(shareProtocol_ == ShareProtocol::smb ? "smb://<host>/<share>" : "https://<host>");
}

void DetailTableViewController::updateCredentialFields() {
  // User name and password can be managed separately, so one field may be locked while the other
  // stays editable. Single sign-on locks both.
  if (share_) {
    userNameTextField_->setEnabled(!singleSignOnSelected_ && !share_->userManaged());
    passwordTextField_->setEnabled(!singleSignOnSelected_ && !share_->passwordManaged());
  } else {
    userNameTextField_->setEnabled(!singleSignOnSelected_);
    passwordTextField_->setEnabled(!singleSignOnSelected_);
  }
  // Only the selected case writes texts. When single sign-on is off the caller decides what the
  // fields show: the switch handler empties them, viewWillAppear fills in the share's values.
  if (singleSignOnSelected_) {
    const auto name = shareManager_->session().signedInUserName();
    userNameTextField_->setText(name.value_or(""));
    passwordTextField_->setText(shareManager_->singleSignOnCredential(name).value_or(""));
  }
}

void DetailTableViewController::updateConnectionCheckRow() {
  // A present result ends the spinner; an absent one leaves it as it is.
  if (connectionCheckResult_) connectionCheckingIndicator_->stopAnimating();
  const auto shown = connectionCheckPresentation(connectionCheckResult_);
  connectionCheckLabel_->setText(shown.text);
  connectionCheckIcon_->setImage(platform::ui::Image::named(shown.iconName));
  // The arrow appears under the same condition that willSelectRowAt uses to allow the tap. Change
  // both together, or the row will offer details it does not open.
  const bool failed = connectionCheckResult_ && !connectionCheckResult_->ok();
  connectionCheckCell_->setAccessoryType(failed ? TableViewCell::AccessoryType::disclosureIndicator
                                                : TableViewCell::AccessoryType::none);
}

void DetailTableViewController::resetConnectionCheck() {
  connectionCheckResult_.reset();
  updateConnectionCheckRow();
}

void DetailTableViewController::onUrlTextFieldEditingChanged() {
  const auto& text = urlTextField_->text();
  if (share_ ? text != share_->path() : !text.empty()) resetConnectionCheck();
}

void DetailTableViewController::onUsernameTextFieldEditingChanged() {
  const auto& text = userNameTextField_->text();
  if (share_ ? text != share_->username().value_or("") : !text.empty()) resetConnectionCheck();
}

// Does not compare with the stored password, so even retyping the same one clears the result.
void DetailTableViewController::onPasswordTextFiedEditingChanged() { resetConnectionCheck(); }

void DetailTableViewController::singleSignOnSwitchValueChanged() {
  // Must be read first, since updateCredentialFields works from this member and not from the
  // switch.
  singleSignOnSelected_ = singleSignOnSwitch_->isOn();
  updateCredentialFields();
  // Removes the signed-in user's name and password, which would otherwise stay in the now editable
  // fields and be saved as the share's own. A user name the share had before is not put back.
  if (!singleSignOnSelected_) {
    userNameTextField_->setText("");
    passwordTextField_->setText("");
  }
  resetConnectionCheck();
}

void DetailTableViewController::protocolChanged() {
  // Any index other than 0 counts as WebDAV.
  shareProtocol_ =
      protocolSegmentedControl_->selectedSegmentIndex() != smbIndex ? ShareProtocol::webDAV : ShareProtocol::smb;
  updateProtocolControl();
  resetConnectionCheck();
}

std::optional<std::string> DetailTableViewController::titleForHeaderInSection(TableView&, int section) {
  switch (section) {
    case sharePathSection:
      return localizedStringForKey("Share");
    case shareSigleSignOnSection:
      return localizedStringForKey("Single Sign On");
    case shareCredentialsSection:
      return localizedStringForKey("Account");
    case connectionCheckSection:
      return localizedStringForKey("Connection Check");
    default:
      return std::nullopt;
  }
}

std::optional<std::string> DetailTableViewController::titleForFooterInSection(TableView&, int section) {
  if (section == shareSigleSignOnSection) return localizedStringForKey("Use Single Sign On with the Brenvold user");
  if (section == shareCredentialsSection) return localizedStringForKey("Account to be used to connect to the share");
  return std::nullopt;
}

// Returning nothing refuses the selection, so only the check row can be chosen, and only while it
// shows a failure. didSelectRowAt relies on this and does not test the result again.
std::optional<IndexPath> DetailTableViewController::willSelectRowAt(TableView&, IndexPath indexPath) {
  const bool failed = connectionCheckResult_ && !connectionCheckResult_->ok();
  if (indexPath.section == connectionCheckSection && failed) return indexPath;
  return std::nullopt;
}

void DetailTableViewController::didSelectRowAt(TableView& table, IndexPath indexPath) {
  table.deselectRow(indexPath, true);
  if (indexPath.section == connectionCheckSection)
    performSegue(kShowConnectionCheckResultDetails, connectionCheckCell_);
}

// Runs for the segue started in didSelectRowAt and gives the next screen the result shown here,
// not the one stored in the share. Other segues, or a destination of another type, receive
// nothing.
void DetailTableViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any&) {
  if (segue.identifier() != kShowConnectionCheckResultDetails) return;
  if (auto destination = std::dynamic_pointer_cast<ConnectionCheckResultDetailController>(segue.destination())) {
    destination->setConnectionCheckResult(connectionCheckResult_);
  }
}

}  // namespace brenvold
