// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ApplicationActionHandler.h"

#include "app/catalog/AppVersionModel.h"

namespace brenvold {

void ApplicationActionHandler::handleAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version,
                                            const std::shared_ptr<platform::ui::ViewController>& presenter,
                                            bool animated, std::function<void()> completion) {
  (void)code;
  (void)presenter;
  (void)animated;
  if (!version || version->blockAction()) return;
  if (completion) completion();
}

}  // namespace brenvold
