// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

class CatalogSession;
struct ComplianceViolationsModel;

/// The device's compliance: a header telling whether the device is compliant and one row per
/// violated (or noticed, pending …) rule. Pull to refresh has the server evaluate the device again.
/// Rows of the app rule open its required and forbidden apps.
class ComplianceViewController : public platform::ui::TableViewController {
 public:
  static constexpr const char* kHeaderViewIdentifier = "ComplianceViewHeaderViewIdentifier";
  /// The scroll position that shows the refresh control.
  static constexpr double kRefreshOffset = -44;

  explicit ComplianceViewController(std::shared_ptr<CatalogSession> session);

  const std::shared_ptr<ComplianceViolationsModel>& complianceViolations() const { return complianceViolations_; }
  const std::shared_ptr<platform::ui::View>& sectionHeader() const { return sectionHeader_; }
  const std::shared_ptr<platform::ui::ImageView>& stateImageView() const { return stateImageView_; }
  const std::shared_ptr<platform::ui::Label>& stateLabel() const { return stateLabel_; }
  const std::shared_ptr<platform::ui::Label>& stateDescriptionLabel() const { return stateDescriptionLabel_; }
  const std::shared_ptr<platform::ui::Label>& guidelineLabel() const { return guidelineLabel_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void onMenu();
  void onComplianceViolationsChanged();
  void willRotateToInterfaceOrientation(bool landscape);
  /// Pull to refresh: empties the list, asks the server to evaluate the device, drops the cache.
  void beginRefreshing();
  /// Shows a loaded model, or the failure (none).
  /// Shows `model`; without one, the error line, which says why where `failure` tells it.
  void reloadContent(const std::shared_ptr<ComplianceViolationsModel>& model,
                     const platform::ErrorPtr& failure = nullptr);
  void onError(const platform::ErrorPtr& failure = nullptr);

  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<platform::ui::IndexPath> willSelectRowAt(platform::ui::TableView& tableView,
                                                         platform::ui::IndexPath indexPath) override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  /// Asks the session for the violations; a cached model is shown at once.
  std::shared_ptr<ComplianceViolationsModel> load();
  void setErrorLabelHidden(bool hidden, const platform::ErrorPtr& failure = nullptr);

  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<platform::ui::RefreshControl> refreshControl_;
  std::shared_ptr<ComplianceViolationsModel> complianceViolations_;
  std::shared_ptr<platform::ui::View> sectionHeader_;
  std::shared_ptr<platform::ui::Label> guidelineLabel_;
  std::shared_ptr<platform::ui::ImageView> stateImageView_;
  std::shared_ptr<platform::ui::Label> stateLabel_;
  std::shared_ptr<platform::ui::Label> stateDescriptionLabel_;
  platform::NotificationCenter::ObserverToken changeObserver_;
};

}  // namespace brenvold
