// SPDX-License-Identifier: Apache-2.0
#include "app/components/CollectionViewAdapter.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/components/DataSourceAdapter.h"
#include "app/components/DecoratingAdapter.h"
#include "app/components/tests/AdapterKitTestSupport.h"

namespace brenvold {
namespace {

using platform::ui::IndexPath;
using platform::ui::Size;
using testing::AddCell;
using testing::AppRowCell;
using testing::CountingEditObserver;
using testing::EmptyCell;
using testing::NameCell;
using testing::PickableApps;
using testing::SelectableNames;

// Checks the collection view adapters together with a collection view and its flow layout. A data
// source feeds a DataSourceAdapter section, a CollectionViewAdapter joins sections and attaches
// them to the view, and a DecoratingAdapter wraps a section to add a no-items or trailing cell.
// Taps travel from the view to the source, and the source's change notice comes back to refresh
// the cells. Most tests attach first, since that also lays out the view whose cells they read.
template <class Cell>
DataSourceAdapter::Builder modelCells(std::shared_ptr<ArrayDataSource<std::string>> source) {
  // The builder shares ownership of the source, so it works even after the caller has dropped its
  // pointer. at() throws for an item outside the list.
  return [source = std::move(source)](IndexPath indexPath, platform::ui::CollectionView& view) {
    return Cell::dequeue(view, indexPath, source->items().at(static_cast<std::size_t>(indexPath.item)));
  };
}

class CollectionViewAdapterTest : public testing::AdapterKitTest {
 protected:
  std::shared_ptr<CollectionViewAdapter> attach(CollectionViewAdapter::Sections sections) {
    auto adapter = std::make_shared<CollectionViewAdapter>(std::move(sections));
    adapter->attach(collectionView);
    // Lays the view out at once so that cellForItem has cells to return.
    collectionView->layoutIfNeeded();
    return adapter;
  }
  // Gives null both when the view has no cell at the path and when the cell is of another class.
  std::shared_ptr<NameCell> nameCell(IndexPath indexPath) {
    return std::dynamic_pointer_cast<NameCell>(collectionView->cellForItem(indexPath));
  }

  // The three fields must keep this order, because the section's initializer uses the source and
  // the edit observer.
  std::shared_ptr<SelectableNames> names = std::make_shared<SelectableNames>(std::vector<std::string>{"a", "b", "c"});
  std::shared_ptr<CountingEditObserver> editObserver = std::make_shared<CountingEditObserver>();
  std::shared_ptr<DataSourceAdapter> namesSection =
      std::make_shared<DataSourceAdapter>(names, CellType::of<NameCell>(), editObserver, modelCells<NameCell>(names));
};

TEST_F(CollectionViewAdapterTest, CountsCellsAndSizesPerSection) {
  auto plain = std::make_shared<ArrayDataSource<std::string>>(std::vector<std::string>{"p"});
  // This section has no edit observer, so its cells are expected to hold none either.
  auto plainSection =
      std::make_shared<DataSourceAdapter>(plain, CellType::of<NameCell>(), nullptr, modelCells<NameCell>(plain));
  plainSection->setOptions({"Plain", ItemSize::divided(3, ItemSize::SameAsWidth{}), std::nullopt});
  layout->setSectionInset({0, 24, 0, 24});
  layout->setMinimumInteritemSpacing(24);
  // Set before attaching, so the first cells handed out must already show the selection.
  names->selected = {1};
  auto adapter = attach({namesSection, plainSection});

  EXPECT_EQ(collectionView->numberOfSections(), 2);
  EXPECT_EQ(collectionView->numberOfItems(0), 3);
  EXPECT_EQ(collectionView->numberOfItems(1), 1);
  EXPECT_EQ(namesSection->index(), 0);
  EXPECT_EQ(plainSection->index(), 1);
  EXPECT_EQ(namesSection->options().size, ItemSize::constant({200, 40})) << "the size of the cell's interface file";
  // Taking two insets of 24 and two gaps of 24 from 375 leaves 279, or 93 for each of three cells.
  // The expected 92 is one point less, just as a full-width cell in this file is expected to be
  // 374 wide and not 375. The height follows the width.
  EXPECT_EQ(collectionView->layoutAttributesForItem({1, 0})->frame.size, (Size{92, 92}));

  // Item 0 shows "a", item 1 "b" and item 2 "c"; of these, item 1 is the selected one.
  for (int item = 0; item < 3; ++item) {
    auto cell = std::dynamic_pointer_cast<NameCell>(adapter->cellForItemAt(*collectionView, {0, item}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->shown, std::string(1, static_cast<char>('a' + item)));
    EXPECT_EQ(cell->isSelected(), item == 1) << item;
    // Editing counts as enabled although setEnabled has not been called yet.
    EXPECT_EQ(cell->editingEnabled, true);
    EXPECT_EQ(cell->observer.lock(), editObserver) << "the restriction-cell hook gets the edit observer";
  }
  EXPECT_FALSE(nameCell({1, 0})->isSelected()) << "a source that is not selectable selects nothing";
  EXPECT_EQ(nameCell({1, 0})->observer.lock(), nullptr);

  adapter->setEnabled(false);
  // Hands the cells out again, which is when they learn the new enabled state.
  collectionView->reloadData();
  collectionView->layoutIfNeeded();
  EXPECT_EQ(nameCell({0, 0})->editingEnabled, false) << "read-only cells follow isEnabled on the next hand-out";
}

TEST_F(CollectionViewAdapterTest, TapTogglesRefreshesTheVisibleCellAndTellsTheEditObserver) {
  auto adapter = attach({namesSection});
  // The first tap adds item 2 to the set and the second removes it, yet both count as edits.
  collectionView->tapItem({0, 2});
  EXPECT_EQ(names->selected, (std::set<int>{2}));
  EXPECT_EQ(editObserver->edits, 1);
  EXPECT_TRUE(nameCell({0, 2})->isSelected());
  EXPECT_EQ(nameCell({0, 2})->selections, 1) << "selectable cells are told";
  collectionView->tapItem({0, 2});
  EXPECT_EQ(names->selected, (std::set<int>{}));
  EXPECT_FALSE(nameCell({0, 2})->isSelected()) << "the source's state, not the view's, wins";
  EXPECT_EQ(editObserver->edits, 2);
  EXPECT_TRUE(collectionView->updates().empty()) << "an item change refreshes in place, without a reload";
}

TEST_F(CollectionViewAdapterTest, WholeChangesReloadTheSectionAndAReleasedViewIsTolerated) {
  auto adapter = attach({namesSection});
  names->setItems({"d"});
  ASSERT_EQ(collectionView->updates().size(), 1u);
  EXPECT_EQ(collectionView->numberOfItems(0), 1);
  collectionView->layoutIfNeeded();
  EXPECT_EQ(nameCell({0, 0})->shown, "d");

  // The first adapter is still held, so the same section is now registered through two adapters.
  auto again = attach({namesSection});
  // Read after attaching, so the comparison covers just the updates caused by the next change.
  auto before = collectionView->updates().size();
  names->setItems({"e"});
  EXPECT_EQ(collectionView->updates().size(), before + 2) << "registered twice, observing twice";

  // Drops the fixture's pointer to the view while both adapters live on.
  collectionView.reset();
  names->toggleSelection(0);
  // The count starts from zero here, because replacing the whole list is not an edit. One toggle
  // seen by two registrations gives 2.
  EXPECT_EQ(editObserver->edits, 2) << "told without a view, once per registration";
  auto cell = namesSection->cell({0, 0});
  EXPECT_EQ(std::dynamic_pointer_cast<NameCell>(cell), nullptr) << "a plain cell without a view";
}

TEST_F(CollectionViewAdapterTest, AppPickerCellsShowInclusionInsteadOfSelection) {
  auto apps = std::make_shared<PickableApps>(std::vector<std::string>{"u1", "u2"});
  apps->chosen = {"u2"};
  auto section =
      std::make_shared<DataSourceAdapter>(apps, CellType::of<AppRowCell>(), nullptr, modelCells<AppRowCell>(apps));
  auto adapter = attach({section});
  // Looks the cell up anew on each call, so the checks after the tap read what the view shows
  // then.
  auto row = [&](int item) { return std::dynamic_pointer_cast<AppRowCell>(collectionView->cellForItem({0, item})); };
  EXPECT_EQ(row(0)->included, false);
  EXPECT_EQ(row(1)->included, true);
  // Adds "u1" to the chosen {"u2"}, so both rows end up included.
  collectionView->tapItem({0, 0});
  EXPECT_EQ(row(0)->included, true);
  EXPECT_EQ(apps->chosen, (std::set<std::string>{"u1", "u2"}));
}

class DecoratingAdapterTest : public CollectionViewAdapterTest {
 protected:
  // Each call wraps the same names section in a new decorator. A decoration that is not asked for
  // is left unset.
  std::shared_ptr<DecoratingAdapter> decorate(bool withNoItems, bool withTrailing) {
    auto decorated = std::make_shared<DecoratingAdapter>(namesSection);
    if (withNoItems) decorated->setNoItems(std::make_shared<EmptyCell::Builder>("nothing here"));
    if (withTrailing) decorated->setTrailing(std::make_shared<AddCell::Builder>("add"));
    return decorated;
  }
};

TEST_F(DecoratingAdapterTest, ItemsAndCellsWithAndWithoutDecorations) {
  struct Case {
    bool noItems, trailing;
    int items;
    int expectedCount;
    const char* lastCellType;  // of the last item, if any
  };
  // The no-items cell appears just for an empty list and the trailing cell just for a filled one.
  // With both set, an empty list gives 1 cell and not 2, and three items give 4.
  const Case cases[] = {
      {false, false, 0, 0, nullptr},   {true, false, 0, 1, "EmptyCell"}, {false, true, 0, 0, nullptr},
      {true, true, 0, 1, "EmptyCell"}, {false, false, 3, 3, "NameCell"}, {true, false, 3, 3, "NameCell"},
      {false, true, 3, 4, "AddCell"},  {true, true, 3, 4, "AddCell"},
  };
  for (const auto& c : cases) {
    names->setItems(std::vector<std::string>(static_cast<std::size_t>(c.items), "n"));
    auto decorated = decorate(c.noItems, c.trailing);
    auto adapter = attach({decorated});
    // Names the failing row, since all rows run through the same checks.
    SCOPED_TRACE(::testing::Message() << "noItems " << c.noItems << " trailing " << c.trailing << " items " << c.items);
    ASSERT_EQ(collectionView->numberOfItems(0), c.expectedCount);
    // The type is null exactly in the rows that expect no cells, so the index below never becomes
    // -1.
    if (c.lastCellType) {
      auto last = collectionView->cellForItem({0, c.expectedCount - 1});
      EXPECT_EQ(last->reuseIdentifier(), c.lastCellType);
    }
    if (c.items == 0) {
      // An empty list switches the section to one full-width column 50 high, even when no no-items
      // cell is set.
      EXPECT_EQ(decorated->options().size, ItemSize::divided(1, 50.0));
    } else {
      EXPECT_EQ(decorated->options().size, namesSection->options().size);
    }
  }
}

TEST_F(DecoratingAdapterTest, OnlyItemTapsReachTheInnerSection) {
  auto decorated = decorate(true, true);
  decorated->setNoItemsHeight(80);
  auto adapter = attach({decorated});
  // Items 0 to 2 are names, so 3 is the trailing cell.
  collectionView->tapItem({0, 3});
  EXPECT_TRUE(names->selected.empty()) << "the trailing cell";
  collectionView->tapItem({0, 1});
  EXPECT_EQ(names->selected, (std::set<int>{1}));

  names->setItems({});
  collectionView->layoutIfNeeded();
  // One column takes the 375-point width less one point, and the height is the 80 set above.
  EXPECT_EQ(collectionView->layoutAttributesForItem({0, 0})->frame.size, (Size{374, 80}));
  collectionView->tapItem({0, 0});
  // Replacing the items does not clear the selected set, so {1} is left from the earlier tap and
  // the no-items cell has added no 0.
  EXPECT_EQ(names->selected, (std::set<int>{1})) << "the no-items cell";
}

// The decorator is never attached, so its section has not been registered with a view.
// EXPECT_DEATH runs the call in a child process and matches the text against its error output.
TEST_F(DecoratingAdapterTest, CellBeforeRegistrationIsAProgrammingError) {
  names->setItems({});
  auto decorated = decorate(true, false);
  EXPECT_DEATH((void)decorated->cell({0, 0}), "before register_");
}

TEST_F(CollectionViewAdapterTest, ModelCellsOfAnotherClassAndInterfaceFileSizes) {
  // Puts a plain cell class under NameCell's reuse name, so the view hands out a cell of the wrong
  // type. The typed dequeue then gives null, while the builder still returns the plain cell.
  collectionView->registerCellClass<platform::ui::CollectionViewCell>(NameCell::typeName);
  EXPECT_EQ(NameCell::dequeue(*collectionView, {0, 0}, "x"), nullptr);
  auto cell = NameCell::Builder("x").cell(*collectionView, {0, 0});
  ASSERT_NE(cell, nullptr) << "the builder never fails";
  EXPECT_EQ(std::dynamic_pointer_cast<NameCell>(cell), nullptr);

  // Two interface files without a usable first object, one holding a null and one holding nothing.
  // Both give a zero size, as does a name that was never registered.
  platform::ui::Nib::registerNib("Controller", [] { return platform::ui::Nib::TopLevelObjects{nullptr}; });
  platform::ui::Nib::registerNib("Nothing", [] { return platform::ui::Nib::TopLevelObjects{}; });
  EXPECT_EQ(nibSize<NameCell>(), (Size{200, 40}));
  EXPECT_EQ(nibSize("Controller"), Size{}) << "the first object is not a view";
  EXPECT_EQ(nibSize("Nothing"), Size{});
  EXPECT_EQ(nibSize("Missing"), Size{});
}

}  // namespace
}  // namespace brenvold
