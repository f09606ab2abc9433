// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationActionType.h"
#include "app/store/AddToHomeScreenDisplayer.h"
#include "app/store/ReadyToReleaseMessageDisplayer.h"

namespace brenvold {

/// The integer codes of the version's actions in offer order; none without an action table.
std::optional<std::vector<ApplicationActionType>> actionCodes(const AppVersionModel& version);

/// The tile's action list: only versions in release, review or development have one, and it keeps
/// the codes Store, Install, Open, Update, Request, Requested and AddHomeScreen in offer order.
/// Entry 0 is the version's main tile action. None past the end.
std::optional<ActionTypes::Entry> tileAction(const AppVersionModel& version, std::size_t index);

/// The action at `index` of the version's whole action table, unfiltered; none past the end.
std::optional<ActionTypes::Entry> unfilteredAction(const AppVersionModel& version, std::size_t index);

/// A screen that runs actions on app versions: the list page (tile actions only) and the detail
/// screen (all actions).
class AppInventoryAppActionSupport : public ReadyToReleaseMessageDisplayer, public AddToHomeScreenDisplayer {
 public:
  virtual bool showsAllActions() const = 0;

  /// The unfiltered action when `showsAllActions()`, else the tile action.
  std::optional<ActionTypes::Entry> action(std::size_t index, const AppVersionModel& version) const {
    return showsAllActions() ? unfilteredAction(version, index) : tileAction(version, index);
  }
};

}  // namespace brenvold
