// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "app/catalog/ApplicationActionType.h"
#include "app/store/AddToHomeScreenDisplayer.h"
#include "app/store/ReadyToReleaseMessageDisplayer.h"

namespace brenvold {

class AppVersionModel;

/// A screen that runs app actions: the list page (tile actions only) and the detail screen (every
/// action of a version).
class AppInventoryAppActionSupport : public ReadyToReleaseMessageDisplayer, public AddToHomeScreenDisplayer {
 public:
  using Action = std::pair<ApplicationActionType, std::string>;

  virtual bool showsAllActions() const = 0;
  /// The action at `index`: of every action of the version when `showsAllActions()`, else of its
  /// tile actions.
  std::optional<Action> action(std::size_t index, const AppVersionModel& version) const;
};

}  // namespace brenvold
