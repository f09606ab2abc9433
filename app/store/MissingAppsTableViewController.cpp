// SPDX-License-Identifier: Apache-2.0
#include "app/store/MissingAppsTableViewController.h"

#include "app/store/MissingAppTableViewCell.h"

namespace brenvold {

// Shows `missingApps` as one section with a row per entry. The cell class is registered when the
// view loads, so that cellForRowAt() can dequeue it by the same identifier.
void MissingAppsTableViewController::loadView() {
  TableViewController::loadView();
  tableView()->registerCellClass<MissingAppTableViewCell>(MissingAppTableViewCell::kReuseIdentifier);
}

int MissingAppsTableViewController::numberOfSections(platform::ui::TableView&) { return 1; }

int MissingAppsTableViewController::numberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(missingApps.size());
}

std::shared_ptr<platform::ui::TableViewCell> MissingAppsTableViewController::cellForRowAt(
    platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MissingAppTableViewCell>(
      tableView.dequeueReusableCell(MissingAppTableViewCell::kReuseIdentifier, indexPath));
  if (!cell) cell = std::make_shared<MissingAppTableViewCell>();
  // A row outside the list gets the cell unfilled instead of an access past the vector's end.
  if (indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= missingApps.size()) return cell;
  const auto& app = missingApps[static_cast<std::size_t>(indexPath.item)];
  // Name and icon are both set each time, since a reused cell still carries its former app.
  cell->appNameLabel->setText(app->name);
  cell->appIconView->loadImage(app->iconUrl, "ic_list_noicon.png");
  return cell;
}

}  // namespace brenvold
