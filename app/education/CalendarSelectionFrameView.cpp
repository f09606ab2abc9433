// SPDX-License-Identifier: Apache-2.0
#include "app/education/CalendarSelectionFrameView.h"

#include <algorithm>

#include "app/education/CalendarTheme.h"
#include "platform/ui/ScreenText.h"

namespace brenvold {

using platform::ui::GestureRecognizer;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::Rect;

namespace {

// Shows the selected interval as a bordered frame with a round handle and turns a pan into a new
// height. The constants of the two constraints are the shared state: a drag writes the height, and
// layoutSubviews reads top and height to place frame, handle and mask. awakeFromNib has to run
// first, since it adds the subviews and the gesture. The owner hears of a drag through
// onDragFinished, once it has ended.
constexpr double kHandleSize = 16;

// With no second view and notAnAttribute the constraint is a bare number, here 0, so the frame has
// no height until a constant is set.
std::shared_ptr<LayoutConstraint> constantConstraint(const std::shared_ptr<platform::ui::View>& view,
                                                     LayoutAttribute attribute) {
  return std::make_shared<LayoutConstraint>(view, attribute, LayoutRelation::equal, std::weak_ptr<platform::ui::View>(),
                                            LayoutAttribute::notAnAttribute, 1, 0);
}

}  // namespace

// Both constraints are built from frameView, which must therefore stay declared before them in the
// class.
CalendarSelectionFrameView::CalendarSelectionFrameView(Rect frame)
    : View(frame),
      offsetConstraint(constantConstraint(frameView, LayoutAttribute::top)),
      heightConstraint(constantConstraint(frameView, LayoutAttribute::height)) {
  setAccessibilityIdentifier("selection");
}

void CalendarSelectionFrameView::awakeFromNib() {
  addSubview(frameView);
  addSubview(circleView);
  const auto& theme = CalendarTheme::shared();
  setBackgroundColor(platform::Color::clear());
  frameView->setBackgroundColor(platform::Color::clear());
  frameView->layer().cornerRadius = 8;
  frameView->layer().borderWidth = 2;
  frameView->layer().borderColor = theme.tintColor();
  circleView->setFrame(Rect(0, 0, kHandleSize, kHandleSize));
  circleView->layer().cornerRadius = kHandleSize / 2;
  circleView->setBackgroundColor(theme.tintColor());
  circleView->layer().borderWidth = 2;
  circleView->layer().borderColor = platform::Color::whiteColor();
  // A mask lets its view show where the mask is opaque, so the fill has to be solid; the colour
  // itself is never seen.
  selectionMask->setBackgroundColor(platform::Color::black());
  selectionMask->layer().cornerRadius = 8;
  addGestureRecognizer(std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::pan,
                                                           [this](GestureRecognizer& gesture) { onDrag(gesture); }));
}

void CalendarSelectionFrameView::onDrag(GestureRecognizer& gesture) {
  switch (gesture.state()) {
    case GestureRecognizer::State::began:
      // The translation counts from the start of the pan, so it is added to the height held here
      // and not to the current one. From 80, moves of 30 and then 50 give 110 and 130; a move of
      // -100 stops at 0.
      beganHeight_ = heightConstraint->constant();
      break;
    case GestureRecognizer::State::changed:
      heightConstraint->setConstant(std::max(0.0, beganHeight_ + gesture.translationInView(nullptr).y));
      setNeedsLayout();
      break;
    case GestureRecognizer::State::ended:
      if (onDragFinished) onDragFinished(offsetConstraint->constant() + heightConstraint->constant());
      break;
    default:
      break;
  }
}

void CalendarSelectionFrameView::layoutSubviews() {
  const double width = bounds().width();
  const double top = offsetConstraint->constant();
  const double height = heightConstraint->constant();
  frameView->setFrame(Rect(0, top, width, height));
  // Half the handle's size is taken off so that its centre sits on the lower edge: top 40 and
  // height 130 put its y at 162 and its centre at 170.
  circleView->setFrame(Rect((width - kHandleSize) / 2, top + height - kHandleSize / 2, kHandleSize, kHandleSize));
  // Unlike the frame, the mask is not a subview here, so its x includes this view's own origin.
  selectionMask->setFrame(Rect(frame().origin.x, top, width, height));
}

std::string CalendarSelectionFrameView::screenText() const {
  return "top " + platform::ui::ScreenText::number(offsetConstraint->constant()) + " height " +
         platform::ui::ScreenText::number(heightConstraint->constant());
}

}  // namespace brenvold
