// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ComplianceScenes.h"

#include "app/catalog/ComplianceContainerViewController.h"
#include "app/catalog/ComplianceViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

void registerComplianceScenes() {
  using platform::ui::Storyboard;
  Storyboard::registerInitialScene("Compliance", [] {
    return std::make_shared<platform::ui::NavigationController>(std::make_shared<ComplianceContainerViewController>());
  });
  Storyboard::registerScene("Compliance", "ComplianceContainerViewController",
                            [] { return std::make_shared<ComplianceContainerViewController>(); });
  Storyboard::registerScene("Compliance", "ComplianceViewController",
                            [] { return std::make_shared<ComplianceViewController>(); });
}

}  // namespace brenvold
