// SPDX-License-Identifier: Apache-2.0
#include "app/components/ExtendedTouchScrollView.h"

namespace brenvold {

// Accepts touches in the bounds first, then in touchRect_ after subtracting the content offset, so
// x 350 scrolled by 300 is tested as 50.
bool ExtendedTouchScrollView::pointInside(platform::ui::Point point) const {
  if (bounds().contains(point)) return true;
  auto offset = contentOffset();
  return touchRect_.contains(platform::ui::Point{point.x - offset.x, point.y - offset.y});
}

TouchScrollView::TouchScrollView(platform::ui::Rect frame) : ExtendedTouchScrollView(frame) {
  setCanCancelContentTouches(true);
}

}  // namespace brenvold
