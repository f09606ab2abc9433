// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TableViewController.h"

#include "platform/ui/Device.h"

namespace platform::ui {

// Serves a table from a stored list of sections and ties the table to its controller. `loadView`
// creates the table, makes it the controller's view and registers the controller as data source
// and delegate; the count, cell and title answers then look up their section through one
// range-checked helper. The cast here is unchecked, so a subclass that replaces the view must
// still supply a `TableView`.
std::shared_ptr<TableView> TableViewController::tableView() { return std::static_pointer_cast<TableView>(view()); }

void TableViewController::loadView() {
  auto table = std::make_shared<TableView>(Screen::main().bounds, style_);
  setView(table);
  // `shared_from_this` requires the controller to be owned by a `shared_ptr` already, so the view
  // can't be loaded from a constructor.
  auto self = std::dynamic_pointer_cast<TableViewController>(shared_from_this());
  table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
}

void TableViewController::setStaticSections(std::vector<StaticSection> sections) {
  staticSections_ = std::move(sections);
  // Before the view is loaded there is nothing to refresh, and storing the sections is enough.
  if (isViewLoaded()) tableView()->reloadData();
}

void TableViewController::viewWillAppear(bool animated) {
  if (!clearsSelection_) return;
  auto table = tableView();
  for (IndexPath path : table->indexPathsForSelectedRows()) table->deselectRow(path, animated);
}

void TableViewController::setEditing(bool editing, bool animated) {
  ViewController::setEditing(editing, animated);
  tableView()->setEditing(editing, animated);
}

// Returns null for a section out of range: with two sections, 0 and 1 are found, -1 and 2 are not.
// The pointer goes into `staticSections_`, so it must not be kept across `setStaticSections`.
const TableViewController::StaticSection* TableViewController::staticSection(int section) const {
  if (section < 0 || section >= static_cast<int>(staticSections_.size())) return nullptr;
  return &staticSections_[static_cast<std::size_t>(section)];
}

int TableViewController::numberOfSections(TableView&) { return static_cast<int>(staticSections_.size()); }

int TableViewController::numberOfRowsInSection(TableView&, int section) {
  auto s = staticSection(section);
  return s ? static_cast<int>(s->cells.size()) : 0;
}

std::shared_ptr<TableViewCell> TableViewController::cellForRowAt(TableView&, IndexPath indexPath) {
  auto s = staticSection(indexPath.section);
  if (!s || indexPath.item < 0 || indexPath.item >= static_cast<int>(s->cells.size())) return nullptr;
  // Hands out the stored cell itself, so the same row gives the same object until the sections are
  // replaced.
  return s->cells[static_cast<std::size_t>(indexPath.item)];
}

std::optional<std::string> TableViewController::titleForHeaderInSection(TableView&, int section) {
  auto s = staticSection(section);
  return s ? s->headerTitle : std::nullopt;
}

std::optional<std::string> TableViewController::titleForFooterInSection(TableView&, int section) {
  auto s = staticSection(section);
  return s ? s->footerTitle : std::nullopt;
}

}  // namespace platform::ui
