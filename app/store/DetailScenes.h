// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/catalog/CatalogScenePorts.h"

namespace brenvold {

/// Registers in "AppInventory" the detail screen (scene "AppInventoryDetailViewController"), the
/// grid's "AppDetailViewSegue" to it, the detail screen's own segues, and the screenshot viewer,
/// pager and page. Called by registerStoreScenes(). The screens that the detail's other segues
/// open are scenes of "AppInventory" registered by their owner under their class names. A detail
/// screen made acts through the session `session` answers then.
void registerDetailScenes(const CatalogSessionSource& session);

}  // namespace brenvold
