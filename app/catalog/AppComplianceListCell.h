// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/catalog/SelectAppActionButton.h"
#include "app/support/LoadNotificationTarget.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

class AppComplianceViolationModel;
class AppVersionModel;
class CatalogSession;

/// A required or forbidden app in the compliance lists. A required app offers "Store" (its page
/// in the public store) or "Install" (the catalogue's native install); a forbidden app offers
/// nothing. Main thread only.
class AppComplianceListCell : public platform::ui::TableViewCell, public LoadNotificationTarget {
 public:
  /// The public store's web address of an app: "https://HOST/app/id<externalId>?mt=8".
  static constexpr const char* kPublicStoreHost = "store.example";
  static std::string publicStoreUrl(const std::string& externalId);

  explicit AppComplianceListCell(std::string reuseIdentifier = "Cell");

  /// Shows `app`; its store link opens through `session`.
  void setAppComplianceViolation(std::shared_ptr<AppComplianceViolationModel> app,
                                 std::shared_ptr<CatalogSession> session);
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;
  /// The catalogue version's actions changed: the button follows.
  void onNotifyTypeChanged();
  /// The button: open the store page, or install the catalogue version when it can be installed.
  void doApplicationAction();
  void layoutSubviews() override;
  void layoutComponents();

  const std::shared_ptr<platform::ui::Button>& iconButton() const { return iconButton_; }
  const std::shared_ptr<SelectAppActionButton>& actionButton() const { return actionButton_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
  const std::shared_ptr<AppComplianceViolationModel>& appComplianceViolation() const { return app_; }
  const std::shared_ptr<AppVersionModel>& application() const { return application_; }
  const std::optional<std::string>& iconUrl() const { return iconUrl_; }
  const std::optional<std::string>& installUrl() const { return installUrl_; }

 private:
  void setButtonTitle(const std::string& key);

  std::shared_ptr<platform::ui::Button> iconButton_;
  std::shared_ptr<SelectAppActionButton> actionButton_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<AppComplianceViolationModel> app_;
  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<AppVersionModel> application_;
  std::optional<std::string> iconUrl_;
  std::optional<std::string> installUrl_;
  platform::NotificationCenter::ObserverToken actionObserver_;
};

}  // namespace brenvold
