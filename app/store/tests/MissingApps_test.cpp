// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/store/MissingAppTableViewCell.h"
#include "app/store/MissingAppsTableViewController.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::ui::IndexPath;

// Checks the table of missing apps: its rows follow the order of missingApps, and an app without
// an icon shows the placeholder picture. The list is filled before show(), and row() then fetches
// the cells for inspection.
class MissingAppsTest : public platform::ui::testing::UiTest {
 protected:
  // The cast gives null for a cell of another class, so callers assert the result before using it.
  std::shared_ptr<MissingAppTableViewCell> row(int index) {
    return std::dynamic_pointer_cast<MissingAppTableViewCell>(list->tableView()->cellForRow(IndexPath(0, index)));
  }
  std::shared_ptr<MissingAppsTableViewController> list = std::make_shared<MissingAppsTableViewController>();
};

TEST_F(MissingAppsTest, ShowsEveryAppInTheGivenOrderWithThePlaceholderForAMissingIcon) {
  // Registered before the table is shown so that its cells can find it. The image's name() reads
  // back without the ".png".
  platform::ui::Image::registerNamed("ic_list_noicon.png", {40, 40});
  // Covers both forms of a missing icon, nullopt and an empty string. The repeated name checks
  // that equal entries keep a row each.
  list->missingApps = {std::make_shared<MissingApp>("Maths Trainer", std::nullopt),
                       std::make_shared<MissingApp>("Atlas", ""),
                       std::make_shared<MissingApp>("Maths Trainer", std::nullopt)};
  list->setTitle("Missing apps");
  show(list);

  ASSERT_EQ(list->tableView()->numberOfSections(), 1);
  ASSERT_EQ(list->tableView()->numberOfRows(0), 3);
  const char* names[] = {"Maths Trainer", "Atlas", "Maths Trainer"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(row(i));
    EXPECT_EQ(row(i)->appNameLabel->text(), names[i]);
    ASSERT_TRUE(row(i)->appIconView->image());
    EXPECT_EQ(row(i)->appIconView->image()->name(), "ic_list_noicon");
  }
}

TEST_F(MissingAppsTest, AnEmptyListHasNoRows) {
  show(list);
  EXPECT_EQ(list->tableView()->numberOfRows(0), 0);
  EXPECT_TRUE(list->tableView()->visibleCells().empty());
}

}  // namespace
}  // namespace brenvold
