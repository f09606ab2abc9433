// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/catalog/AppIconView.h"
#include "app/session/LoadPermissionsHandler.h"
#include "app/session/PermissionModel.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class AppVersionModel;
class CatalogSession;

/// The form on which a reviewer approves or rejects one app version: where the version goes, a
/// comment, and on a second tab the user groups whose access changes. Its next-step and
/// permission loads are its own, so answers always belong to the version it shows. Main thread
/// only.
class ActionViewController : public platform::ui::ViewController,
                             public platform::ui::TextViewDelegate,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate,
                             public LoadReviewWorkflowStepDelegate,
                             public LoadPermissionsDelegate {
 public:
  /// The form for `application`; `session` answers whether a review workflow runs.
  static std::shared_ptr<ActionViewController> initWithApplication(const std::shared_ptr<AppVersionModel>& application,
                                                                   bool approve,
                                                                   std::shared_ptr<CatalogSession> session,
                                                                   bool isEmbedded = false);
  /// Cancels the form's loads (a running connection keeps its handler alive).
  ~ActionViewController() override;

  const std::shared_ptr<AppVersionModel>& application() const { return application_; }
  bool approve() const { return approve_; }
  bool isEmbeddedAsChildView() const { return isEmbedded_; }
  const std::optional<PermissionList>& permissions() const { return permissions_; }
  bool isCommentMandatory() const;
  /// The comment field's height for the current screen class.
  static double commentTextViewHeight();

  void onBack();
  void onCommit();
  /// Selects the information (left) or permissions (right) tab.
  void onSelect(const std::shared_ptr<platform::ui::Button>& tab);
  void swipeLeft() { onSelect(rightButton); }
  void swipeRight() { onSelect(leftButton); }

  void loadView() override;
  void viewWillLayoutSubviews() override;

  // TextViewDelegate
  void textViewDidChange(platform::ui::TextView& textView) override;
  bool textViewShouldChangeTextInRange(platform::ui::TextView& textView, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  // TableViewDataSource / TableViewDelegate
  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  std::optional<double> heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  // Loads
  void reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step, const std::string& appUuid,
                                const std::string& versionUuid) override;
  void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string& appUuid,
                         const std::string& versionUuid) override;

  std::shared_ptr<platform::ui::Button> leftButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::Button> rightButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::TextView> commentTextView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::TextView> noteTextView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::Label> commentPlaceholderLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::View> informationView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> contentView = std::make_shared<platform::ui::View>();
  /// Where the version comes from and goes: its icon or a state's picture, with a caption.
  std::shared_ptr<AppIconView> leftIconView = std::make_shared<AppIconView>();
  std::shared_ptr<AppIconView> rightIconView = std::make_shared<AppIconView>();
  std::shared_ptr<platform::ui::ImageView> arrowView = std::make_shared<platform::ui::ImageView>(nullptr);
  std::shared_ptr<platform::ui::Label> descLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> cancelButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::Button> commitButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::TableView> tableView = std::make_shared<platform::ui::TableView>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray);

 private:
  ActionViewController() = default;
  void setup();
  void setData();
  void validate();
  void addNoteFromTextView();
  /// `icon` shows the URL or resource picture (none: no picture) with the caption as it is.
  static void showIcon(AppIconView& icon, const std::optional<std::string>& urlOrName, const std::string& caption);
  void showMove(const std::string& sentence);
  void loadPermissionsFrom(const std::string& oldState, const std::string& newState);
  void onNotifyTypeChanged();
  bool showsAssigneeSection() const;
  bool workflowActive() const;
  void keyboardWillShow(const platform::Notification& notification);
  void keyboardWillHide();

  std::shared_ptr<AppVersionModel> application_;
  std::shared_ptr<CatalogSession> session_;
  bool approve_ = false;
  bool isEmbedded_ = false;
  std::optional<PermissionList> permissions_;
  std::shared_ptr<LoadReviewWorkflowNextStepHandler> nextStepLoader_;
  std::shared_ptr<LoadPermissionsHandler> permissionsLoader_;
  platform::NotificationCenter::ObserverToken typeChangedToken_, keyboardShowToken_, keyboardHideToken_;
};

}  // namespace brenvold
