// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/files/Share.h"
#include "app/files/ShareConnectionError.h"
#include "app/files/ShareManager.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

namespace brenvold {

// Keeps a working copy of one share's settings between the controls and the share manager. The
// caller sets the share and the parent list first; viewWillAppear then copies the share's values
// into the controls and the private members. Control events update those members and drop the
// check result, and saveShare gathers both into a new share or a set of edits. The share pointer
// decides between the two ways of working, and a failed result can be passed on to the details
// screen.
class CheckViewController;

/// The "Share" screen: one share's address, protocol, single sign-on, user name and password, and
/// the outcome of its last check. Without a share it makes a new one. Saving hands the values to
/// the share manager and closes the screen; the shares list shows the check once it answered. Any
/// edit clears the shown check result, so that it never belongs to other values than those on
/// screen. Passwords show masked. Main thread.
class DetailTableViewController : public platform::ui::TableViewController {
 public:
  // viewWillAppear chooses the mode from whether a share is set, and saveShare acts on it. The
  // underscore is needed because `new` is a keyword.
  enum class ShareDetailViewEditMode { new_, edit };

  // Section numbers of the static table, which must follow the order in which loadView lists the
  // sections.
  static constexpr int sharePathSection = 0;
  static constexpr int shareSigleSignOnSection = 1;
  static constexpr int shareCredentialsSection = 2;
  static constexpr int connectionCheckSection = 3;
  // Segment numbers, which must follow the order of the titles given to protocolSegmentedControl_:
  // "SMB", then "WebDAV".
  static constexpr int smbIndex = 0;
  static constexpr int webDAVIndex = 1;
  // registerFilesScenes registers the segue under this constant, and prepare recognises it by the
  // same one.
  static constexpr const char* kShowConnectionCheckResultDetails = "ShowConnectionCheckResultDetails";

  explicit DetailTableViewController(std::shared_ptr<ShareManager> shareManager);

  // Outlets
  const std::shared_ptr<platform::ui::TextField>& urlTextField() const { return urlTextField_; }
  const std::shared_ptr<platform::ui::Label>& protocolLabel() const { return protocolLabel_; }
  const std::shared_ptr<platform::ui::SegmentedControl>& protocolSegmentedControl() const {
    return protocolSegmentedControl_;
  }
  const std::shared_ptr<platform::ui::Switch>& singleSignOnSwitch() const { return singleSignOnSwitch_; }
  const std::shared_ptr<platform::ui::Label>& usernameLabel() const { return usernameLabel_; }
  const std::shared_ptr<platform::ui::TextField>& userNameTextField() const { return userNameTextField_; }
  const std::shared_ptr<platform::ui::Label>& passwordLabel() const { return passwordLabel_; }
  const std::shared_ptr<platform::ui::TextField>& passwordTextField() const { return passwordTextField_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& connectionCheckingIndicator() const {
    return connectionCheckingIndicator_;
  }
  const std::shared_ptr<platform::ui::Label>& connectionCheckLabel() const { return connectionCheckLabel_; }
  const std::shared_ptr<platform::ui::ImageView>& connectionCheckIcon() const { return connectionCheckIcon_; }
  const std::shared_ptr<platform::ui::TableViewCell>& connectionCheckCell() const { return connectionCheckCell_; }

  ShareDetailViewEditMode mode() const { return mode_; }
  const std::optional<ShareCheckResult>& connectionCheckResult() const { return connectionCheckResult_; }
  const std::shared_ptr<Share>& share() const { return share_; }
  // Only stores the pointer; the controls keep their old values until the next viewWillAppear.
  // Null prepares the screen for a new share.
  void setShare(std::shared_ptr<Share> share) { share_ = std::move(share); }
  const std::shared_ptr<CheckViewController>& parentCheckViewController() const { return parentCheckViewController_; }
  void setParentCheckViewController(std::shared_ptr<CheckViewController> parent) {
    parentCheckViewController_ = std::move(parent);
  }
  // The protocol chosen on screen, which can differ from the share's own until the edits are
  // saved.
  Share::ShareProtocol shareProtocol() const { return shareProtocol_; }
  bool singleSignOnSelected() const { return singleSignOnSelected_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  void saveButtonPressed();
  // The handlers take no value but read the control itself, so code that calls one directly has to
  // change the control first.
  void onUrlTextFieldEditingChanged();
  void onUsernameTextFieldEditingChanged();
  void onPasswordTextFiedEditingChanged();
  void singleSignOnSwitchValueChanged();
  void protocolChanged();

  /// Some text is in the address, user-name or password field.
  bool hasEnteredValues() const;
  // Saves without closing the screen; saveButtonPressed does both. A new share with all three text
  // fields empty is not saved.
  void saveShare();
  // Besides enabling or locking the fields, this overwrites both texts while single sign-on is
  // selected.
  void updateCredentialFields();
  void updateProtocolControl();
  void updateConnectionCheckRow();
  /// Reloads the shares list (on the main queue, later).
  void reloadParentList();

  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<platform::ui::IndexPath> willSelectRowAt(platform::ui::TableView& tableView,
                                                         platform::ui::IndexPath indexPath) override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

 private:
  /// Forgets the shown check result.
  void resetConnectionCheck();

  std::shared_ptr<ShareManager> shareManager_;
  // The controls are made with the object and not in loadView, so their getters return usable
  // controls even before the view is loaded.
  std::shared_ptr<platform::ui::TextField> urlTextField_ = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::Label> protocolLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::SegmentedControl> protocolSegmentedControl_ =
      std::make_shared<platform::ui::SegmentedControl>(std::vector<std::string>{"SMB", "WebDAV"});
  std::shared_ptr<platform::ui::Switch> singleSignOnSwitch_ = std::make_shared<platform::ui::Switch>();
  std::shared_ptr<platform::ui::Label> usernameLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::TextField> userNameTextField_ = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::Label> passwordLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::TextField> passwordTextField_ = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> connectionCheckingIndicator_ =
      std::make_shared<platform::ui::ActivityIndicatorView>();
  std::shared_ptr<platform::ui::Label> connectionCheckLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::ImageView> connectionCheckIcon_ = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::TableViewCell> connectionCheckCell_ = std::make_shared<platform::ui::TableViewCell>();

  ShareDetailViewEditMode mode_ = ShareDetailViewEditMode::edit;
  // The screen's own copy of the result. Empty means that no check outcome belongs to the values
  // on screen.
  std::optional<ShareCheckResult> connectionCheckResult_;
  // Null while a new share is being entered; saveShare sets it once that share has been made.
  std::shared_ptr<Share> share_;
  // A strong reference, handed on to the check completions so that the list can be reloaded after
  // this screen has closed. May be null, in which case no reload happens.
  std::shared_ptr<CheckViewController> parentCheckViewController_;
  // updateProtocolControl writes this value to the segmented control, and protocolChanged reads
  // the control back into it.
  Share::ShareProtocol shareProtocol_ = Share::ShareProtocol::smb;
  // Follows the switch. Saving and the locking of the credential fields use this member, so it
  // must be updated before either.
  bool singleSignOnSelected_ = false;
};

}  // namespace brenvold
