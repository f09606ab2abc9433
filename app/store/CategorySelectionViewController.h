// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/store/CategorySelectionViewControllerDelegate.h"
#include "app/store/GroupAppsByCategoryCell.h"
#include "app/store/WithoutCategoryCell.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

/// The store's categories popover: a grouping switch, a switch for the apps without category and
/// one check-marked row per category. Keeps no selection of its own; reads and writes its
/// delegate's. Main thread only.
class CategorySelectionViewController : public platform::ui::TableViewController,
                                        public WithoutCategoryCellDelegate,
                                        public GroupAppsByCategoryCellDelegate {
 public:
  static constexpr double kMaximumWidth = 350;

  CategorySelectionViewController();

  /// Held strongly; set by the presenting container.
  std::shared_ptr<CategorySelectionViewControllerDelegate> categorySelectionDelegate;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  /// The inherited width, at most 350 points; the height of the three sections with their footers.
  platform::ui::Size preferredContentSize() const override;

  int numberOfSections(platform::ui::TableView& tableView) override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAt(platform::ui::TableView& tableView,
                                                            platform::ui::IndexPath indexPath) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView& tableView, int section) override;
  std::optional<platform::ui::IndexPath> willSelectRowAt(platform::ui::TableView& tableView,
                                                         platform::ui::IndexPath indexPath) override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

  void withoutCategorySwitched(bool isOn) override;
  void groupAppsByCategorySwitched(bool isOn) override;

 private:
  std::shared_ptr<CategoryModel> categoryAt(int row) const;
};

}  // namespace brenvold
