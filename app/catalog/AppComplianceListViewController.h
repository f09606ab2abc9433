// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

class AppComplianceViolationModel;
class CatalogSession;

/// One tab of the app rule: the required apps (`toInstall`) or the forbidden ones, under a header
/// that explains the list or says it is empty.
class AppComplianceListViewController : public platform::ui::TableViewController {
 public:
  using Apps = std::vector<std::shared_ptr<AppComplianceViolationModel>>;

  AppComplianceListViewController(Apps appCompliants, bool toInstall, std::shared_ptr<CatalogSession> session);

  bool toInstall() const { return toInstall_; }
  const Apps& appCompliants() const { return appCompliants_; }
  const std::shared_ptr<platform::ui::View>& sectionHeader() const { return sectionHeader_; }
  const std::shared_ptr<platform::ui::Label>& headerLabel() const { return headerLabel_; }
  /// The table once the view is loaded, else none (asked by the paged container).
  std::shared_ptr<platform::ui::ScrollView> scrollView() const;

  void loadView() override;

  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<double> heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;

 private:
  Apps appCompliants_;
  bool toInstall_;
  std::shared_ptr<CatalogSession> session_;
  std::shared_ptr<platform::ui::View> sectionHeader_;
  std::shared_ptr<platform::ui::Label> headerLabel_;
};

}  // namespace brenvold
