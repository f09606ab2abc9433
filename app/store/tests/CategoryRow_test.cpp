// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/config/ColorHex.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/store/AppInventoryCategorySectionViewCell.h"
#include "app/store/CategoryHeaderReuseableView.h"
#include "app/store/LabelTruncation.h"
#include "app/store/tests/StoreTestSupport.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/ui/Nib.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

using storetest::TestVersion;
using storetest::TilePage;
namespace A = ActionType;
namespace CS = platform::ui::ControlState;

// Hosts a category row in the fixture's window. The row has its own horizontal grid of tiles and
// passes taps to the page it was given, so the tests read the results from the page's records.
class CategoryRowTest : public storetest::TilePageTest {
 protected:
  // Registers the detail segue for the page type, with an empty controller as destination, so a
  // tap on a tile can run it. The row already exists here because member initializers run before
  // the constructor's body.
  CategoryRowTest() {
    platform::ui::Storyboard::registerSegue<TilePage>(
        AppInventoryCategorySectionViewCell::kDetailSegue,
        {platform::ui::SegueKind::modal, [] { return std::make_shared<platform::ui::ViewController>(); }});
    window->addSubview(row);
  }
  // Lays the grid out first, because its cells exist only after a layout. The result is null when
  // there is no cell at that place or it has another type, so callers assert it before use.
  std::shared_ptr<AppInventoryCollectionViewCell> tileAt(int item) {
    row->collectionView->layoutIfNeeded();
    return std::dynamic_pointer_cast<AppInventoryCollectionViewCell>(row->collectionView->cellForItem({0, item}));
  }

  std::shared_ptr<AppInventoryCategorySectionViewCell> row = AppInventoryCategorySectionViewCell::fromNib();
};

// Covers both ways a tile can be tapped: its button performs the action on the page, while the
// rest of the tile opens the details.
TEST_F(CategoryRowTest, TilesActThroughTheContainingPage) {
  auto mail = makeVersion("RELEASE", {A::install, A::approve});
  auto maps = makeVersion("RELEASE", {A::open});
  row->show("Office", {mail, maps}, page, session);
  EXPECT_EQ(row->collectionView->numberOfItems(0), 2);
  auto tile = tileAt(1);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->actionButton->titleForState(CS::normal), "Open");
  tile->actionButton->tap();
  ASSERT_EQ(page->performed.size(), 1u);
  // The second version's tile was tapped, so this proves that the action carries the tapped tile's
  // own version and not the row's first one.
  EXPECT_EQ(page->performed[0].second, maps);

  row->collectionView->tapItem({0, 0});
  ASSERT_EQ(page->prepared.size(), 1u);
  EXPECT_EQ(page->prepared[0].first, "AppDetailViewSegue");
  // The segue's sender is the tile itself. std::any_cast needs exactly this shared pointer type
  // and throws for another one, even for a base class.
  EXPECT_EQ(std::any_cast<std::shared_ptr<AppInventoryCollectionViewCell>>(page->prepared[0].second), tileAt(0));

  // Showing the row again replaces its content, so the two earlier tiles are gone instead of being
  // added to.
  row->show("Empty", {}, page, session);
  EXPECT_EQ(row->collectionView->numberOfItems(0), 0);
}

// A row without a page still shows tiles, but they get no delegate and therefore no action title.
// The fixture's page is never given to the row, and its empty records show that no tap found
// another way to it.
TEST_F(CategoryRowTest, WithoutContainingPageTilesDoNothing) {
  auto mail = makeVersion("RELEASE", {A::install, A::approve});
  row->show("Office", {mail}, nullptr, session);
  auto tile = tileAt(0);
  ASSERT_TRUE(tile);
  EXPECT_FALSE(tile->delegate());
  EXPECT_EQ(tile->actionButton->titleForState(CS::normal), std::nullopt);
  tile->actionButton->tap();
  tile->moreButton->tap();
  row->collectionView->tapItem({0, 0});
  EXPECT_TRUE(page->performed.empty());
  EXPECT_TRUE(page->prepared.empty());
  EXPECT_FALSE(page->presentedViewController());
}

// Tiles are matched by icon address. The image passed is null on purpose, because the match does
// not depend on whether loading worked.
TEST_F(CategoryRowTest, ArrivingIconReloadsOnlyTheTilesExpectingIt) {
  auto first = makeVersion("RELEASE", {A::install});
  first->setIconUrl("https://img.example/a.png");
  auto second = makeVersion("RELEASE", {A::install});
  second->setIconUrl("https://img.example/b.png");
  row->show("Office", {first, second}, page, session);
  // Called only for its layout, so the tiles exist before the updates are counted.
  tileAt(0);
  const auto before = row->collectionView->updates().size();
  // The row answers true even though no tile expects this address. The result therefore says
  // nothing about whether something was reloaded; the update count does.
  EXPECT_TRUE(row->imageLoaded(nullptr, "https://img.example/other.png"));
  EXPECT_EQ(row->collectionView->updates().size(), before);
  EXPECT_TRUE(row->imageLoaded(nullptr, "https://img.example/b.png"));
  ASSERT_EQ(row->collectionView->updates().size(), before + 1);
  // Section 0, item 1 is the second version, the only one with the b.png address.
  EXPECT_EQ(row->collectionView->updates().back().indexPaths, (std::vector<platform::ui::IndexPath>{{0, 1}}));
}

// The phone portrait traits give tiles 160 wide with spacing 8 and side insets 16; the pad traits
// give 176, 16 and 32. The top inset is 4 for both.
TEST_F(CategoryRowTest, TileMetricsFollowTheWidthClass) {
  struct Case {
    platform::ui::TraitCollection traits;
    double width, spacing, side;
  };
  for (const auto& c : {Case{platform::ui::TraitCollection::phonePortrait(), 160, 8, 16},
                        Case{platform::ui::TraitCollection::pad(), 176, 16, 32}}) {
    window->setTraitCollection(c.traits);
    // Called again by hand, because the metrics are worked out here from the window's traits,
    // which therefore have to be set first.
    row->awakeFromNib();
    auto layout =
        std::dynamic_pointer_cast<platform::ui::CollectionViewFlowLayout>(row->collectionView->collectionViewLayout());
    EXPECT_EQ(layout->itemSize().width, c.width);
    EXPECT_EQ(layout->minimumLineSpacing(), c.spacing);
    EXPECT_EQ(layout->sectionInset().left, c.side);
    EXPECT_EQ(layout->sectionInset().right, c.side);
    EXPECT_EQ(layout->sectionInset().top, 4);
  }
}

// A label 50 points wide holds ten characters a line. "abcdef ghijk" has twelve, needs 60 points
// and wraps after the space into two lines of 12 points, 24 in all.
TEST(LabelTruncation, TallerTextThanTheLabelIsTruncated) {
  // 10-point text: 5 points a character, 12 points a line.
  struct Case {
    std::optional<std::string> text;
    double height;
    bool truncated;
  };
  // The last two rows enclose the limit: 24 points of text fit a height of 24 but not one of 23.9.
  // Missing text is never truncated, not even in a label of height 0.
  const Case cases[] = {
      {std::nullopt, 0, false},
      {"abcd efgh", 12, false},     // one line of 45 points in 50
      {"abcdef ghijk", 24, false},  // two lines, exactly the label's height
      {"abcdef ghijk", 23.9, true},
  };
  for (const auto& c : cases) {
    platform::ui::Label label;
    label.setFont(platform::Font::systemFont(10));
    label.setFrame(platform::ui::Rect(0, 0, 50, c.height));
    label.setText(c.text);
    EXPECT_EQ(isTextTruncated(label), c.truncated) << c.text.value_or("<none>") << " in " << c.height;
  }
}

// Supplies the controller from which the header starts its segue. The source is null until a test
// sets it.
struct HeaderDelegate : CategoryHeaderReuseableViewDelegate {
  std::shared_ptr<platform::ui::ViewController> source;
  std::shared_ptr<platform::ui::ViewController> categoryHeaderSegueSource() override { return source; }
};

// The header cannot open a category by itself: it asks its delegate for a source controller and
// runs the segue there, with itself as the sender.
TEST_F(CategoryRowTest, HeaderShowsTheNameAndOpensTheCategory) {
  // Registered for TilePage because the delegate below returns the fixture's page as the source.
  platform::ui::Storyboard::registerSegue<TilePage>(
      CategoryHeaderReuseableView::kShowCategorySegue,
      {platform::ui::SegueKind::modal, [] { return std::make_shared<platform::ui::ViewController>(); }});
  auto header = CategoryHeaderReuseableView::fromNib();
  EXPECT_EQ(header->moreButton->titleForState(CS::normal), localizedStringForKey("Show All"));
  EXPECT_EQ(header->moreButton->titleColorForState(CS::normal), colorWithRGBHex(0x45A4FF));
  header->setCategoryName("Office");
  EXPECT_EQ(header->categoryNameLabel->text(), "Office");
  // Clearing the name must clear the label too, or a reused header would keep showing "Office".
  header->setCategoryName(std::nullopt);
  EXPECT_FALSE(header->categoryNameLabel->text());

  header->moreButton->tap();  // no delegate: nothing
  EXPECT_TRUE(page->prepared.empty());
  auto delegate = std::make_shared<HeaderDelegate>();
  delegate->source = page;
  // The local variable keeps the delegate alive until the tap, whichever way the header refers to
  // it.
  header->setDelegate(delegate);
  header->moreButton->tap();
  ASSERT_EQ(page->prepared.size(), 1u);
  EXPECT_EQ(page->prepared[0].first, "ShowCategorySegue");
  EXPECT_EQ(std::any_cast<std::shared_ptr<CategoryHeaderReuseableView>>(page->prepared[0].second), header);
}

}  // namespace
}  // namespace brenvold
