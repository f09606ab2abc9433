// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class CatalogSession;
struct ComplianceViolationModel;

/// The app rule of one violation: the required and the forbidden apps as two paged tabs. Goes
/// back by itself when the session drops its compliance cache while it is shown.
class AppComplianceViewController : public platform::ui::ViewController,
                                    public platform::ui::PageViewControllerDataSource,
                                    public platform::ui::PageViewControllerDelegate {
 public:
  AppComplianceViewController(std::shared_ptr<ComplianceViolationModel> complianceViolation,
                              const std::shared_ptr<CatalogSession>& session);

  const std::shared_ptr<ComplianceViolationModel>& complianceViolation() const { return complianceViolation_; }
  const std::shared_ptr<platform::ui::PageViewController>& pageViewController() const { return pageViewController_; }
  /// The required apps' list, then the forbidden apps' list.
  const std::vector<std::shared_ptr<platform::ui::ViewController>>& viewControllers() const { return viewControllers_; }
  /// The tab strip, titled with the pages' titles.
  const std::shared_ptr<platform::ui::SegmentedControl>& tabStrip() const { return tabStrip_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void onComplianceViolationsChanged();
  void onBack();

  std::shared_ptr<platform::ui::ViewController> viewControllerBefore(platform::ui::PageViewController&,
                                                                     platform::ui::ViewController& page) override;
  std::shared_ptr<platform::ui::ViewController> viewControllerAfter(platform::ui::PageViewController&,
                                                                    platform::ui::ViewController& page) override;
  void didFinishAnimating(platform::ui::PageViewController&, bool finished,
                          const std::vector<std::shared_ptr<platform::ui::ViewController>>& previous,
                          bool completed) override;

 private:
  int indexOf(const platform::ui::ViewController& page) const;
  void showPage(int index);

  std::shared_ptr<platform::ui::PageViewController> pageViewController_;
  std::vector<std::shared_ptr<platform::ui::ViewController>> viewControllers_;
  std::shared_ptr<ComplianceViolationModel> complianceViolation_;
  std::shared_ptr<platform::ui::SegmentedControl> tabStrip_;
  platform::NotificationCenter::ObserverToken changeObserver_;
};

}  // namespace brenvold
