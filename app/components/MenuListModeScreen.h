// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Which count a menu row's badge shows, and the list mode handed to the app inventory screen.
using CountListType = int;
namespace CountListTypes {
inline constexpr CountListType none = 0, allApps = 2, updates = 5, review = 6, development = 7, publicAppRequests = 8;
}

/// A screen that lists apps in one of the menu's list modes (the app inventory).
class MenuListModeScreen {
 public:
  virtual ~MenuListModeScreen() = default;
  virtual void setCountListType(CountListType countListType) = 0;
};

}  // namespace brenvold
