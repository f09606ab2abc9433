// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/store/HidingSearchBarCollectionViewFlowLayout.h"
#include "app/store/SearchComponent.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using platform::ui::Point;
using platform::ui::SearchBar;

/// A page with a grid whose first section has the scrolling search header.
class SearchPage : public platform::ui::ViewController,
                   public platform::ui::CollectionViewDataSource,
                   public HidingSearchBarCollectionViewFlowLayoutDelegate {
 public:
  std::shared_ptr<HidingSearchBarCollectionViewFlowLayout> layout =
      std::make_shared<HidingSearchBarCollectionViewFlowLayout>();
  std::shared_ptr<platform::ui::CollectionView> grid =
      std::make_shared<platform::ui::CollectionView>(platform::ui::Rect(0, 0, 320, 400), layout);
  // Null until search() builds it on its first call, which is why shouldSnapSearchBar() tests it
  // before asking for the bar.
  std::shared_ptr<SearchComponent> component;
  // The texts handed to the search callback, in order. A cleared search is recorded as nullopt, so
  // tests read back() to see what the page was told last.
  std::vector<std::optional<std::string>> searched;
  bool refreshing = false;
  int items = 4;

  // Casts shared_from_this(), so the page must already be owned by a shared_ptr when its view
  // loads. The cell and header kinds are registered before the data source is set, because the
  // data source dequeues them by identifier.
  void loadView() override {
    platform::ui::ViewController::loadView();
    view()->addSubview(grid);
    grid->registerCell("Tile", [] { return std::make_shared<platform::ui::CollectionViewCell>(); });
    grid->registerSupplementaryView(platform::ui::CollectionView::elementKindSectionHeader,
                                    SearchBarHeaderReuseableView::kReuseIdentifier,
                                    [] { return SearchBarHeaderReuseableView::fromNib(); });
    grid->setDataSource(std::static_pointer_cast<SearchPage>(shared_from_this()));
    layout->setHeaderReferenceSize({320, SearchComponent::kHeaderHeight});
    layout->setDelegate(std::static_pointer_cast<SearchPage>(shared_from_this()));
    layout->configure();
  }
  // Builds the component on the first call and returns the same one afterwards. The callback holds
  // the page weakly: the page owns the component, so a strong capture would tie the two into a
  // cycle and neither would be released.
  std::shared_ptr<SearchComponent> search() override {
    if (!component) {
      std::weak_ptr<SearchPage> weak = std::static_pointer_cast<SearchPage>(shared_from_this());
      component = SearchComponent::create(
          weak,
          [weak](const std::optional<std::string>& text) {
            if (auto self = weak.lock()) self->searched.push_back(text);
          },
          grid);
    }
    return component;
  }
  platform::ui::Size itemSize() override { return {150, 190}; }
  // The layout's delegate answer that permits snapping: a search text is present and no refresh is
  // running. A component without a bar counts as no text.
  bool shouldSnapSearchBar() const override {
    return !refreshing && component && component->searchBar() && !component->searchBar()->text().empty();
  }
  int numberOfItemsInSection(platform::ui::CollectionView&, int) override { return items; }
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& view,
                                                                  platform::ui::IndexPath indexPath) override {
    return view.dequeueReusableCell("Tile", indexPath);
  }
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& view, const std::string& kind, platform::ui::IndexPath indexPath) override {
    auto header = std::dynamic_pointer_cast<SearchBarHeaderReuseableView>(
        view.dequeueReusableSupplementaryView(kind, SearchBarHeaderReuseableView::kReuseIdentifier, indexPath));
    // Runs while the grid lays out its header, so the scrollable bar reaches the component by
    // layout and not at construction.
    search()->searchBarScrollable = header->searchBar;
    return header;
  }
};

class SearchComponentTest : public platform::ui::testing::UiTest {
 protected:
  // The grid is laid out before the component is fetched, so the header has been dequeued and its
  // bar handed over by the time a test body starts.
  SearchComponentTest() {
    window = show(page);
    page->grid->layoutIfNeeded();
    component = page->search();
  }
  // Changes the width class on a copy of the window's traits and sets the copy back. Tests then
  // call updateMode() or updateSearchBar() to have the component act on the new width.
  void setWidth(platform::ui::UserInterfaceSizeClass sizeClass) {
    auto traits = window->traitCollection();
    traits.horizontalSizeClass = sizeClass;
    window->setTraitCollection(traits);
  }

  std::shared_ptr<SearchPage> page = std::make_shared<SearchPage>();
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<SearchComponent> component;
  // This bar and the next belong to no view. A test assigns them to the component to make a
  // placement available, while the grid's own header supplies the scrollable bar.
  std::shared_ptr<SearchBar> headerBar = std::make_shared<SearchBar>();
  std::shared_ptr<SearchBar> navigationBar = std::make_shared<SearchBar>();
};

TEST_F(SearchComponentTest, ModeFollowsTheWidthAndTheAvailableBars) {
  using SC = platform::ui::UserInterfaceSizeClass;
  struct Case {
    SC width;
    bool navigationAllowed;
    bool headerBar;
    SearchMode mode;
  };
  // At regular width the navigation bar wins if allowed, and without it the mode is scrollable
  // even though a header bar exists. At compact width the header bar decides between header and
  // scrollable. An unspecified width behaves like compact.
  const Case cases[] = {
      {SC::regular, true, true, SearchMode::inNavigationBar}, {SC::regular, false, true, SearchMode::scrollable},
      {SC::compact, true, false, SearchMode::scrollable},     {SC::compact, true, true, SearchMode::header},
      {SC::unspecified, true, true, SearchMode::header},
  };
  for (const auto& c : cases) {
    setWidth(c.width);
    component->shouldSupportInNavigationBar = c.navigationAllowed;
    component->searchBarHeader = c.headerBar ? headerBar : nullptr;
    component->updateMode();
    EXPECT_EQ(component->mode(), c.mode) << static_cast<int>(c.width) << c.navigationAllowed << c.headerBar;
  }
}

TEST_F(SearchComponentTest, TextTravelsWithTheBarInUse) {
  component->searchBarHeader = headerBar;
  component->searchBarInNavigationBar = navigationBar;
  component->updateSearchBar();  // compact with a header bar
  ASSERT_EQ(component->searchBar(), headerBar);
  headerBar->enterText("mail");
  EXPECT_EQ(component->searchText(), "mail");

  // Counted before the repeated assignment, since comparing back() alone would not reveal a second
  // "mail".
  const auto calls = page->searched.size();
  component->setSearchBar(headerBar);  // the same bar again: nothing
  EXPECT_EQ(page->searched.size(), calls);

  // Widening moves the search from the header bar to the navigation bar, and the typed text has to
  // appear in the new bar.
  setWidth(platform::ui::UserInterfaceSizeClass::regular);
  component->updateSearchBar();
  EXPECT_EQ(component->searchBar(), navigationBar);
  EXPECT_EQ(navigationBar->text(), "mail");
  EXPECT_EQ(page->searched.back(), "mail");

  setWidth(platform::ui::UserInterfaceSizeClass::compact);
  component->updateSearchBar();
  EXPECT_EQ(component->searchBar(), headerBar);
  EXPECT_EQ(headerBar->text(), "mail");
  // The second argument decides whether the page is told. Here the text goes but the page's last
  // record stays "mail"; the next call, on a search already empty, still reports nullopt.
  component->clearSearch(false, false);
  EXPECT_EQ(headerBar->text(), "");
  EXPECT_EQ(component->searchText(), std::nullopt);
  EXPECT_EQ(page->searched.back(), "mail");  // not notified
  component->clearSearch(false, true);
  EXPECT_EQ(page->searched.back(), std::nullopt);
}

TEST_F(SearchComponentTest, BarTakenFromAnotherComponentBringsItsText) {
  // Has an empty callback and no grid, so what is typed while it owns the bar does not reach the
  // page's record.
  auto other = SearchComponent::create(page, {}, nullptr);
  other->setSearchBar(navigationBar);
  navigationBar->enterText("maps");
  ASSERT_EQ(other->searchText(), "maps");

  // A bar serves one component at a time: taking it leaves the other without a bar, and the text
  // already in it is adopted and reported to the page.
  component->setSearchBar(navigationBar);
  EXPECT_EQ(other->searchBar(), nullptr);
  EXPECT_EQ(component->searchText(), "maps");
  EXPECT_EQ(page->searched.back(), "maps");
  // Typing now reaches the new owner alone. The former owner keeps "maps", the text it had when
  // the bar left.
  navigationBar->enterText("mapsx");
  EXPECT_EQ(component->searchText(), "mapsx");
  EXPECT_EQ(other->searchText(), "maps");
}

TEST_F(SearchComponentTest, SwitchingPlacementMovesTheHiddenHeader) {
  component->searchBarHeader = headerBar;
  component->searchBarInNavigationBar = navigationBar;
  // header → scrollable without text: the header starts hidden.
  component->updateSearchBar();
  // With no header bar left, compact width falls back to scrollable, and the empty search scrolls
  // the grid down by exactly the header's height.
  component->searchBarHeader = nullptr;
  component->updateSearchBar();
  ASSERT_EQ(component->mode(), SearchMode::scrollable);
  EXPECT_EQ(page->grid->contentOffset().y, SearchComponent::kHeaderHeight);

  // scrollable at the hidden offset → navigation bar: back to the top.
  setWidth(platform::ui::UserInterfaceSizeClass::regular);
  component->updateSearchBar();
  EXPECT_EQ(page->grid->contentOffset().y, 0);

  // … at another offset nothing moves.
  setWidth(platform::ui::UserInterfaceSizeClass::compact);
  component->updateSearchBar();
  page->grid->setContentOffset({0, 20});
  setWidth(platform::ui::UserInterfaceSizeClass::regular);
  component->updateSearchBar();
  EXPECT_EQ(page->grid->contentOffset().y, 20);

  // → scrollable with a text: the offset stays.
  navigationBar->enterText("mail");
  // The same move to scrollable as at the start of the test, but a text is now present, so the
  // grid must not be scrolled to hide the bar that shows it.
  setWidth(platform::ui::UserInterfaceSizeClass::compact);
  component->updateSearchBar();
  EXPECT_EQ(page->grid->contentOffset().y, 20);
}

TEST_F(SearchComponentTest, ToggleShowsAndFocusesOrClearsAndDismissesHalfASecondLater) {
  component->updateSearchBar();
  // Scrolls the header out of view, and the layout makes the visible elements follow the new
  // offset before visibility is asked.
  page->grid->setContentOffset({0, 300});
  page->grid->layoutIfNeeded();
  ASSERT_FALSE(component->isSearchBarVisible());
  component->toggleSearch(false);
  EXPECT_EQ(page->grid->contentOffset().y, 0);
  // The header is laid out again at the top before its bar is fetched, because the bar comes from
  // the header view on screen.
  page->grid->layoutIfNeeded();
  auto bar = component->searchBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isFirstResponder());
  // Showing the bar is immediate but focus comes through the run loop, so time is moved on by the
  // half second instead of waiting.
  platform::RunLoop::main().advance(platform::Seconds(0.5));
  EXPECT_TRUE(bar->isFirstResponder());

  bar->enterText("mail");
  ASSERT_TRUE(component->isSearchBarVisible());
  // With the bar visible the same call does the reverse: it clears the text, reports nullopt,
  // hides the header and gives up focus, here without any delay.
  component->toggleSearch(false);
  EXPECT_EQ(page->searched.back(), std::nullopt);
  EXPECT_EQ(page->grid->contentOffset().y, SearchComponent::kHeaderHeight);
  EXPECT_FALSE(bar->isFirstResponder());
}

TEST_F(SearchComponentTest, DragsSnapTheHeaderByPanDirectionOnlyWithASearchText) {
  component->updateSearchBar();
  // Lies between the two thresholds, 0.2 and 0.8 of the header's height, so one proposed offset
  // snaps open on a downward pan and shut on an upward one.
  const double proposed = 0.3 * SearchComponent::kHeaderHeight;
  const auto pan = page->grid->panGestureRecognizer();
  struct Case {
    double translation;
    bool text;
    bool refreshing;
    double expected;
  };
  // The last two rows switch snapping off through shouldSnapSearchBar(), once by an empty text and
  // once by a refresh, and then the proposed offset comes back unchanged.
  const Case cases[] = {
      {+10, true, false, 0},                               // down: 0.3 < 0.8
      {-10, true, false, SearchComponent::kHeaderHeight},  // up: 0.3 ≥ 0.2
      {-10, false, false, proposed},
      {+10, true, true, proposed},
  };
  for (const auto& c : cases) {
    component->searchBar()->setText(c.text ? "mail" : "");
    page->refreshing = c.refreshing;
    pan->setTranslation({0, c.translation}, nullptr);
    // The x of 7 must pass through untouched, as snapping concerns the vertical offset alone.
    EXPECT_EQ(page->layout->targetContentOffset({7, proposed}, {0, 0}), (Point{7, c.expected}));
  }
  EXPECT_EQ(page->layout->targetContentOffset({0, 60}, {0, 0}), (Point{0, 60}));  // past the header
}

TEST_F(SearchComponentTest, LayoutKeepsRoomToHideTheHeaderAndUsesDeviceSizesWithoutDelegate) {
  component->updateSearchBar();
  // One tile of 190 points does not fill the 400 point grid. The content must still be at least a
  // header taller than the grid, or there would be no distance to scroll the header away.
  page->items = 1;
  page->grid->reloadData();
  page->grid->layoutIfNeeded();
  EXPECT_GE(page->layout->collectionViewContentSize().height, 400 + SearchComponent::kHeaderHeight);
  EXPECT_EQ(page->layout->minimumInteritemSpacing(), 16);
  EXPECT_EQ(page->layout->minimumLineSpacing(), 20);
  EXPECT_EQ(page->layout->sectionInset(), (platform::ui::EdgeInsets{8, 16, 8, 16}));
  EXPECT_EQ(page->layout->itemSize(), (platform::ui::Size{150, 190}));

  // Has neither delegate nor grid, so configure() takes the tile size from the current device. It
  // is called again after the device changes, and the size follows.
  HidingSearchBarCollectionViewFlowLayout plain;
  plain.configure();
  EXPECT_EQ(plain.itemSize().height, 190);
  platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
  plain.configure();
  EXPECT_EQ(plain.itemSize(), (platform::ui::Size{163.5, 190}));
}

}  // namespace
}  // namespace brenvold
