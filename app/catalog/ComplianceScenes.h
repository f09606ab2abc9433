// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/catalog/CatalogScenePorts.h"

namespace brenvold {

/// Registers the storyboard "Compliance": its initial scene is a navigation controller around a
/// `ComplianceContainerViewController` (the side menu's entry); the scenes
/// "ComplianceContainerViewController" and "ComplianceViewController" are the screens alone, each
/// acting through the session `ports` answer when it is made.
void registerComplianceScenes(CatalogScenePorts ports);

}  // namespace brenvold
