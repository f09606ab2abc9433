// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalog/SelectAppActionButton.h"
#include "app/support/LoadNotificationTarget.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

class AppVersionModel;

/// One app version in a list row: icon, name, version (or price), category (or developer) and the
/// action button. Follows the version's action changes while it shows it. Main thread only.
class SelectAppTableCell : public platform::ui::TableViewCell, public LoadNotificationTarget {
 public:
  using Point = platform::ui::Point;
  /// What the action button does when the version offers actions (the list's operation).
  using SheetAction = std::function<void(SelectAppTableCell& cell)>;

  SelectAppTableCell(std::string identifier, bool showRatings, bool hideCategory);

  const std::shared_ptr<AppVersionModel>& application() const { return application_; }
  /// Shows `application`; its first category when the catalogue groups by categories, else its developer.
  void setApplication(std::shared_ptr<AppVersionModel> application, bool catalogueUsesCategories);
  bool hideCategory() const { return hideCategory_; }
  void setHideCategory(bool hide);
  bool openApplicationEnabled() const { return openApplicationEnabled_; }
  void setOpenApplicationEnabled(bool enabled);
  /// The operation the action button calls; none: the button does nothing for offered actions.
  void setTarget(SheetAction action) { sheetAction_ = std::move(action); }
  void deselectButton() { actionButton_->setSelected(false); }

  void layoutSubviews() override;
  void layoutComponents();
  /// The action button's tap: the list's operation when actions are offered, else open the version.
  void doApplicationAction();
  /// The icon's tap: open the version.
  void doApplicationOpen();
  /// On a tablet only the action button and the enabled icon take touches.
  bool pointInside(Point point) const override;
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;
  /// The version's actions changed: buttons, title and running state follow.
  void onNotifyTypeChanged();
  void applicationRatingsLoaded() { fillRatings(); }

  const std::shared_ptr<SelectAppActionButton>& actionButton() const { return actionButton_; }
  const std::shared_ptr<platform::ui::Button>& iconButton() const { return iconButton_; }
  const std::shared_ptr<platform::ui::Label>& appLabel() const { return appLabel_; }
  const std::shared_ptr<platform::ui::Label>& versionLabel() const { return versionLabel_; }
  /// None in the ratings variant.
  const std::shared_ptr<platform::ui::Label>& categoryLabel() const { return categoryLabel_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
  const std::optional<std::string>& iconUrl() const { return iconUrl_; }

 private:
  void fillCategory();
  void fillRatings();
  /// Title, look, enabled and visible state of the action button from the version's actions.
  void updateActionButton();
  /// The button's width with its title (plus 16), or 40 while an action runs; keeps its right edge.
  void resizeActionButton(bool running);

  bool showRatings_;
  bool hideCategory_;
  bool catalogueUsesCategories_ = false;
  bool openApplicationEnabled_ = false;
  std::optional<std::string> iconUrl_;
  std::shared_ptr<platform::ui::Button> iconButton_;
  std::shared_ptr<platform::ui::Label> appLabel_;
  std::shared_ptr<platform::ui::Label> versionLabel_;
  std::shared_ptr<platform::ui::Label> categoryLabel_;
  std::shared_ptr<platform::ui::ImageView> bgRatingView_;
  std::shared_ptr<platform::ui::ImageView> ratingView_;
  std::shared_ptr<platform::ui::View> maskRatingView_;
  std::shared_ptr<platform::ui::Label> ratingCountLabel_;
  std::shared_ptr<SelectAppActionButton> actionButton_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<platform::ui::View> iconContainer_;
  std::shared_ptr<AppVersionModel> application_;
  std::shared_ptr<platform::ui::View> bottomLine_;
  SheetAction sheetAction_;
  platform::NotificationCenter::ObserverToken actionObserver_;
};

}  // namespace brenvold
