// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/catalog/ApplicationActionType.h"

namespace platform::ui {
class ViewController;
}

namespace brenvold {

class AppVersionModel;

/// What an app tile needs of the list page that holds it: a screen to present its action sheet on,
/// and the runner of an action on a version.
class AppInventoryCollectionViewCellDelegate {
 public:
  virtual ~AppInventoryCollectionViewCellDelegate() = default;
  /// The screen on which the tile's action sheet is presented.
  virtual std::shared_ptr<platform::ui::ViewController> tilePresenter() = 0;
  virtual void performAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version) = 0;
};

}  // namespace brenvold
