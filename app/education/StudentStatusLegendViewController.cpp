// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentStatusLegendViewController.h"

#include "app/education/EducationTheme.h"
#include "app/education/StudentStatusLegendTableViewCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

// Shows the status legend as a table fed from `StudentStatusLegend::sections()`. `loadView`
// registers the row class and adds the Done button; `viewDidLoad` then stores the sections and
// reloads the table. The callbacks for counts, titles and cells answer from that stored list and
// check their indexes against it, so a call before loading finds no sections.
void StudentStatusLegendViewController::loadView() {
  TableViewController::loadView();
  // `cellForRowAt` dequeues with this same identifier, so the two must stay equal.
  tableView()->registerCellClass<StudentStatusLegendTableViewCell>(StudentStatusLegendTableViewCell::kReuseIdentifier);
  // The action captures a plain `this`, which does not keep the controller alive, so it must not
  // run after the controller is gone.
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      "Done", platform::ui::BarButtonItem::Style::done, [this] { doneButtonPressed(); }));
}

void StudentStatusLegendViewController::viewDidLoad() {
  setTitle(platform::Bundle::main().localizedString("Status legend"));
  if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(educationThemeColor());
  tableView()->setRowHeight(platform::ui::TableView::automaticDimension);
  tableView()->setEstimatedRowHeight(600);
  // The list must be filled before the reload, because the table callbacks read their counts and
  // texts from it.
  sections_ = StudentStatusLegend::sections();
  tableView()->reloadData();
}

void StudentStatusLegendViewController::doneButtonPressed() { dismiss(true); }

int StudentStatusLegendViewController::numberOfSections(platform::ui::TableView&) {
  return static_cast<int>(sections_.size());
}

int StudentStatusLegendViewController::numberOfRowsInSection(platform::ui::TableView&, int section) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
  if (section < 0 || static_cast<std::size_t>(section) >= sections_.size()) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].cells.size());
}

std::optional<std::string> StudentStatusLegendViewController::titleForHeaderInSection(platform::ui::TableView&,
                                                                                      int section) {
  if (section < 0 || static_cast<std::size_t>(section) >= sections_.size()) return std::nullopt;
  return sections_[static_cast<std::size_t>(section)].title;
}

std::optional<std::string> StudentStatusLegendViewController::titleForFooterInSection(platform::ui::TableView&,
                                                                                      int section) {
  if (section < 0 || static_cast<std::size_t>(section) >= sections_.size()) return std::nullopt;
  // Also empty for a valid section that has no footer, as with "Inactive".
  return sections_[static_cast<std::size_t>(section)].footer;
}

std::optional<double> StudentStatusLegendViewController::heightForRowAt(platform::ui::TableView&,
                                                                        platform::ui::IndexPath) {
  // One constant for all rows: neither the index path nor the length of the text changes it.
  return StudentStatusLegendTableViewCell::kFittedHeight;
}

std::shared_ptr<platform::ui::TableViewCell> StudentStatusLegendViewController::cellForRowAt(
    platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<StudentStatusLegendTableViewCell>(
      tableView.dequeueReusableCell(StudentStatusLegendTableViewCell::kReuseIdentifier, indexPath));
  // Covers both a null result and a cell of another class, so the code below can use the legend
  // cell's views.
  if (!cell) cell = std::make_shared<StudentStatusLegendTableViewCell>();
  const auto section = static_cast<std::size_t>(indexPath.section);
  const auto row = static_cast<std::size_t>(indexPath.row());
  // A negative index becomes huge in the cast and fails here as well. The section is tested first
  // because the row test indexes with it.
  if (section >= sections_.size() || row >= sections_[section].cells.size()) return cell;
  const auto& element = sections_[section].cells[row];
  // Colour and text are both set each time, since a reused cell still carries those of its former
  // row.
  cell->statusCircleView->setBackgroundColor(element.color);
  cell->statusDescriptionLabelView->setText(element.description);
  return cell;
}

}  // namespace brenvold
