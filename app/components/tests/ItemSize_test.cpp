// SPDX-License-Identifier: Apache-2.0
#include "app/components/ItemSize.h"

#include <gtest/gtest.h>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvold {
namespace {

using platform::ui::CollectionView;
using platform::ui::CollectionViewFlowLayout;
using platform::ui::CollectionViewLayout;
using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;

// Each case builds a flow layout inside a collection view and asks a rule for its item size. A
// divided rule takes section insets, spacing and, with several columns, content insets off the
// width, then shares the rest out among the columns.
TEST(ItemSizeTest, SizeInFlowLayoutOfAView) {
  struct Case {
    const char* what;
    ItemSize rule;
    double viewWidth;
    double insetLeft, insetRight, spacing, contentLeft, contentRight;
    std::optional<double> width;
    Size expected;
  };
  // The width comes out as the largest whole number below the exact share. Three columns in 375
  // leave 375 - 48 - 48 = 279, a share of 93, so 92. With content insets of 5 and 5, two gaps take
  // another 20: 259 / 3 is 86.3, so 86.
  const Case cases[] = {
      {"3 columns, square", ItemSize::divided(3, ItemSize::SameAsWidth{}), 375, 24, 24, 24, 0, 0, {}, {92, 92}},
      {"1 column: content insets and spacing not taken",
       ItemSize::divided(1, 44.0),
       375,
       16,
       16,
       10,
       10,
       10,
       {},
       {342, 44}},
      {"content insets counted once per gap", ItemSize::divided(3, 10.0), 375, 24, 24, 24, 5, 5, {}, {86, 10}},
      {"a given width stands in for the view's",
       ItemSize::divided(2, ItemSize::SameAsWidth{}),
       375,
       0,
       0,
       10,
       0,
       0,
       200.0,
       {94, 94}},
      {"exact fit rounds down", ItemSize::divided(2, 1.0), 200, 0, 0, 0, 0, 0, {}, {99, 1}},
      {"constant ignores the layout", ItemSize::constant({120, 80}), 375, 24, 24, 24, 9, 9, {}, {120, 80}},
  };
  for (const auto& c : cases) {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // The insets are given in the order top, left, bottom, right. Only the horizontal ones vary,
    // as they alone bear on the width.
    layout->setSectionInset(EdgeInsets{0, c.insetLeft, 0, c.insetRight});
    layout->setMinimumInteritemSpacing(c.spacing);
    auto view = std::make_shared<CollectionView>(Rect(0, 0, c.viewWidth, 600), layout);
    view->setContentInset(EdgeInsets{0, c.contentLeft, 0, c.contentRight});
    view->layoutIfNeeded();  // the layout learns its view
    ASSERT_EQ(layout->collectionView(), view);
    EXPECT_EQ(c.rule.size(*layout, c.width), c.expected) << c.what;
  }
}

TEST(ItemSizeTest, LayoutWithoutViewOrNotFlow) {
  CollectionViewFlowLayout detached;
  // With no view the width counts as 0: (0 - 10) / 2 is -5, and the next whole number below is -6.
  // Negative results are not clamped.
  EXPECT_EQ(ItemSize::divided(2, 5.0).size(detached).width, -6) << "width 0 less the spacing of 10";
  // A given width makes up for the missing view: (101 - 10) / 2 is 45.5, so 45.
  EXPECT_EQ(ItemSize::divided(2, 5.0).size(detached, 101.0), (Size{45, 5}));

  auto plain = std::make_shared<CollectionViewLayout>();
  auto view = std::make_shared<CollectionView>(Rect(0, 0, 300, 300), plain);
  view->setContentInset(EdgeInsets{0, 20, 0, 20});
  view->layoutIfNeeded();
  // A layout that is no flow layout has no section insets or spacing to read, and the content
  // insets are left alone too: 300 / 3 is 100, so 99.
  EXPECT_EQ(ItemSize::divided(3, ItemSize::SameAsWidth{}).size(*plain), (Size{99, 99})) << "nothing taken off";
}

}  // namespace
}  // namespace brenvold
