// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ComplianceScenes.h"

#include "app/catalog/ComplianceContainerViewController.h"
#include "app/catalog/ComplianceViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

// Takes the session source out of `ports` and registers three scene factories that each keep a
// copy of it. The source is called when a scene is made, not at registration, so every new screen
// works with the session the source answers at that moment, which may differ between screens.
void registerComplianceScenes(CatalogScenePorts ports) {
  const auto session = std::move(ports.session);
  using platform::ui::Storyboard;
  Storyboard::registerInitialScene("Compliance", [session] {
    return std::make_shared<platform::ui::NavigationController>(
        std::make_shared<ComplianceContainerViewController>(session()));
  });
  Storyboard::registerScene("Compliance", "ComplianceContainerViewController",
                            [session] { return std::make_shared<ComplianceContainerViewController>(session()); });
  Storyboard::registerScene("Compliance", "ComplianceViewController",
                            [session] { return std::make_shared<ComplianceViewController>(session()); });
}

}  // namespace brenvold
