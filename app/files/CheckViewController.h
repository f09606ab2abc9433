// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "app/files/ShareManager.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

/// The "Shares" screen: the file shares of the share manager with the outcome of their last check,
/// a row to add a share (while there are fewer than five and the list is not managed), and a row
/// to the single-sign-on credential. Own shares can be deleted; a pull reloads the list. The side
/// menu opens it as the first screen of the storyboard "Brenvold Files". Main thread.
class CheckViewController : public platform::ui::TableViewController, public ShareRefreshListener {
 public:
  static constexpr const char* kStoryboard = "Brenvold Files";
  static constexpr const char* kServerDetailViewSegue = "serverDetailViewSegue";
  static constexpr const char* kAddNewShareSegue = "addNewShareSegue";
  /// From the single-sign-on row to the credential screen.
  static constexpr const char* kSingleSignOnSegue = "singleSignOnSegue";
  static constexpr const char* kAddShareCell = "addShareCell";
  static constexpr int kSharesSection = 0;
  static constexpr int kAddShareSection = 1;
  static constexpr int kSingleSignOnSection = 2;

  explicit CheckViewController(std::shared_ptr<ShareManager> shareManager);

  const std::shared_ptr<ShareManager>& shareManager() const { return shareManager_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  /// The refresh control's action: shows it refreshing and reloads the shares.
  void reloadShares();
  void sharesRefreshed() override;
  void menuButtonPressed();
  /// A non-empty single-sign-on credential is stored for the signed-in user.
  bool isSingleSignOnConfigured() const;

  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<platform::ui::IndexPath> willSelectRowAt(platform::ui::TableView& tableView,
                                                         platform::ui::IndexPath indexPath) override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  bool canEditRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  void commitEditingStyle(platform::ui::TableView& tableView, platform::ui::TableViewCell::EditingStyle style,
                          platform::ui::IndexPath indexPath) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

 private:
  bool isFull() const;
  bool canAddShare() const;

  std::shared_ptr<ShareManager> shareManager_;
};

}  // namespace brenvold
