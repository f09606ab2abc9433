// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/foundation/Error.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class CatalogSession;
class ComplianceViewController;

/// The screen the side menu opens for "Compliance": the title, the menu button and the
/// connection-error label around the embedded status screen.
class ComplianceContainerViewController : public platform::ui::ViewController {
 public:
  explicit ComplianceContainerViewController(const std::shared_ptr<CatalogSession>& session);

  const std::shared_ptr<platform::ui::Label>& errorLabel() const { return errorLabel_; }
  const std::shared_ptr<ComplianceViewController>& statusScreen() const { return statusScreen_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  /// Opens the side menu.
  void menuButtonPressed();
  /// "Connection failed", or, for an answer refused for its size, what refused it.
  void showConnectionErrorLabel(const platform::ErrorPtr& failure = nullptr);
  void hideConnectionErrorLabel() { errorLabel_->setHidden(true); }

 private:
  std::shared_ptr<platform::ui::Label> errorLabel_;
  std::shared_ptr<ComplianceViewController> statusScreen_;
};

/// Opens the side menu of the sliding container around `screen`, if there is one.
void openSideMenu(platform::ui::ViewController& screen);

}  // namespace brenvold
