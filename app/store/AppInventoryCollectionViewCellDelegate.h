// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/session/ApplicationActionType.h"
#include "app/store/AppInventoryAppActionSupport.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class AppVersionModel;

/// What a tile needs of the list page: a screen to present its action sheet on, and the runner
/// of an action code on a version (approve and reject through the page's own forms, the rest
/// through the ApplicationActionHandler).
class AppInventoryCollectionViewCellDelegate {
 public:
  virtual ~AppInventoryCollectionViewCellDelegate() = default;
  virtual std::shared_ptr<platform::ui::ViewController> sheetPresenter() = 0;
  virtual void performAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version) = 0;
};

/// The list page as the tiles and the category rows reach it (AppInventoryViewController): tile
/// delegate, action lookup (`showsAllActions()` false), and the screen that performs
/// "AppDetailViewSegue" when a tile of a category row is selected.
class AppInventoryListPage : public AppInventoryCollectionViewCellDelegate, public AppInventoryAppActionSupport {};

}  // namespace brenvold
