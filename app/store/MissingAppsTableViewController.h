// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "app/store/MissingApp.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

/// A plain list of apps, icon and name, in the given order. The opener sets `missingApps` and the
/// title before the list shows; the list only displays them and selects nothing.
class MissingAppsTableViewController : public platform::ui::TableViewController {
 public:
  std::vector<std::shared_ptr<MissingApp>> missingApps;

  void loadView() override;
  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
};

}  // namespace brenvold
