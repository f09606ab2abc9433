// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/store/AppInventoryCollectionViewCellDelegate.h"
#include "platform/foundation/Color.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

class AppVersionModel;
class Configuration;

/// The tile of one app version in the store's grids and category rows: icon, name, version or
/// price line, main action button, "more" button, install spinner and incompatibility badge.
/// Configured by an AppInventoryViewControllerDataSource; reused for other versions.
class AppInventoryCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "AppInventoryCollectionViewCell";
  static constexpr const char* kNoIconImageName = "ic_list_noicon.png";

  /// A tile as its interface file builds it, `awakeFromNib` run.
  static std::shared_ptr<AppInventoryCollectionViewCell> fromNib();
  /// Registers the interface file "AppInventoryCollectionViewCell" (done by `fromNib` too).
  static void registerNib();

  AppInventoryCollectionViewCell();

  void awakeFromNib();
  /// The branding's tile style (angular: square corners) and secondary tint on the buttons; the
  /// rounded tile and the default tint without a branding.
  void applyBranding(const Configuration* branding);
  void actionButtonPressed();
  void moreButtonPressed();
  /// The tile's action sheet for its version, presented by the delegate.
  void presentMoreActions();

  /// The price for a priced public app, "Free" for a free one, else the version text.
  static std::string versionText(const AppVersionModel& version);
  /// Enables both buttons by the public app's request state; more button when it has 2+ actions.
  void updatePublicAppButtons(const AppVersionModel& version);
  /// Shows the badge and a disabled action button titled with the reason.
  void showIncompatibility(const AppVersionModel& version);

  const std::shared_ptr<AppVersionModel>& app() const { return app_; }
  void setApp(std::shared_ptr<AppVersionModel> app) { app_ = std::move(app); }
  std::shared_ptr<AppInventoryCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AppInventoryCollectionViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<std::string>& appIconIdentifier() const { return appIconIdentifier_; }
  void setAppIconIdentifier(std::optional<std::string> identifier) { appIconIdentifier_ = std::move(identifier); }
  const platform::ui::ImagePtr& appIcon() const { return appIcon_; }
  /// Shows the image; a present image stops the icon spinner.
  void setAppIcon(platform::ui::ImagePtr image);

  // Outlets (the interface file's views)
  std::shared_ptr<platform::ui::Label> incompatibilityLabel;
  std::shared_ptr<platform::ui::Label> appNameLabel;
  std::shared_ptr<platform::ui::Label> versionLabel;
  std::shared_ptr<platform::ui::ImageView> appIconView;
  std::shared_ptr<platform::ui::View> incompatibilityView;
  std::shared_ptr<platform::ui::Button> actionButton;
  std::shared_ptr<platform::ui::Button> moreButton;
  std::shared_ptr<platform::ui::ActivityIndicatorView> appIconRefresher;
  std::shared_ptr<platform::ui::ActivityIndicatorView> installActivityIndicator;

  platform::Color borderColor;
  platform::Color shadowColor;

 private:
  std::shared_ptr<AppVersionModel> app_;
  std::weak_ptr<AppInventoryCollectionViewCellDelegate> delegate_;
  std::optional<std::string> appIconIdentifier_;
  platform::ui::ImagePtr appIcon_;
};

/// The "more" action sheet of a version: titled with its name; every titled action except the
/// excluded codes, each running `choose` with its code; then "Cancel". On a tablet a popover
/// anchored on `anchor`.
std::shared_ptr<platform::ui::AlertController> moreActionsSheet(
    const AppVersionModel& version, const std::vector<ApplicationActionType>& excludedCodes,
    const std::shared_ptr<platform::ui::View>& anchor, const std::function<void(ApplicationActionType)>& choose);

/// The codes the detail screen's sheet leaves out: its main and secondary button's and, on a
/// regular/regular screen, its tertiary button's (entries 0, 1, 2 of the unfiltered list).
std::vector<ApplicationActionType> detailSheetExcludedCodes(const AppVersionModel& version, bool regularRegular);

}  // namespace brenvold
