// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/session/ApplicationListModel.h"
#include "app/session/ReviewWorkflowModel.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/store/ReviewStepCell.h"
#include "app/store/ReviewStepsCollectionViewController.h"
#include "app/store/TestTableViewCell.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/Nib.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

// Checks the strip of review steps: its tags, the marked one, what a tap reports, and the sizes
// and insets. The delegate supplies the selected step and records the keys of the tapped ones.
// Tests that need steps call loadSteps() first, then shownStrip() to lay the strip out, and tags()
// reads back titles and marks. The last test is separate and covers a table cell loaded from its
// interface file.
struct StripDelegate : ReviewStepsCollectionViewControllerDelegate {
  std::shared_ptr<const ReviewStep> selected;
  std::vector<std::string> reported;  // keys
  std::shared_ptr<const ReviewStep> selectedReviewStep() const override { return selected; }
  void reviewStepSelected(const std::shared_ptr<const ReviewStep>& step) override { reported.push_back(step->key()); }
};

class ReviewStepsStripTest : public platform::ui::testing::UiTest {
 protected:
  // Members are initialised before the constructor body runs, so strip and delegate both exist
  // here.
  ReviewStepsStripTest() { strip->setDelegate(delegate); }

  /// A catalogue whose workflow has these steps (uuid, title), after the shared "All" and "AssignedToMe".
  void loadSteps(const std::vector<std::pair<std::string, std::string>>& steps) {
    std::vector<ReviewWorkflowModel::Step> models;
    models.reserve(steps.size());
    for (const auto& [uuid, title] : steps) {
      models.push_back(std::make_shared<ReviewWorkflowStepModel>(
          ReviewWorkflowStepModel::initWithJson({{"uuid", uuid}, {"name", title}})));
    }
    // The workflow is in place before the list is built with the session. The list has no apps, so
    // the tags in these tests cannot come from app entries.
    session->workflow = std::make_shared<ReviewWorkflowModel>(true, models);
    session->list = ApplicationListModel::initWithJson(nlohmann::json::parse(R"({"results":[]})"), session);
  }
  // Sets the traits and the frames before reloading, so that the cells are made for the final
  // layout. The width of 400 is the one the centring test calculates with.
  std::shared_ptr<platform::ui::CollectionView> shownStrip(platform::ui::TraitCollection traits) {
    auto window = show(strip);
    window->setTraitCollection(traits);
    strip->view()->setFrame(platform::ui::Rect(0, 0, 400, 32));
    strip->collectionView()->setFrame(platform::ui::Rect(0, 0, 400, 32));
    strip->collectionView()->reloadData();
    strip->collectionView()->layoutIfNeeded();
    return strip->collectionView();
  }
  // Reads visible items only: a tag beyond the strip's 400 points would be absent from the result,
  // not reported as unselected.
  std::vector<std::pair<std::string, bool>> tags() {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& item : strip->collectionView()->indexPathsForVisibleItems()) {
      auto cell = std::dynamic_pointer_cast<ReviewStepCell>(strip->collectionView()->cellForItem(item));
      out.emplace_back(cell->tagLabel->text().value_or(""), cell->isReviewStepSelected());
    }
    return out;
  }

  std::shared_ptr<catalogtest::FakeCatalogSession> session = catalogtest::makeFakeSession();
  std::shared_ptr<ReviewStepsCollectionViewController> strip =
      std::make_shared<ReviewStepsCollectionViewController>(session);
  std::shared_ptr<StripDelegate> delegate = std::make_shared<StripDelegate>();
};

TEST_F(ReviewStepsStripTest, EmptyWithoutCatalogue) {
  auto grid = shownStrip(platform::ui::TraitCollection::phonePortrait());
  EXPECT_EQ(grid->numberOfItems(0), 0);
  // There is no step behind this item, so the size is the fallback of 95 × 26.
  EXPECT_EQ(strip->itemSize({0, 0}), (platform::ui::Size{95, 26}));
}

TEST_F(ReviewStepsStripTest, MarksTheSelectedStepByKeyAndReportsTaps) {
  loadSteps({{"s1", "Check"}, {"s2", "Sign-off"}});
  // The key joins uuid and title, so "s1:<|||>:Check again" does not match "s1:<|||>:Check" and no
  // tag is marked.
  delegate->selected = std::make_shared<const ReviewStep>("s1", "Check again");  // same uuid, other title
  shownStrip(platform::ui::TraitCollection::phonePortrait());
  const std::string all = localizedStringForKey("All");
  const std::string mine = localizedStringForKey("AssignedToMe");
  using Tags = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(tags(), (Tags{{all, false}, {mine, false}, {"Check", false}, {"Sign-off", false}}));

  delegate->selected = std::make_shared<const ReviewStep>("s1", "Check");
  // The reload makes the strip take up the delegate's new selection.
  strip->collectionView()->reloadData();
  EXPECT_EQ(tags(), (Tags{{all, false}, {mine, false}, {"Check", true}, {"Sign-off", false}}));

  // Moves the mark to "All" although the delegate still answers "Check". It reports nothing to the
  // delegate: the list checked at the end of the test holds the tapped step alone.
  strip->select(ReviewStep::all());
  EXPECT_EQ(tags(), (Tags{{all, true}, {mine, false}, {"Check", false}, {"Sign-off", false}}));
  auto tag = std::dynamic_pointer_cast<ReviewStepCell>(strip->collectionView()->cellForItem({0, 0}));
  EXPECT_EQ(tag->tagLabel->backgroundColor(), tag->tagColor);
  EXPECT_EQ(tag->tagLabel->textColor(), platform::Color::whiteColor());
  EXPECT_EQ(tag->tagLabel->layer().borderWidth, 1);

  // Items 0 and 1 are the shared steps, so the workflow's own start at 2 and item 3 is "Sign-off".
  strip->collectionView()->tapItem({0, 3});
  EXPECT_EQ(delegate->reported, (std::vector<std::string>{"s2:<|||>:Sign-off"}));
}

TEST_F(ReviewStepsStripTest, ItemsAreTheTitleWidthPlusPaddingAtLeastFifty) {
  // 11-point font: 5.5 points a character.
  loadSteps({{"a", "Check"}, {"b", "Legal review"}});
  EXPECT_EQ(strip->itemSize({0, 2}), (platform::ui::Size{50, 26}));  // 27.5 → 27 + 16 = 43
  EXPECT_EQ(strip->itemSize({0, 3}), (platform::ui::Size{82, 26}));  // 66 + 16
  // Only items 0 to 3 exist here, so item 9 gets the fallback size.
  EXPECT_EQ(strip->itemSize({0, 9}), (platform::ui::Size{95, 26}));
}

TEST_F(ReviewStepsStripTest, RegularWidthCentresTheTagsCompactStartsAtFive) {
  loadSteps({{"a", "Check"}});
  auto compact = shownStrip(platform::ui::TraitCollection::phonePortrait());
  EXPECT_EQ(strip->sectionInsets(*compact, 0), (platform::ui::EdgeInsets{3, 5, 3, 5}));

  auto regular = shownStrip(platform::ui::TraitCollection::pad());
  double total = 0;
  // Three tags, the two shared ones and "Check", with two gaps of 8 between them. Tags adding up
  // to 200, for instance, would make a total of 216 and leave (400 - 216) / 2 = 92 on either side.
  for (int item = 0; item < 3; ++item) total += strip->itemSize({0, item}).width;
  total += 2 * 8;
  const double side = (400 - total) / 2;
  EXPECT_EQ(strip->sectionInsets(*regular, 0), (platform::ui::EdgeInsets{0, side, 0, side}));
  // Each tag is at least 50 wide, so the total is at least 3 × 50 + 16 = 166 and the inset at most
  // (100 - 166) / 2 = -33.
  regular->setFrame(platform::ui::Rect(0, 0, 100, 32));
  EXPECT_LT(strip->sectionInsets(*regular, 0).left, 0);  // wider than its view: not clamped
}

TEST(TestTableViewCellTest, ComesFromItsInterfaceFileWithItsLabelHeldByTheCell) {
  // Starts with no interface files registered, so the exists() check below shows that fromNib()
  // itself provided the file.
  platform::ui::Nib::resetForTesting();
  auto cell = TestTableViewCell::fromNib();
  EXPECT_TRUE(platform::ui::Nib::exists(TestTableViewCell::kReuseIdentifier));
  EXPECT_EQ(cell->reuseIdentifier(), TestTableViewCell::kReuseIdentifier);
  // The outlet is a weak_ptr; locking it gives the test a strong reference that keeps the label
  // alive after it leaves its superview.
  auto label = cell->testLabel.lock();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->superview(), cell->contentView());
  // The outlet does not keep a label that the cell let go.
  label->removeFromSuperview();
  // Releases the test's own reference, the last one left, without which the outlet could not
  // expire.
  label.reset();
  EXPECT_TRUE(cell->testLabel.expired());
}

}  // namespace
}  // namespace brenvold
