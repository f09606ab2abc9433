// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

class AppVersionModel;

/// Mixed into a view controller: opens the add-to-home-screen sheet of a web link.
class AddToHomeScreenDisplayer {
 public:
  virtual ~AddToHomeScreenDisplayer() = default;
  /// Presents the initial screen of "AddToHomeScreen" when it is a navigation controller around an
  /// `AppInventoryAddToHomescreenViewController`; otherwise nothing. Whether it was presented.
  bool showAddToHomeScreen(const std::shared_ptr<AppVersionModel>& version);
};

}  // namespace brenvold
