// SPDX-License-Identifier: Apache-2.0
#include "app/components/ViewLayout.h"

namespace brenvold {

// Builds layout constraints in two separate helpers. The first pins a subview to its parent and
// sets the matching frame at once, from the parent's bounds at the time of the call. The second
// makes a copy of a constraint with another multiplier.
void addPinnedSubview(platform::ui::View& view, const std::shared_ptr<platform::ui::View>& subview, double inset) {
  view.addSubview(subview);
  subview->setTranslatesAutoresizingMaskIntoConstraints(false);
  // One constant on all four edges moves the subview without shrinking it. With inset 10 in a 100
  // by 50 view, leading is 10 and trailing is 110, so the width stays 100.
  platform::ui::LayoutConstraint::activate({
      subview->leadingAnchor().constraintEqualTo(view.leadingAnchor(), inset),
      subview->trailingAnchor().constraintEqualTo(view.trailingAnchor(), inset),
      subview->topAnchor().constraintEqualTo(view.topAnchor(), inset),
      subview->bottomAnchor().constraintEqualTo(view.bottomAnchor(), inset),
  });
  // What the four constraints solve to.
  subview->setFrame({inset, inset, view.bounds().width(), view.bounds().height()});
}

std::shared_ptr<platform::ui::LayoutConstraint> withMultiplier(const platform::ui::LayoutConstraint& constraint,
                                                               double multiplier) {
  auto first = constraint.firstItem();
  auto second = constraint.secondItem();
  // A fixed width or height has no second item, so it ends here with null.
  if (!first || !second) return nullptr;
  return std::make_shared<platform::ui::LayoutConstraint>(first, constraint.firstAttribute(), constraint.relation(),
                                                          second, constraint.secondAttribute(), multiplier,
                                                          constraint.constant());
}

}  // namespace brenvold
