// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>

#include "UiTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewController.h"

namespace platform::ui {
namespace {

using testing::UiTest;

// A table source with named rows per section that logs what the table asks and the user does.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  // Both counts and texts are read from here, so a test must change this before it tells the table
  // of a change.
  std::vector<std::vector<std::string>> sections;
  std::vector<std::string> log;
  std::optional<IndexPath> refuse;
  // Counts the cells built because the pool had none, which lets a test tell recycling from
  // creation.
  int created = 0;

  int numberOfSections(TableView&) override { return static_cast<int>(sections.size()); }
  int numberOfRowsInSection(TableView&, int section) override {
    return static_cast<int>(sections[static_cast<std::size_t>(section)].size());
  }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, IndexPath path) override {
    // Gives null while the pool holds no "Row" cell. The new cell must carry the same identifier,
    // or it would not be found here after it scrolls away.
    auto cell = table.dequeueReusableCell("Row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCell::Style::value1, "Row");
      ++created;
    }
    // Set for new and reused cells alike, because a recycled one still shows the text of its
    // former row.
    cell->textLabel()->setText(sections[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.item)]);
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
    return "Section " + std::to_string(section + 1);
  }
  std::optional<IndexPath> willSelectRowAt(TableView&, IndexPath path) override {
    log.push_back("willSelect " + path.toString());
    // The question is logged before it is answered, so a refusal leaves its trace too. An empty
    // refuse equals no path and lets every row through.
    if (refuse == path) return std::nullopt;
    return path;
  }
  void didSelectRowAt(TableView&, IndexPath path) override { log.push_back("didSelect " + path.toString()); }
  void didDeselectRowAt(TableView&, IndexPath path) override { log.push_back("didDeselect " + path.toString()); }
  void commitEditingStyle(TableView& table, TableViewCell::EditingStyle, IndexPath path) override {
    auto& rows = sections[static_cast<std::size_t>(path.section)];
    // The row leaves the data before the table is told. In the other order the table would find
    // six rows where it expects five, and reload instead of deleting.
    rows.erase(rows.begin() + path.item);
    table.deleteRows({path});
  }
};

class TableTest : public UiTest {
 protected:
  TableTest() {
    source->sections = {{"a", "b", "c", "d", "e", "f"}, {"g", "h", "i", "j"}};
    table->setDataSource(source);
    table->setDelegate(source);
    // Laid out here, so that the first cells exist before a test body starts and cellForRow has
    // something to return.
    table->layoutIfNeeded();
  }
  std::shared_ptr<Rows> source = std::make_shared<Rows>();
  // Room for 4 rows of 44 points: section headers are 28 high.
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 176));
};

TEST_F(TableTest, GeometryStacksHeadersAndRowsAndFindsRowsByPoint) {
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->rectForRow({0, 0}), Rect(0, 28, 320, 44));
  EXPECT_EQ(table->rectForHeaderInSection(1), Rect(0, 28 + 6 * 44, 320, 28));
  // Two headers (56) and the eight rows before it, six of section 0 and two of section 1 (352),
  // put this row at y 408.
  EXPECT_EQ(table->rectForRow({1, 2}), Rect(0, 56 + 8 * 44, 320, 44));
  EXPECT_EQ(table->contentSize(), (Size{320, 56 + 10 * 44}));
  // Row 0.1 starts at 28 + 44 = 72, so y 73 is one point inside it.
  EXPECT_EQ(table->indexPathForRow({10, 28 + 44 + 1}), IndexPath(0, 1));
  EXPECT_EQ(table->indexPathForRow({10, 5}), std::nullopt);  // on the header
}

TEST_F(TableTest, ScrollingRecyclesCellsThroughThePoolByIdentifier) {
  EXPECT_EQ(table->indexPathsForVisibleRows(), (std::vector<IndexPath>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
  // The header takes 28 of the 176 points and three rows another 132. The 16 left over show part
  // of a fourth row, which needs a cell as well.
  EXPECT_EQ(source->created, 4);
  auto first = table->cellForRow({0, 0});

  table->setContentOffset({0, 200});  // rows 0.4 to 1.0 come into view, the first rows leave
  EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
  // At most one cell is made beyond the first four; the other rows that came into view are served
  // from the pool.
  EXPECT_LE(source->created, 5);
  auto visible = table->visibleCells();
  EXPECT_NE(std::find(visible.begin(), visible.end(), first), visible.end()) << "a left cell is handed out again";
  // The lists of visible cells and visible paths run in parallel. The recycled cell must report
  // the path at its own position there, not 0.0, where it was first used.
  EXPECT_EQ(*table->indexPathForCell(*first), table->indexPathsForVisibleRows()[static_cast<std::size_t>(
                                                  std::find(visible.begin(), visible.end(), first) - visible.begin())]);
  EXPECT_EQ(table->dequeueReusableCell("Other"), nullptr);
}

TEST_F(TableTest, SelectionInCodeIsSilentAndTheUsersTapAsksTheDelegate) {
  table->selectRow(IndexPath(0, 1), false, ScrollPosition::none);
  EXPECT_TRUE(source->log.empty());
  EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());

  EXPECT_TRUE(table->tapRow({0, 2}));
  // The delegate is asked before anything changes; then the old row is deselected and the new one
  // selected.
  EXPECT_EQ(source->log, (std::vector<std::string>{"willSelect 0.2", "didDeselect 0.1", "didSelect 0.2"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 2));

  source->log.clear();
  source->refuse = IndexPath(0, 3);
  // A refusal stops everything after the question: the former row stays selected and no
  // didDeselect is sent.
  EXPECT_FALSE(table->tapRow({0, 3}));
  EXPECT_EQ(source->log, (std::vector<std::string>{"willSelect 0.3"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 2));

  table->reloadData();
  // A reload drops the selection, even though the rows are the same as before.
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_EQ(table->updates().back().kind, ListUpdate::Kind::reloadData);
}

TEST_F(TableTest, DeletingARowMovesTheSelectionAndACountMismatchReloads) {
  table->selectRow(IndexPath(0, 3), false, ScrollPosition::none);
  // Takes the path of a user's deletion: the table calls commitEditingStyle, the source erases "b"
  // and then calls deleteRows. The selection moves from 0.3 to 0.2 and so stays on "d".
  EXPECT_TRUE(table->deleteRowByUser({0, 1}));
  EXPECT_EQ(table->numberOfRows(0), 5);
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 2));
  EXPECT_EQ(table->cellForRow({0, 1})->textLabel()->text(), "c");

  table->deleteRows({{0, 0}});  // the source still has the row
  EXPECT_EQ(table->updates().back().kind, ListUpdate::Kind::reloadData);
  // The table expected four rows after this deletion but the source still reports five. The reload
  // takes the source's count and clears the selection.
  EXPECT_EQ(table->numberOfRows(0), 5);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableTest, DriverDeletesARowAsASwipeAndItsConfirmationWould) {
  auto screen = std::make_shared<ViewController>();
  screen->view()->addSubview(table);
  show(screen);
  std::ostringstream out;
  InputDriver driver(out);
  // The driver counts sections and rows from 1, so 1.2 is the path {0, 1} and removes "b". The two
  // commands refused below name a section that does not exist and a position without its row.
  EXPECT_TRUE(driver.execute("delete 1.2"));
  EXPECT_EQ(source->sections[0], (std::vector<std::string>{"a", "c", "d", "e", "f"}));
  EXPECT_FALSE(driver.execute("delete 3.1"));
  EXPECT_FALSE(driver.execute("delete 2"));
  EXPECT_EQ(source->sections[1].size(), 4u);
}

// A position past what an index can hold is refused with its reason, not wrapped to another row or
// turned into an overflow (the build checks for undefined behaviour).
TEST_F(TableTest, DriverRefusesPositionsPastTheLargestIndex) {
  auto screen = std::make_shared<ViewController>();
  screen->view()->addSubview(table);
  show(screen);
  std::ostringstream out;
  InputDriver driver(out);
  // The end shared by the range refusals. The limit is the largest 32-bit int, so 2147483648 is
  // the first number past it.
  const std::string outOfRange = " is out of range: list positions run from 1 to 2147483647";
  // Two of the large numbers would turn into a valid position if cut: 4294967297 is 2^32 + 1 and
  // 18446744073709551617 is 2^64 + 1, and both leave 1 in 32 or 64 bits. A negative number gets
  // the message about the form of the command instead of the range.
  const struct {
    std::string line;
    std::string refusal;
  } cases[] = {
      {"select 2147483648.1", "2147483648" + outOfRange},
      {"select 1.2147483648", "2147483648" + outOfRange},
      {"select 2147483648", "2147483648" + outOfRange},
      {"select 4294967297", "4294967297" + outOfRange},  // 1 once cut to an int
      {"select 4294967297.2", "4294967297" + outOfRange},
      {"select 99999999999999999999999.1", "99999999999999999999999" + outOfRange},
      {"select -2147483649.1", "select needs a number from 1, or SECTION.ITEM"},
      {"delete 2147483648.1", "2147483648" + outOfRange},
      {"delete 1.2147483648", "2147483648" + outOfRange},
      {"delete 4294967297.2", "4294967297" + outOfRange},
      {"delete 1.18446744073709551617", "18446744073709551617" + outOfRange},
      {"delete -2147483649.1", "delete needs SECTION.ITEM, both from 1"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so that a refusal found in the output belongs to this command and not
    // to an earlier one.
    out.str("");
    EXPECT_FALSE(driver.execute(c.line)) << c.line;
    EXPECT_NE(out.str().find("! " + c.refusal + "\n"), std::string::npos) << out.str();
  }
  // The source logs willSelect as well, so an empty log means that the table did not even ask
  // about a row.
  EXPECT_TRUE(source->log.empty()) << "nothing was selected";
  EXPECT_EQ(source->sections[0].size(), 6u) << "nothing was deleted";
  EXPECT_EQ(source->sections[1].size(), 4u) << "nothing was deleted";
}

TEST_F(TableTest, ScreenTextShowsHeadersAndRowsInOrder) {
  // Scrolling away and back sends cells through the pool. The text must still list the rows by
  // position, whatever order their cells were made or reused in.
  table->setContentOffset({0, 250});
  table->setContentOffset({0, 0});
  table->cellForRow({0, 1})->setAccessoryType(TableViewCell::AccessoryType::disclosureIndicator);
  table->selectRow(IndexPath(0, 0), false, ScrollPosition::none);
  EXPECT_EQ(ScreenText::render(*table),
            "TableView\n"
            "  Header \"Section 1\"\n"
            "  Cell 1.1 \"a\" selected\n"
            "  Cell 1.2 \"b\" >\n"
            "  Cell 1.3 \"c\"\n"
            "  Cell 1.4 \"d\"\n");
}

TEST_F(TableTest, StaticTableControllerServesItsCellsAndTogglesEditing) {
  auto controller = std::make_shared<TableViewController>(TableView::Style::grouped);
  auto server = std::make_shared<TableViewCell>();
  server->textLabel()->setText("Server");
  controller->setStaticSections({{"Connection", std::nullopt, {server}}});
  show(controller);
  // The controller hands out the very cell it was given, so changes made to that cell show in the
  // table.
  EXPECT_EQ(controller->tableView()->cellForRow({0, 0}), server);
  EXPECT_EQ(controller->tableView()->headerView(0)->screenText(), "\"Connection\"");

  // One tap switches the table and its cell to editing and changes the button's own title to
  // "Done".
  controller->editButtonItem()->tap();
  EXPECT_TRUE(controller->tableView()->isEditing());
  EXPECT_TRUE(server->isEditing());
  EXPECT_EQ(controller->editButtonItem()->title(), "Done");

  auto refresh = std::make_shared<RefreshControl>();
  int pulls = 0;
  refresh->addTarget(ControlEvent::valueChanged, [&] { ++pulls; });
  controller->setRefreshControl(refresh);
  EXPECT_TRUE(refresh->pullToRefresh());
  EXPECT_EQ(pulls, 1);
  EXPECT_NE(ScreenText::render(*controller->tableView()).find("RefreshControl refreshing"), std::string::npos);
  // The driver's "scroll up" at the top pulls, once until the screen ends refreshing.
  EXPECT_FALSE(controller->tableView()->scroll(ScrollDirection::up));
  // Ending the refresh makes the next pull possible. The earlier scroll up found a refresh still
  // running and was refused, so two pulls are counted out of three tries.
  refresh->endRefreshing();
  EXPECT_TRUE(controller->tableView()->scroll(ScrollDirection::up));
  EXPECT_EQ(pulls, 2);
}

// Collection views

class Tile : public CollectionViewCell {
 public:
  // Has its initializer here because the constructor body adds the label to the content view and
  // needs it by then.
  std::shared_ptr<Label> name = std::make_shared<Label>();
  int reused = 0;
  Tile() { contentView()->addSubview(name); }
  // Counts how often the cell is made ready for another use, so a test can tell a recycled tile
  // from a new one.
  void prepareForReuse() override { ++reused; }
};

// A type of its own, so that a cast can show that the registered class was built and not a plain
// reusable view.
class Header : public CollectionReusableView {};

class Grid : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // Section 0 has no items and stands for its header alone; section 1 holds five tiles. Paths in
  // the tests below therefore mostly start with 1.
  std::vector<int> counts{0, 5};
  std::vector<std::string> log;
  bool allowSelection = true;

  int numberOfSections(CollectionView&) override { return static_cast<int>(counts.size()); }
  int numberOfItemsInSection(CollectionView&, int section) override {
    return counts[static_cast<std::size_t>(section)];
  }
  std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, IndexPath path) override {
    auto cell = view.dequeueReusableCell("Tile", path);
    // The cast guards against a cell that is no Tile: an identifier that was not registered gives
    // a plain cell. The text is set at every use, since a reused tile still has its old one.
    if (auto tile = std::dynamic_pointer_cast<Tile>(cell)) tile->name->setText("App " + std::to_string(path.item + 1));
    return cell;
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& view,
                                                                            const std::string& kind,
                                                                            IndexPath path) override {
    return view.dequeueReusableSupplementaryView(kind, "Header", path);
  }
  std::optional<Size> referenceSizeForHeaderInSection(CollectionView& view, CollectionViewLayout&,
                                                      int section) override {
    // An empty size means no header at all. Section 0 alone has one, 44 points high and as wide as
    // the view.
    return section == 0 ? Size{view.bounds().width(), 44} : Size{};
  }
  std::optional<EdgeInsets> insetForSectionAt(CollectionView&, CollectionViewLayout&, int) override {
    return EdgeInsets{8, 16, 8, 16};
  }
  bool shouldSelectItemAt(CollectionView&, IndexPath path) override {
    log.push_back("shouldSelect " + path.toString());
    return allowSelection;
  }
  void didSelectItemAt(CollectionView&, IndexPath path) override { log.push_back("didSelect " + path.toString()); }
};

class GridTest : public UiTest {
 protected:
  GridTest() {
    layout->setItemSize({100, 120});
    layout->setMinimumInteritemSpacing(16);
    layout->setMinimumLineSpacing(20);
    // Both classes are registered before the first layout, because the layout makes the grid ask
    // the source for cells and headers, and the source dequeues them under these names.
    grid->registerCellClass<Tile>("Tile");
    grid->registerSupplementaryViewClass<Header>(CollectionView::elementKindSectionHeader, "Header");
    grid->setDataSource(source);
    grid->setDelegate(source);
    grid->layoutIfNeeded();
  }
  std::shared_ptr<Grid> source = std::make_shared<Grid>();
  // Must stay above grid: members are initialized in the order they are declared, and the grid's
  // initializer passes the layout on.
  std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
  std::shared_ptr<CollectionView> grid = std::make_shared<CollectionView>(Rect(0, 0, 375, 600), layout);
};

TEST_F(GridTest, FlowLayoutPlacesRowsAndComputesTheContentSize) {
  // 375 wide less insets 16 + 16 leaves 343: three tiles of 100 with spacing 16 fit a row (332).
  EXPECT_EQ(grid->layoutAttributesForItem({1, 0})->frame, Rect(16, 44 + 8, 100, 120));
  // The third column starts at 16 + 2 * (100 + 16) = 248. Its y of 52 is the header's 44 plus the
  // inset of 8.
  EXPECT_EQ(grid->layoutAttributesForItem({1, 2})->frame, Rect(248, 52, 100, 120));
  EXPECT_EQ(grid->layoutAttributesForItem({1, 3})->frame, Rect(16, 52 + 120 + 20, 100, 120));
  // The sum is 320: header 44, top inset 8, two rows of 120 with 20 between them, bottom inset 8.
  EXPECT_EQ(grid->contentSize(), (Size{375, 44 + 8 + 120 + 20 + 120 + 8}));
  // The second row covers y 192 to 312 and the second column x 132 to 232. The point is therefore
  // in the fifth tile, index 4.
  EXPECT_EQ(grid->indexPathForItem({140, 200}), IndexPath(1, 4));

  layout->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::horizontal);
  grid->layoutIfNeeded();
  // Sideways: section 0's header is a column as wide as its reference width, items run down.
  EXPECT_EQ(grid->layoutAttributesForItem({1, 1})->frame, Rect(375 + 16, 8 + 120 + 16, 100, 120));
  // Scrolling sideways, the content grows in width, while its height stays that of the view.
  EXPECT_EQ(grid->contentSize().height, 600);
}

TEST_F(GridTest, FlowLayoutAnswersForTheElementsInARectAndForEachElementItPlaced) {
  // The source changes first and the reload follows; the layout then places the elements by the
  // new counts.
  source->counts = {2, 5};
  layout->setFooterReferenceSize({375, 30});
  grid->reloadData();
  grid->layoutIfNeeded();
  // Section 0: header 0-44, inset 8, one row of two items 52-172, inset 8, footer 180-210.
  // Section 1 (no header): inset 8 from 210, rows at 218 and 358.
  std::vector<std::string> seen;
  // The rectangle covers y 40 to 240. It catches the last 4 points of the header and the row at
  // 218, but not the row at 358.
  for (const auto& element : layout->layoutAttributesForElements(Rect(0, 40, 375, 200))) {
    seen.push_back((element.elementKind.empty() ? "item " : element.elementKind + " ") + element.indexPath.toString());
  }
  // Elements come section by section: header, items, footer. One that is partly inside the
  // rectangle counts.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"CollectionElementKindSectionHeader 0.0", "item 0.0", "item 0.1",
                                      "CollectionElementKindSectionFooter 0.0", "item 1.0", "item 1.1", "item 1.2"}));

  // The fifth item wraps to the second row, in the second column: x is 16 + 116 = 132, y is 218 +
  // 120 + 20 = 358.
  EXPECT_EQ(layout->layoutAttributesForItem({1, 4})->frame, Rect(132, 358, 100, 120));
  EXPECT_EQ(layout->layoutAttributesForSupplementaryView(CollectionView::elementKindSectionFooter, {0, 0})->frame,
            Rect(0, 180, 375, 30));
  EXPECT_EQ(layout->layoutAttributesForSupplementaryView(CollectionView::elementKindSectionHeader, {1, 0}),
            std::nullopt);
  // With five items the last index is 4. An index past the end, a section past the end and a
  // negative section all give nothing instead of failing.
  EXPECT_EQ(layout->layoutAttributesForItem({1, 5}), std::nullopt);
  EXPECT_EQ(layout->layoutAttributesForItem({2, 0}), std::nullopt);
  EXPECT_EQ(layout->layoutAttributesForItem({-1, 0}), std::nullopt);
}

TEST_F(GridTest, CellsAndHeadersAreDequeuedByIdentifierAndReused) {
  auto first = std::dynamic_pointer_cast<Tile>(grid->cellForItem({1, 0}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->reuseIdentifier(), "Tile");
  EXPECT_NE(
      std::dynamic_pointer_cast<Header>(grid->supplementaryView(CollectionView::elementKindSectionHeader, {0, 0})),
      nullptr);
  EXPECT_EQ(grid->indexPathsForVisibleSupplementaryElements(CollectionView::elementKindSectionHeader),
            (std::vector<IndexPath>{{0, 0}}));

  grid->reloadItems({{1, 0}});
  grid->layoutIfNeeded();
  // The reload put the cell into the pool, and the same item took it out again, so it was prepared
  // for reuse once and no new tile was needed.
  EXPECT_EQ(first->reused, 1) << "the reloaded item takes its cell back from the pool";
  EXPECT_EQ(grid->cellForItem({1, 0}), first);
  // The source filled the cell again after its reuse, so the text is that of the first item.
  EXPECT_EQ(first->name->text(), "App 1");

  auto unknown = grid->dequeueReusableCell("Missing", {1, 0});
  EXPECT_EQ(std::dynamic_pointer_cast<Tile>(unknown), nullptr) << "an unknown identifier gives a plain cell";
}

TEST_F(GridTest, ScreenTextShowsTheGridCellByCell) {
  grid->setFrame(Rect(0, 0, 375, 200));  // the second row is only partly in view
  grid->selectItem(IndexPath(1, 1), false, ScrollPosition::none);
  grid->layoutIfNeeded();
  // Positions are written from 1, so the path {1, 0} reads "Cell 2.1". The second row starts at y
  // 192 and shows 8 points in a height of 200, which is enough for its cells to be listed.
  EXPECT_EQ(ScreenText::render(*grid),
            "CollectionView\n"
            "  ReusableView\n"
            "  Cell 2.1\n"
            "    Label \"App 1\"\n"
            "  Cell 2.2 selected\n"
            "    Label \"App 2\"\n"
            "  Cell 2.3\n"
            "    Label \"App 3\"\n"
            "  Cell 2.4\n"
            "    Label \"App 4\"\n"
            "  Cell 2.5\n"
            "    Label \"App 5\"\n");
}

TEST_F(GridTest, SelectionRules) {
  grid->selectItem(IndexPath(1, 1), false, ScrollPosition::none);
  EXPECT_TRUE(source->log.empty()) << "selecting in code tells no delegate";
  EXPECT_TRUE(grid->cellForItem({1, 1})->isSelected());

  source->allowSelection = false;
  // The refused tap leaves a "shouldSelect 1.2" in the log and no didSelect.
  EXPECT_FALSE(grid->tapItem({1, 2}));
  source->allowSelection = true;
  EXPECT_TRUE(grid->tapItem({1, 3}));
  EXPECT_EQ(source->log, (std::vector<std::string>{"shouldSelect 1.2", "shouldSelect 1.3", "didSelect 1.3"}));
  // With single selection the tapped item replaces 1.1, which had been selected in code.
  EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath>{{1, 3}}));

  grid->setAllowsMultipleSelection(true);
  grid->selectItem(IndexPath(1, 0), false, ScrollPosition::none);
  // The paths come in order of position, not of selection: 1.0 was added last and is listed first.
  EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath>{{1, 0}, {1, 3}}));
  grid->reloadData();
  EXPECT_TRUE(grid->indexPathsForSelectedItems().empty()) << "a reload clears the selection";
  // The reload clears the mark on the cell as well as the list of selected paths.
  EXPECT_FALSE(grid->cellForItem({1, 0})->isSelected());
}

TEST_F(GridTest, BatchUpdatesAreRecordedAndMoveTheSelection) {
  grid->selectItem(IndexPath(1, 4), false, ScrollPosition::none);
  bool completed = false;
  grid->performBatchUpdates(
      [&] {
        // The source changes inside the block, together with the updates that describe the change.
        // Afterwards the counts agree: five items less one is four, and section 2 is new with two.
        source->counts = {0, 4, 2};
        grid->deleteItems({{1, 0}});
        grid->insertSections({2});
        grid->reloadSections({0});
      },
      [&](bool finished) { completed = finished; });
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(completed);
  std::vector<ListUpdate> expected{{ListUpdate::Kind::deleteItems, {}, {{1, 0}}, true},
                                   {ListUpdate::Kind::insertSections, {2}, {}, true},
                                   {ListUpdate::Kind::reloadSections, {0}, {}, true}};
  // Compares the last three records, so whatever was recorded before the batch does not matter.
  // They are in the order of the calls.
  EXPECT_EQ(std::vector<ListUpdate>(grid->updates().end() - 3, grid->updates().end()), expected);
  // Item 1.0 before it was deleted, so the selected 1.4 is now 1.3.
  EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath>{{1, 3}}));
  EXPECT_EQ(grid->numberOfSections(), 3);

  grid->insertItems({{2, 0}});  // the source was not changed: counts do not match
  EXPECT_EQ(grid->updates().back().kind, ListUpdate::Kind::reloadData);
  // Inserting one item should have given three, but the source still says two. The grid reloads
  // and takes the source's count.
  EXPECT_EQ(grid->numberOfItems(2), 2);
}

// A layout that keeps room for a 44-point header to scroll away and snaps it in or out.
class SnappingLayout : public CollectionViewFlowLayout {
 public:
  Size collectionViewContentSize() const override {
    Size size = CollectionViewFlowLayout::collectionViewContentSize();
    // Makes the content at least 44 points higher than the view, so the offset can reach 44 even
    // with few items: 600 + 44 = 644 here. Longer content keeps its own height. The layout must be
    // attached to a collection view before this is asked.
    size.height = std::max(size.height, collectionView()->frame().height() + 44);
    return size;
  }
  Point targetContentOffset(Point proposed, Point) const override {
    if (proposed.y >= 44) return proposed;
    // Below 22 the drag comes to rest at 0, from 22 up to 44 it rests at 44, and from 44 on it
    // stays where it was proposed. The second argument plays no part.
    return {proposed.x, proposed.y < 22 ? 0.0 : 44.0};
  }
};

TEST_F(GridTest, CustomLayoutsSetTheContentSizeAndWhereDragsComeToRest) {
  auto snapping = std::make_shared<SnappingLayout>();
  grid->setCollectionViewLayout(snapping);
  grid->layoutIfNeeded();
  EXPECT_EQ(grid->contentSize().height, 644);

  // The drag ends at 30, which is past 22, so the layout sends it on to 44. It is still
  // decelerating until the run loop has run.
  EXPECT_TRUE(grid->drag({0, 30}));
  EXPECT_TRUE(grid->isDecelerating());
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(grid->isDecelerating());
  EXPECT_EQ(grid->contentOffset(), (Point{0, 44}));
}

// Scroll views

class ScrollLog : public ScrollViewDelegate {
 public:
  std::vector<std::string> log;
  bool snapBack = false;
  void scrollViewDidScroll(ScrollView& view) override {
    // Logged before the offset is set again, so the outer call's 150 stands before the 100 of the
    // call nested in it.
    log.push_back("didScroll " + ScreenText::number(view.contentOffset().y));
    // The nested call arrives with exactly 100, which is not above 100, so the recursion ends
    // after one step.
    if (snapBack && view.contentOffset().y > 100) view.setContentOffset({0, 100});  // re-enters at once
  }
  void scrollViewWillBeginDragging(ScrollView& view) override {
    // The flag is read inside the callback, which shows that the view already counts as dragging
    // when the delegate hears of it.
    log.push_back(std::string("willBeginDragging") + (view.isDragging() ? " dragging" : ""));
  }
  void scrollViewDidEndDragging(ScrollView& view, bool decelerate) override {
    log.push_back(std::string("didEndDragging ") + (decelerate ? "decelerate" : "stop") +
                  (view.isDecelerating() ? " decelerating" : ""));
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { log.emplace_back("didEndDecelerating"); }
};

TEST(ScrollViewTest, SettingTheOffsetReentersDidScrollSynchronously) {
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 100, 100));
  auto log = std::make_shared<ScrollLog>();
  scroll->setDelegate(log);
  scroll->setContentSize({100, 1000});
  log->snapBack = true;
  scroll->setContentOffset({0, 150});
  // Both entries are there as soon as setContentOffset returns, with no run loop involved, and the
  // offset set from inside the callback is the one that remains.
  EXPECT_EQ(log->log, (std::vector<std::string>{"didScroll 150", "didScroll 100"}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
  scroll->setContentOffset({0, 100});
  EXPECT_EQ(log->log.size(), 2u) << "the same offset again reports nothing";
}

TEST(ScrollViewTest, PagingDragDeceleratesToThePageOnTheRunLoop) {
  // These tests use no fixture, so this one puts a fresh main run loop with a manual clock in
  // place before the deceleration depends on it.
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 100, 100));
  auto log = std::make_shared<ScrollLog>();
  scroll->setDelegate(log);
  scroll->setContentSize({100, 500});
  scroll->setPagingEnabled(true);
  // A page is as high as the view, 100 points. The offset 130 is nearer to 100, but the forward
  // movement carries it on to 200.
  scroll->drag({0, 130}, {0, 1});  // moving on: the next page
  EXPECT_EQ(log->log, (std::vector<std::string>{"willBeginDragging dragging", "didScroll 130",
                                                "didEndDragging decelerate decelerating"}));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 200}));
  EXPECT_EQ(log->log.back(), "didEndDecelerating");

  scroll->scrollRectToVisible(Rect(0, 420, 10, 50), false);
  // The rectangle ends at y 470. Scrolling just far enough to show its lower edge in a view 100
  // high gives 370.
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 370}));
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(scroll->drag({0, 0}));
}

// Containers

class Pages : public PageViewControllerDataSource, public PageViewControllerDelegate {
 public:
  std::vector<std::shared_ptr<ViewController>> pages;
  std::vector<std::string> log;
  std::shared_ptr<ViewController> neighbour(ViewController& page, int step) {
    auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == &page; });
    // The difference of iterators is signed, so stepping back from the first page gives -1 and
    // then null, as stepping past the last one does. The page must be one of pages, since a page
    // that is not found would be counted from the end of the list.
    auto index = (it - pages.begin()) + step;
    return index >= 0 && index < static_cast<long>(pages.size()) ? pages[static_cast<std::size_t>(index)] : nullptr;
  }
  std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& page) override {
    return neighbour(page, -1);
  }
  std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController& page) override {
    return neighbour(page, 1);
  }
  std::optional<int> presentationCount(PageViewController&) override { return static_cast<int>(pages.size()); }
  // Stays at 0 whichever page is shown. The page control still reads 2/2 after a swipe, so the
  // pager keeps count of the page itself.
  std::optional<int> presentationIndex(PageViewController&) override { return 0; }
  void didFinishAnimating(PageViewController& pager, bool, const std::vector<std::shared_ptr<ViewController>>& previous,
                          bool completed) override {
    // Reads the first controller before and after the move, so neither list may be empty and both
    // pages need a title.
    log.push_back(*previous.front()->title() + " -> " + *pager.viewControllers().front()->title() +
                  (completed ? " completed" : ""));
  }
};

TEST_F(TableTest, PageViewControllerPagesThroughItsDataSource) {
  std::vector<std::string> lifecycle;
  auto pages = std::make_shared<Pages>();
  for (auto name : {"One", "Two"})
    pages->pages.push_back(std::make_shared<testing::RecordingController>(name, lifecycle));
  auto pager = std::make_shared<PageViewController>();
  pager->setDataSource(pages);
  pager->setDelegate(pages);
  pager->setViewControllers({pages->pages[0]}, PageViewController::NavigationDirection::forward, false);
  show(pager);
  // Drops what setting the first page and showing the pager recorded, which leaves the events of
  // the swipes.
  lifecycle.clear();

  // There is nothing before the first page, so the swipe fails and neither log gets an entry.
  EXPECT_FALSE(pager->swipe(PageViewController::NavigationDirection::reverse));
  EXPECT_TRUE(pager->swipe(PageViewController::NavigationDirection::forward));
  EXPECT_EQ(pages->log, (std::vector<std::string>{"One -> Two completed"}));
  EXPECT_EQ(pager->pageControl()->screenText(), "2/2");
  // The second page loads its view at the swipe and not earlier. The old page has disappeared and
  // left its parent before the new one is reported as appeared.
  EXPECT_EQ(lifecycle, (std::vector<std::string>{"Two.viewDidLoad", "One.viewWillDisappear", "Two.viewWillAppear",
                                                 "One.viewDidDisappear", "One.didMoveToNoParent", "Two.viewDidAppear",
                                                 "Two.didMoveToParent"}));
  EXPECT_FALSE(pager->swipe(PageViewController::NavigationDirection::forward));
}

TEST_F(TableTest, SlidingContainerRevealsAndClosesTheDrawer) {
  std::vector<std::string> lifecycle;
  auto sliding = std::make_shared<SlidingViewController>();
  auto menu = std::make_shared<testing::RecordingController>("Menu", lifecycle);
  auto top = std::make_shared<testing::RecordingController>("Top", lifecycle);
  sliding->setUnderLeftViewController(menu);
  sliding->setTopViewController(top);
  show(sliding);
  // The reveal amount is how far the top view moves to the right, so its left edge stands at 270
  // once the drawer is open.
  sliding->setAnchorRightRevealAmount(270);
  // The menu has been set but its view has not appeared: showing the container shows the top
  // screen alone.
  EXPECT_EQ(menu->appearance(), ViewController::Appearance::disappeared);

  sliding->anchorTopViewToRight(true);
  EXPECT_TRUE(sliding->isMenuShowing());
  EXPECT_EQ(top->view()->frame().minX(), 270);
  EXPECT_EQ(menu->appearance(), ViewController::Appearance::appeared);

  int closing = 0;
  // Watches this container alone, through the object passed in. The count further down shows that
  // the notification is posted once for the whole gesture, not for each of its steps.
  auto token =
      NotificationCenter::defaultCenter().addObserver(SlidingViewController::underLeftWillDisappearNotification,
                                                      sliding.get(), [&](const Notification&) { ++closing; });
  top->view()->addGestureRecognizer(sliding->panGesture());
  sliding->panGesture()->recognize(GestureRecognizer::State::began);
  sliding->panGesture()->setTranslation({-200, 0}, nullptr);
  sliding->panGesture()->recognize(GestureRecognizer::State::changed);
  // The top view follows the finger: 270 - 200 = 70. Nothing is decided until the gesture ends,
  // and released there the drawer closes.
  EXPECT_EQ(top->view()->frame().minX(), 70);
  sliding->panGesture()->recognize(GestureRecognizer::State::ended);
  EXPECT_FALSE(sliding->isMenuShowing());
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(menu->appearance(), ViewController::Appearance::disappeared);
  // Closing also takes the menu's view out of the view tree, so it can neither be drawn nor
  // tapped.
  EXPECT_EQ(menu->view()->superview(), nullptr);
}

// Beside the open drawer the top screen is covered: the screen does not list it, and the driver
// neither taps nor goes back in it. Closed, the drawer leaves it all as before.
TEST_F(TableTest, TheOpenDrawerCoversTheTopScreenForTheScreenAndTheDriver) {
  auto menu = std::make_shared<ViewController>();
  auto first = std::make_shared<ViewController>();
  auto second = std::make_shared<ViewController>();
  auto navigation = std::make_shared<NavigationController>(first);
  // A second screen on the stack gives "back" something to do, so its refusal below is due to the
  // drawer and not to an empty history.
  navigation->pushViewController(second, false);
  int menuTaps = 0, topTaps = 0;
  // Both screens get a button with the same title, so the two counters tell which one a tap
  // reached.
  for (const auto& [screen, taps] : {std::pair{menu, &menuTaps}, std::pair{second, &topTaps}}) {
    auto button = std::make_shared<Button>();
    button->setTitle("Logout");
    // The pointer is copied into the lambda by name, because a structured binding cannot be
    // captured directly before C++20. The counters it points to live until the test ends.
    button->addTarget(ControlEvent::touchUpInside, [taps = taps] { ++*taps; });
    screen->view()->addSubview(button);
  }
  auto sliding = std::make_shared<SlidingViewController>();
  sliding->setUnderLeftViewController(menu);
  sliding->setTopViewController(navigation);
  const auto window = show(sliding);
  sliding->anchorTopViewToRight(false);

  std::ostringstream out;
  InputDriver driver(out);
  // One button is listed although two have this title: the top screen with its navigation bar is
  // covered.
  EXPECT_EQ(ScreenText::render(*window), "Button \"Logout\"\n");
  EXPECT_TRUE(driver.execute("tap Logout")) << out.str();
  EXPECT_FALSE(driver.execute("back"));
  EXPECT_EQ(menuTaps, 1);
  EXPECT_EQ(topTaps, 0);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);

  // Half dragged open, both show.
  second->view()->addGestureRecognizer(sliding->panGesture());
  sliding->panGesture()->recognize(GestureRecognizer::State::began);
  sliding->panGesture()->setTranslation({-200, 0}, nullptr);
  sliding->panGesture()->recognize(GestureRecognizer::State::changed);
  // At 270 - 200 = 70 the top screen is uncovered again while the drawer has not closed yet. The
  // menu is listed first, then the navigation bar and the top screen's button.
  EXPECT_EQ(ScreenText::render(*window), "Button \"Logout\"\nNavigationBar < \"Back\"\nButton \"Logout\"\n");
  sliding->panGesture()->recognize(GestureRecognizer::State::ended);
  EXPECT_FALSE(sliding->isMenuShowing());
  EXPECT_TRUE(driver.execute("tap Logout")) << out.str();
  // With the drawer closed the same two commands reach the top screen: the tap counts there and
  // "back" pops the stack from two screens to one.
  EXPECT_TRUE(driver.execute("back")) << out.str();
  EXPECT_EQ(menuTaps, 1);
  EXPECT_EQ(topTaps, 1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The driver on a list screen

class MenuScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  std::shared_ptr<TableView> table = std::make_shared<TableView>();
  std::vector<std::string> chosen;
  void loadView() override {
    // Must come first, since the table is added to the view that the base class makes.
    ViewController::loadView();
    table->setAccessibilityIdentifier("menu");
    table->setFrame(Rect(0, 44, 320, 200));
    view()->addSubview(table);
  }
  void viewDidLoad() override {
    setTitle("Menu");
    // Registered before the table gets its source, because cellForRowAt uses the dequeued cell
    // without a null check and relies on this identifier being known.
    table->registerCellClass<TableViewCell>("MenuTableCell");
    // shared_from_this needs a shared_ptr that already owns the screen, so this cannot move into
    // the constructor. The cast is needed because it returns the base type.
    auto self = std::dynamic_pointer_cast<MenuScreen>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
  }
  int numberOfSections(TableView&) override { return 2; }
  int numberOfRowsInSection(TableView&, int section) override { return section == 0 ? 2 : 6; }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView, IndexPath path) override {
    auto cell = tableView.dequeueReusableCell("MenuTableCell", path);
    cell->textLabel()->setText("Item " + std::to_string(path.section + 1) + "." + std::to_string(path.item + 1));
    return cell;
  }
  // Without header heights the rows alone fill the table, which keeps the count of visible rows
  // simple.
  std::optional<double> heightForHeaderInSection(TableView&, int) override { return 0; }
  void didSelectRowAt(TableView&, IndexPath path) override { chosen.push_back(path.toString()); }
};

TEST_F(TableTest, DriverPicksAndScrollsRowsAndShowsThemRowByRow) {
  auto screen = std::make_shared<MenuScreen>();
  show(std::make_shared<NavigationController>(screen));
  std::ostringstream out;
  InputDriver driver(out);
  // A single number counts rows across sections: section 1 has two rows, so the third is the first
  // of section 2, path 1.0.
  EXPECT_TRUE(driver.execute("select 3"));
  EXPECT_TRUE(driver.execute("select 2.5"));  // out of view at first: scrolled to
  EXPECT_EQ(screen->chosen, (std::vector<std::string>{"1.0", "1.4"}));
  EXPECT_FALSE(driver.execute("select 3.1"));
  EXPECT_TRUE(driver.execute("scroll up"));
  // The first scroll up reached the top again; with nothing left above, the second one is refused.
  EXPECT_FALSE(driver.execute("scroll up"));
  // Drops the output of the commands so far, so the comparison below sees the echo and the text of
  // this one.
  out.str("");
  EXPECT_TRUE(driver.execute("screen"));
  // A height of 200 holds four rows of 44 and 24 points of a fifth, so five of the eight rows are
  // listed. The numbers start again at 1 in the second section.
  EXPECT_EQ(out.str(),
            "> screen\n"
            "NavigationBar \"Menu\"\n"
            "TableView #menu\n"
            "  Cell 1.1 \"Item 1.1\"\n"
            "  Cell 1.2 \"Item 1.2\"\n"
            "  Cell 2.1 \"Item 2.1\"\n"
            "  Cell 2.2 \"Item 2.2\"\n"
            "  Cell 2.3 \"Item 2.3\"\n");
}

}  // namespace
}  // namespace platform::ui
