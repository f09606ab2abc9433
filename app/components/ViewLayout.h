// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace brenvold {

/// Adds `subview` to `view` with its four edges tied to the view's by active constraints, each
/// with `inset` as constant (unchanged on all four, so the trailing and bottom ones are not
/// negated). Constraints are not solved here, so the frame they give is set too.
void addPinnedSubview(platform::ui::View& view, const std::shared_ptr<platform::ui::View>& subview, double inset);

/// A new, inactive constraint like `constraint` with `multiplier`; none without both items.
std::shared_ptr<platform::ui::LayoutConstraint> withMultiplier(const platform::ui::LayoutConstraint& constraint,
                                                               double multiplier);

}  // namespace brenvold
