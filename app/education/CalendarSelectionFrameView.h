// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace brenvold {

/// The rounded frame over the timetable rows of the selected interval, with a handle at its lower
/// edge. Dragging moves the lower edge with the finger (the top stays); letting go reports the
/// edge's y. `selectionMask` follows the frame, so that a view masked with it shows only inside.
/// The screen text gives the frame's top and height (in the timetable's coordinates).
class CalendarSelectionFrameView : public platform::ui::View {
 public:
  explicit CalendarSelectionFrameView(platform::ui::Rect frame = {});
  std::string kind() const override { return "SelectionFrame"; }

  /// Gets the y of the lower edge when a drag ends.
  std::function<void(double y)> onDragFinished;
  std::shared_ptr<platform::ui::View> circleView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> frameView = std::make_shared<platform::ui::View>();
  /// The frame's top and height.
  const std::shared_ptr<platform::ui::LayoutConstraint> offsetConstraint;
  const std::shared_ptr<platform::ui::LayoutConstraint> heightConstraint;
  const std::shared_ptr<platform::ui::View> selectionMask = std::make_shared<platform::ui::View>();
  double beganHeight() const { return beganHeight_; }

  /// As the interface file loads the frame: its views, their look and the pan gesture.
  void awakeFromNib();
  /// The pan gesture's action.
  void onDrag(platform::ui::GestureRecognizer& gesture);

  void layoutSubviews() override;
  std::string screenText() const override;

 private:
  double beganHeight_ = 0;
};

}  // namespace brenvold
