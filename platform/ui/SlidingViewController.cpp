// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/SlidingViewController.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContainerSupport.h"
#include "platform/ui/Device.h"

namespace platform::ui {
namespace {

/// The container's view. While the drawer is open, the top view beside it is covered: a touch there
/// would only close the drawer, so the screen neither lists it nor lets the driver reach into it.
class SlidingContainerView final : public View {
 public:
  using View::View;
  // Passing null uncovers whatever was covered before.
  void setCovered(const std::shared_ptr<View>& view) { covered_ = view; }
  // With nothing covered, or the covered view already destroyed, lock() yields null, which equals
  // no subview's address, so every subview is listed.
  bool showsInScreenText(const View& subview) const override { return &subview != covered_.lock().get(); }

 private:
  // Weak, so that being covered doesn't keep a replaced top view alive.
  std::weak_ptr<View> covered_;
};

}  // namespace

// The pan handler captures no controller. When it fires, it climbs from the gesture's view through
// the parent controllers to the nearest SlidingViewController. A pan on a view outside such a
// container does nothing.
SlidingViewController::SlidingViewController()
    : pan_(std::make_shared<GestureRecognizer>(GestureRecognizer::Kind::pan, [](GestureRecognizer& gesture) {
        auto view = gesture.view();
        for (auto vc = view ? view->viewController() : nullptr; vc; vc = vc->parentViewController()) {
          if (auto sliding = std::dynamic_pointer_cast<SlidingViewController>(vc)) {
            sliding->dragged(gesture);
            return;
          }
        }
      })) {}

void SlidingViewController::loadView() {
  // The view has to be set before place(), which returns early without one. Controllers assigned
  // before loading get their views attached by that call.
  setView(std::make_shared<SlidingContainerView>(Screen::main().bounds));
  place();
}

void SlidingViewController::viewDidLayoutSubviews() { place(); }

// Recomputes frames and tree membership from the stored position, drag offset, reveal amount and
// width layout. Setters therefore only store their value and call this, and repeated calls are
// harmless.
void SlidingViewController::place() {
  auto container = viewIfLoaded();
  if (!container) return;
  Rect bounds = container->bounds();
  // A drag above 0 brings the drawer in before anything is anchored. While anchored, the drawer
  // stays even if the finger is back at 0.
  const bool drawerShown = position_ == TopViewPosition::anchoredRight || dragOffset_.value_or(0) > 0;
  if (underLeft_) {
    auto drawer = underLeft_->view();
    double width = widthLayout_ == UnderLeftWidthLayout::fullWidth ? bounds.width() : revealAmount_;
    drawer->setFrame(Rect(0, 0, width, bounds.height()));
    // Index 0 puts the drawer beneath the top view; the superview test avoids inserting it again
    // on each layout pass.
    if (drawerShown && drawer->superview() != container) container->insertSubview(drawer, 0);
    if (!drawerShown && drawer->superview() == container) drawer->removeFromSuperview();
  }
  if (top_) {
    auto topView = top_->view();
    // The finger overrides the resting position: anchored at 276 with a drag offset of 100, the
    // top view sits at 100.
    double x = dragOffset_ ? *dragOffset_ : position_ == TopViewPosition::anchoredRight ? revealAmount_ : 0;
    topView->setFrame(Rect(x, 0, bounds.width(), bounds.height()));
    if (topView->superview() != container) container->addSubview(topView);
    // Covered while the drawer is open, not while a finger drags it.
    if (auto* own = dynamic_cast<SlidingContainerView*>(container.get()))
      own->setCovered(position_ == TopViewPosition::anchoredRight && !dragOffset_ ? topView : nullptr);
  }
}

void SlidingViewController::setTopViewController(std::shared_ptr<ViewController> controller) {
  auto old = top_;
  // Stored before swapChild, because place() in the callback reads top_.
  top_ = std::move(controller);
  detail::swapChild(
      *this, old, top_,
      [&] {
        // Setting the same controller again must not detach its view, and a controller that never
        // loaded its view has nothing to remove.
        if (old && old != top_ && old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
        place();
      },
      false);
}

void SlidingViewController::setUnderLeftViewController(std::shared_ptr<ViewController> controller) {
  auto old = underLeft_;
  underLeft_ = std::move(controller);
  detail::swapChild(
      *this, old, underLeft_,
      [&] {
        // place() handles only the current drawer, so the old one's view has to leave the tree
        // here.
        if (old && old != underLeft_ && old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
        place();
      },
      false);
}

void SlidingViewController::setAnchorRightRevealAmount(double amount) {
  // Never negative, which keeps the clamp range in dragged() valid.
  revealAmount_ = std::max(0.0, amount);
  place();
}

void SlidingViewController::setUnderLeftWidthLayout(UnderLeftWidthLayout layout) {
  widthLayout_ = layout;
  place();
}

void SlidingViewController::slide(TopViewPosition position, bool animated, Completion completion) {
  // Keeps the container alive while observers and appearance callbacks run, as they might release
  // it.
  auto self = shared_from_this();
  const bool changes = position != position_;
  dragOffset_.reset();
  if (changes && position == TopViewPosition::centered) {
    // Posted before position_ changes, so observers still see the menu as showing. Resetting a top
    // view that is already centered posts nothing.
    NotificationCenter::defaultCenter().post(underLeftWillDisappearNotification, this);
  }
  // The drawer hears appearance callbacks only for a real change of position while the container
  // itself is on screen.
  const bool onScreen = changes && underLeft_ && appearance() == Appearance::appeared;
  // The transition begins before place() changes the tree and ends after it, so the two calls
  // bracket the drawer's insertion or removal.
  if (onScreen) underLeft_->beginAppearanceTransition(position == TopViewPosition::anchoredRight, animated);
  position_ = position;
  place();
  if (onScreen) underLeft_->endAppearanceTransition();
  // Posted even when the position didn't change, so a caller waiting for the completion still gets
  // it, after this call returns.
  if (completion) RunLoop::main().post(std::move(completion));
}

void SlidingViewController::anchorTopViewToRight(bool animated, Completion completion) {
  slide(TopViewPosition::anchoredRight, animated, std::move(completion));
}

void SlidingViewController::resetTopView(bool animated, Completion completion) {
  slide(TopViewPosition::centered, animated, std::move(completion));
}

void SlidingViewController::dragged(GestureRecognizer& gesture) {
  double translation = gesture.translationInView(viewIfLoaded().get()).x;
  switch (gesture.state()) {
    case GestureRecognizer::State::began:
      // The base to which translations are added: anchored at 276, a translation of -100 gives an
      // offset of 176.
      dragStart_ = position_ == TopViewPosition::anchoredRight ? revealAmount_ : 0;
      break;
    case GestureRecognizer::State::changed:
      dragOffset_ = std::clamp(dragStart_ + translation, 0.0, revealAmount_);
      place();
      break;
    case GestureRecognizer::State::ended:
    case GestureRecognizer::State::cancelled: {
      // If no change was reported, the starting offset decides. With a reveal amount of 276 the
      // limit is 138, so 176 anchors again and 120 closes.
      double offset = dragOffset_.value_or(dragStart_);
      // Cleared first so that the place() in the last branch returns the top view to 0 and removes
      // the drawer.
      dragOffset_.reset();
      // place() is left to slide(): the drawer stays in the tree until the outcome is known.
      if (offset > revealAmount_ / 2)
        anchorTopViewToRight(true);
      else if (position_ == TopViewPosition::anchoredRight)
        resetTopView(true);
      else
        place();
      break;
    }
    default:
      break;
  }
}

void SlidingViewController::setStatusBarStyle(std::optional<StatusBarStyle> style) {
  statusBarStyle_ = style;
  setNeedsStatusBarAppearanceUpdate();
}

StatusBarStyle SlidingViewController::preferredStatusBarStyle() const {
  // An explicit style wins over the top controller's preference.
  if (statusBarStyle_) return *statusBarStyle_;
  return top_ ? top_->preferredStatusBarStyle() : StatusBarStyle::default_;
}

}  // namespace platform::ui
