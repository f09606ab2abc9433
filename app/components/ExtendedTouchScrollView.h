// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/ScrollView.h"

namespace brenvold {

/// A scroll view that takes touches in `touchRect` (in the coordinates of its visible area) as
/// well as in its own bounds, so a narrow strip can be swiped across a wider band.
class ExtendedTouchScrollView : public platform::ui::ScrollView {
 public:
  using platform::ui::ScrollView::ScrollView;
  platform::ui::Rect touchRect() const { return touchRect_; }
  void setTouchRect(platform::ui::Rect rect) { touchRect_ = rect; }
  /// `point` in the view's bounds coordinates (content coordinates).
  bool pointInside(platform::ui::Point point) const override;

 private:
  platform::ui::Rect touchRect_;
};

/// A strip whose drags may start on a button: touches in its content can always be cancelled.
class TouchScrollView : public ExtendedTouchScrollView {
 public:
  explicit TouchScrollView(platform::ui::Rect frame = {});
  bool touchesShouldCancelInContentView(const platform::ui::View& view) const {
    (void)view;
    return true;
  }
};

}  // namespace brenvold
