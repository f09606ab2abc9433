// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

/// A screen that is a table: its view is the table, and it is the table's data source and delegate.
///
/// A static table (cells laid out in the interface file) sets its sections with `setStaticSections`;
/// the data-source answers below then come from them, so subclasses override them and call these
/// for the rows they keep. Appearing clears the selection unless `clearsSelectionOnViewWillAppear`
/// is off.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  struct StaticSection {
    std::optional<std::string> headerTitle;
    std::optional<std::string> footerTitle;
    std::vector<std::shared_ptr<TableViewCell>> cells;
  };

  explicit TableViewController(TableView::Style style = TableView::Style::plain) : style_(style) {}

  std::shared_ptr<TableView> tableView();
  const std::vector<StaticSection>& staticSections() const { return staticSections_; }
  void setStaticSections(std::vector<StaticSection> sections);
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }
  std::shared_ptr<RefreshControl> refreshControl() { return tableView()->refreshControl(); }
  void setRefreshControl(std::shared_ptr<RefreshControl> control) {
    tableView()->setRefreshControl(std::move(control));
  }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool editing, bool animated) override;

  int numberOfSections(TableView& tableView) override;
  int numberOfRowsInSection(TableView& tableView, int section) override;
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView, IndexPath indexPath) override;
  std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(TableView& tableView, int section) override;

 private:
  const StaticSection* staticSection(int section) const;

  TableView::Style style_;
  std::vector<StaticSection> staticSections_;
  bool clearsSelection_ = true;
};

}  // namespace platform::ui
