// SPDX-License-Identifier: Apache-2.0
// The store's categories popover against a recording container.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/session/AppSettings.h"
#include "app/session/CategoryModel.h"
#include "app/store/CategorySelectionViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::ui::IndexPath;
using platform::ui::TableViewCell;
using ::testing::HasSubstr;

/// The container's side: categories, selection and grouping flag, with every write kept.
struct RecordingContainer : CategorySelectionViewControllerDelegate {
  // The order here is the order of the rows in section 2.
  std::vector<std::shared_ptr<CategoryModel>> offered;
  // Null by default, which stands for a container that has no such entry. The popover still shows
  // the row, with its switch off.
  std::shared_ptr<CategoryModel> without;
  CategorySelection selection;
  bool grouped = false;
  // Counts calls, not changes, so a test can also show that a tap wrote nothing.
  int selectionWrites = 0;
  // Keeps the values in the order they came, where the grouped flag would show only the last one.
  std::vector<bool> groupingWrites;

  // Hands out a reference to the member, so a list filled before the popover opens is what the
  // popover reads.
  const std::vector<std::shared_ptr<CategoryModel>>& categories() const override { return offered; }
  std::shared_ptr<CategoryModel> withoutCategory() const override { return without; }
  const CategorySelection& categorySelection() const override { return selection; }
  // The popover writes back a whole selection and not a single category, so the stored one is
  // replaced.
  void setCategorySelection(CategorySelection s) override {
    selection = std::move(s);
    ++selectionWrites;
  }
  bool groupAppsByCategory() const override { return grouped; }
  void setGroupAppsByCategory(bool group) override {
    grouped = group;
    groupingWrites.push_back(group);
  }
};

/// The user-visible text of a key.
std::string text(const char* key) { return platform::Bundle::main().localizedString(key); }

// Makes a category without any versions. The tests keep the returned pointer, because the
// selection is looked up by it and not by the name.
std::shared_ptr<CategoryModel> category(const char* name) {
  return std::make_shared<CategoryModel>(name, std::vector<std::shared_ptr<AppVersionModel>>{});
}

// Runs the popover on settings and a keychain made for the test. Both are process-wide, so the
// fixture swaps them in before a test and puts them back afterwards.
class CategorySelectionTest : public platform::ui::testing::UiTest {
 protected:
  CategorySelectionTest() {
    // setShared returns the keychain that was in use, which is kept for the destructor. The
    // in-memory one is in place before the settings are created.
    previousKeychain_ =
        platform::security::Keychain::setShared(std::make_shared<platform::security::InMemoryKeychain>());
    // The settings are built on the fixture's own defaults, so a value a test writes there is what
    // the popover reads through AppSettings.
    AppSettings::setInstanceForTesting(std::make_shared<AppSettings>(defaults, platform::Bundle::main()));
  }
  // Undoes the constructor in reverse order: the test's settings go first, then the earlier
  // keychain returns.
  ~CategorySelectionTest() override {
    AppSettings::setInstanceForTesting(nullptr);
    platform::security::Keychain::setShared(previousKeychain_);
  }

  /// The popover on screen with `delegate` (none when null).
  void open(std::shared_ptr<CategorySelectionViewControllerDelegate> delegate) {
    popover->categorySelectionDelegate = std::move(delegate);
    show(popover);
  }
  std::shared_ptr<TableViewCell> cell(int section, int row) {
    return popover->tableView()->cellForRow(IndexPath(section, row));
  }
  // Section 1 has this one row. The cast gives null for a cell of another type, so tests assert
  // the result before using the switch.
  std::shared_ptr<WithoutCategoryCell> withoutCell() {
    return std::dynamic_pointer_cast<WithoutCategoryCell>(cell(1, 0));
  }

  std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>();
  std::shared_ptr<CategorySelectionViewController> popover = std::make_shared<CategorySelectionViewController>();
  std::shared_ptr<RecordingContainer> container = std::make_shared<RecordingContainer>();

 private:
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

// The sections are fixed: 0 holds the grouping switch, 1 the switch for apps without a category, 2
// the categories.
TEST_F(CategorySelectionTest, ShowsGroupingWithoutCategoryAndCategoriesWithTheirChosenState) {
  const auto games = category("Games"), tools = category("Tools");
  container->offered = {games, tools};
  container->without = category("Without category");
  // Games has no entry at all, to show that a missing entry counts as not chosen.
  container->selection = {{tools, true}, {container->without, true}};
  // The grouping switch takes its first state from the user defaults and not from the container,
  // whose own flag is still false here. The value must be there before the popover opens.
  defaults->setBool(true, "groupAppsByCategory");
  open(container);

  const auto table = popover->tableView();
  ASSERT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRows(2), 2);
  const auto group = std::dynamic_pointer_cast<GroupAppsByCategoryCell>(cell(0, 0));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->titleLabel->text(), text("Group Apps By Category"));
  EXPECT_TRUE(group->groupAppsByCategorySwitch()->isOn());
  ASSERT_TRUE(withoutCell());
  EXPECT_TRUE(withoutCell()->withoutCategorySwitch()->isOn());
  EXPECT_EQ(cell(2, 0)->textLabel()->text(), "Games");
  EXPECT_EQ(cell(2, 0)->accessoryType(), TableViewCell::AccessoryType::none);  // never touched: not chosen
  EXPECT_EQ(cell(2, 1)->accessoryType(), TableViewCell::AccessoryType::checkmark);

  EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, 0), text("Group Apps"));
  EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, 1), text("Categories"));
  // The third section has a footer but no header, since "Categories" above section 1 covers both.
  // Asking for section 3, which does not exist, gives no footer instead of failing.
  EXPECT_EQ(table->dataSource()->titleForHeaderInSection(*table, 2), std::nullopt);
  EXPECT_EQ(table->dataSource()->titleForFooterInSection(*table, 2), text("SelectedCategoriesHint"));
  EXPECT_EQ(table->dataSource()->titleForFooterInSection(*table, 3), std::nullopt);
}

// The selection starts empty. The first tap adds an entry set to true for the tapped category, and
// the second sets that entry to false.
TEST_F(CategorySelectionTest, TappingACategoryFlipsItInTheContainerAndOnlyThatRowReloads) {
  const auto games = category("Games"), tools = category("Tools");
  container->offered = {games, tools};
  open(container);
  const auto table = popover->tableView();
  const auto updatesBefore = table->updates().size();

  ASSERT_TRUE(table->tapRow(IndexPath(2, 0)));
  EXPECT_TRUE(container->selection.at(games));
  // The other category does not even get an entry, so a tap writes nothing about rows that were
  // not touched.
  EXPECT_FALSE(container->selection.count(tools));
  EXPECT_EQ(cell(2, 0)->accessoryType(), TableViewCell::AccessoryType::checkmark);
  // One more table update than before the tap: the row is refreshed without further updates.
  ASSERT_EQ(table->updates().size(), updatesBefore + 1);

  ASSERT_TRUE(table->tapRow(IndexPath(2, 0)));
  // at() throws for a missing key, so this also shows that the entry is kept with the value false
  // and not removed.
  EXPECT_FALSE(container->selection.at(games));
  EXPECT_EQ(cell(2, 0)->accessoryType(), TableViewCell::AccessoryType::none);
  EXPECT_EQ(container->selectionWrites, 2);
}

// As a catalogue load leaves it: every category chosen, without an entry each.
TEST_F(CategorySelectionTest, WithEveryCategoryChosenAllAreCheckedAndATapUnchecksThatOneAlone) {
  const auto games = category("Games"), tools = category("Tools");
  container->offered = {games, tools};
  container->without = category("Without category");
  container->selection = CategorySelection::all();
  open(container);
  EXPECT_TRUE(withoutCell()->withoutCategorySwitch()->isOn());
  EXPECT_EQ(cell(2, 0)->accessoryType(), TableViewCell::AccessoryType::checkmark);
  EXPECT_EQ(cell(2, 1)->accessoryType(), TableViewCell::AccessoryType::checkmark);

  ASSERT_TRUE(popover->tableView()->tapRow(IndexPath(2, 0)));
  // Asked through isChosen and not at(), because a selection of all has no entries for the
  // categories nobody touched; they are chosen by default.
  EXPECT_FALSE(container->selection.isChosen(games));
  EXPECT_TRUE(container->selection.isChosen(tools));
  EXPECT_TRUE(container->selection.isChosen(container->without));
  EXPECT_EQ(cell(2, 0)->accessoryType(), TableViewCell::AccessoryType::none);
  EXPECT_EQ(cell(2, 1)->accessoryType(), TableViewCell::AccessoryType::checkmark);

  // Chosen again, it equals the selection of all: equal selections compare equal.
  ASSERT_TRUE(popover->tableView()->tapRow(IndexPath(2, 0)));
  // Built to match the state after two taps: everything chosen, plus an explicit true entry for
  // Games.
  auto again = CategorySelection::all();
  again[games] = true;
  EXPECT_EQ(container->selection, again);
  // Games is chosen in both, but a selection with only that entry leaves Tools unchosen, so the
  // two must not compare equal.
  EXPECT_NE(container->selection, CategorySelection({{games, true}}));
}

// Tapping the row beside a switch must neither select the row nor write anything; only the switch
// itself changes the container.
TEST_F(CategorySelectionTest, SwitchRowsActOnlyThroughTheirSwitches) {
  container->offered = {category("Games")};
  container->without = category("Without category");
  open(container);
  const auto table = popover->tableView();

  // tapRow returns false when the row cannot be selected, whereas the category rows above return
  // true.
  EXPECT_FALSE(table->tapRow(IndexPath(0, 0)));
  EXPECT_FALSE(table->tapRow(IndexPath(1, 0)));
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
  EXPECT_EQ(container->selectionWrites, 0);
  EXPECT_TRUE(container->groupingWrites.empty());

  std::dynamic_pointer_cast<GroupAppsByCategoryCell>(cell(0, 0))->groupAppsByCategorySwitch()->tap();
  EXPECT_EQ(container->groupingWrites, std::vector<bool>{true});
  // There is no entry at first, so the switch starts off: the first tap writes true and the second
  // false, under the container's own without-category pointer.
  withoutCell()->withoutCategorySwitch()->tap();
  EXPECT_TRUE(container->selection.at(container->without));
  withoutCell()->withoutCategorySwitch()->tap();
  EXPECT_FALSE(container->selection.at(container->without));
}

// Covers two gaps: a container whose without-category entry is null, and a popover that has no
// container at all.
TEST_F(CategorySelectionTest, WithoutAWithoutCategoryEntryOrWithoutDelegateTheSwitchShowsOffAndChangesNothing) {
  container->offered = {category("Games")};
  open(container);
  ASSERT_TRUE(withoutCell());
  EXPECT_FALSE(withoutCell()->withoutCategorySwitch()->isOn());
  // There is no category to write an entry for, so the container must not receive any selection.
  withoutCell()->withoutCategorySwitch()->tap();
  EXPECT_EQ(container->selectionWrites, 0);

  // The delegate is left unset. The two switch rows are still there, while the category section is
  // empty.
  auto bare = std::make_shared<CategorySelectionViewController>();
  show(bare);
  EXPECT_EQ(bare->tableView()->numberOfRows(2), 0);
  const auto bareWithout =
      std::dynamic_pointer_cast<WithoutCategoryCell>(bare->tableView()->cellForRow(IndexPath(1, 0)));
  ASSERT_TRUE(bareWithout);
  EXPECT_FALSE(bareWithout->withoutCategorySwitch()->isOn());
  bareWithout->withoutCategorySwitch()->tap();  // nothing to write into, nothing breaks
  std::dynamic_pointer_cast<GroupAppsByCategoryCell>(bare->tableView()->cellForRow(IndexPath(0, 0)))
      ->groupAppsByCategorySwitch()
      ->tap();
}

// The caller can ask for a width up to 350, but the height asked for is ignored and replaced by
// the height of the content.
TEST_F(CategorySelectionTest, PopoverIsAtMost350WideAndAsTallAsItsSectionsAndFooters) {
  for (int i = 0; i < 3; ++i) container->offered.push_back(category(("Category " + std::to_string(i)).c_str()));
  open(container);
  const auto table = popover->tableView();
  double height = 0;
  // Adds up the three sections and their footers the way the popover is expected to, from the
  // table's own layout, so no row height is written into the test.
  for (int s = 0; s < 3; ++s)
    height += table->rectForSection(s).size.height + table->rectForFooterInSection(s).size.height;
  // Guards the comparison below: with a table that was not laid out, two heights of 0 would match
  // and prove nothing.
  EXPECT_GT(height, 0);

  // 500 is cut to 350, and the 10 gives way to the summed height. A width of 300, tried next, lies
  // under the limit and stays as it is.
  popover->setPreferredContentSize({500, 10});
  EXPECT_EQ(popover->preferredContentSize(), (platform::ui::Size{350, height}));
  popover->setPreferredContentSize({300, 10});
  EXPECT_EQ(popover->preferredContentSize().width, 300);
}

// Scrolling and bouncing go together and depend on whether the rows fit: one category does, sixty
// do not.
TEST_F(CategorySelectionTest, AShortListDoesNotBounceAndATallListScrolls) {
  container->offered = {category("Games")};
  open(container);
  auto table = popover->tableView();
  EXPECT_FALSE(table->bounces());
  EXPECT_FALSE(table->isScrollEnabled());

  auto tall = std::make_shared<RecordingContainer>();
  for (int i = 0; i < 60; ++i) tall->offered.push_back(category(("Category " + std::to_string(i)).c_str()));
  auto longPopover = std::make_shared<CategorySelectionViewController>();
  // Set before the popover is shown, so the table is already tall when the popover decides about
  // scrolling.
  longPopover->categorySelectionDelegate = tall;
  show(longPopover);
  EXPECT_TRUE(longPopover->tableView()->bounces());
  EXPECT_TRUE(longPopover->tableView()->isScrollEnabled());
}

}  // namespace
}  // namespace brenvold
