// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "app/education/StudentStatusColors.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

/// The status legend: what each colour of the students grid means, in an "Active" and an
/// "Inactive" section. Opened from the small legend beside the grid.
class StudentStatusLegendViewController : public platform::ui::TableViewController {
 public:
  /// Empty until the view has loaded.
  const std::vector<StudentStatusLegend::Section>& sections() const { return sections_; }

  void loadView() override;
  void viewDidLoad() override;
  void doneButtonPressed();

  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  /// Rows size themselves: the height of the row's content.
  std::optional<double> heightForRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

 private:
  std::vector<StudentStatusLegend::Section> sections_;
};

}  // namespace brenvold
