// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "UiTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform::ui {
namespace {

using testing::UiTest;

// Exercises the view tree without view controllers: parenting, window membership, inherited state,
// coordinates, hit testing, layout, animation and text focus. Views are held by shared pointers
// because a superview owns its subviews while a subview refers back weakly, so a test must keep
// the top of its tree alive. Small View subclasses override one or two hooks to count calls or to
// change how touches are routed. Layout waits for layoutIfNeeded(), and animation completions wait
// for the main run loop to be drained.
class ViewTest : public UiTest {};

// Counts calls to two hooks. The overrides do nothing else, so the counts reflect exactly how
// often the view tree calls them.
class CountingView : public View {
 public:
  using View::View;
  void layoutSubviews() override { ++layouts; }
  void didMoveToWindow() override { ++windowMoves; }
  int layouts = 0;
  int windowMoves = 0;
};

TEST_F(ViewTest, SubviewsMoveBetweenSuperviewsAndHoldTheirParentWeakly) {
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  auto child = std::make_shared<View>();
  a->addSubview(child);
  // Adding to a second superview removes the child from the first, so a view is never listed under
  // two parents.
  b->addSubview(child);
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(child->superview(), b);

  auto other = std::make_shared<View>();
  // Index 0 is the back and the end of the list the front: {child} becomes {other, child}, then
  // {child, other} once other is brought forward.
  b->insertSubview(other, 0);
  EXPECT_EQ(b->subviews().front(), other);
  b->bringSubviewToFront(other);
  EXPECT_EQ(b->subviews().back(), other);

  child->setTag(7);
  EXPECT_EQ(b->viewWithTag(7), child);
  b.reset();  // the subview does not keep its superview alive
  EXPECT_EQ(child->superview(), nullptr);
}

TEST_F(ViewTest, WindowMembershipIsAnnouncedToTheWholeSubtree) {
  auto window = std::make_shared<Window>();
  auto container = std::make_shared<CountingView>();
  auto leaf = std::make_shared<CountingView>();
  container->addSubview(leaf);
  EXPECT_EQ(leaf->window(), nullptr);
  window->addSubview(container);
  EXPECT_EQ(leaf->window(), window);
  // Joining a container that has no window did not count; only the container's arrival in the
  // window did.
  EXPECT_EQ(leaf->windowMoves, 1);
  container->removeFromSuperview();
  // Leaving the window calls the same hook, so one arrival and one departure make 2.
  EXPECT_EQ(leaf->windowMoves, 2);
  EXPECT_EQ(leaf->window(), nullptr);
}

TEST_F(ViewTest, TintAndVisibilityFollowTheAncestors) {
  auto parent = std::make_shared<View>();
  auto child = std::make_shared<View>();
  parent->addSubview(child);
  EXPECT_EQ(child->tintColor(), View::systemTintColor());
  parent->setTintColor(Color::rgba(1, 0, 0));
  EXPECT_EQ(child->tintColor(), Color::rgba(1, 0, 0));
  EXPECT_TRUE(child->isVisible());
  // The child's own alpha is still 1; a fully transparent ancestor is enough to make it invisible.
  parent->setAlpha(0);
  EXPECT_FALSE(child->isVisible());
  // Restored first, so that the next check depends on the hidden flag alone.
  parent->setAlpha(1);
  parent->setHidden(true);
  EXPECT_FALSE(child->isVisible());
}

TEST_F(ViewTest, CoordinatesConvertThroughFramesAndBoundsOrigins) {
  auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  auto panel = std::make_shared<View>(Rect(10, 100, 300, 300));
  auto scrolled = std::make_shared<View>(Rect(0, 50, 300, 200));
  auto button = std::make_shared<View>(Rect(20, 30, 40, 10));
  window->addSubview(panel);
  panel->addSubview(scrolled);
  scrolled->addSubview(button);
  scrolled->setBounds(Rect(0, 25, 300, 200));  // scrolled down by 25

  // A null target means window coordinates. Each step up subtracts the superview's bounds origin
  // and adds its frame origin: y is 30 - 25 + 50 + 100 = 155, and x is 20 + 0 + 10 = 30.
  EXPECT_EQ(button->convertTo(button->bounds(), nullptr), Rect(30, 155, 40, 10));
  EXPECT_EQ(button->convertTo(button->bounds(), panel.get()), Rect(20, 55, 40, 10));
  // The opposite direction subtracts the panel's origin: 30 - 10 = 20 and 155 - 100 = 55.
  EXPECT_EQ(panel->convertFrom(Rect(30, 155, 1, 1), nullptr), Rect(20, 55, 1, 1));
}

// A view whose own area lets touches through to the views below it.
class PassThroughView : public View {
 public:
  using View::View;
  // The base search returns this view itself when no subview takes the point. Turning that into
  // null lets the superview go on to the siblings behind, while hits on subviews pass unchanged.
  std::shared_ptr<View> hitTest(Point point) override {
    auto hit = View::hitTest(point);
    return hit.get() == this ? nullptr : hit;
  }
};

// A view that takes touches only in its left half.
class LeftHalfView : public View {
 public:
  using View::View;
  // The point is in this view's own coordinates. The left edge counts and the middle does not: at
  // width 100, x may run from 0 up to but not including 50.
  bool pointInside(Point point) const override {
    return point.x >= 0 && point.x < frame().size.width / 2 && point.y >= 0 && point.y < frame().size.height;
  }
};

TEST_F(ViewTest, HitTestingFindsTheFrontmostReachableViewAndHonoursOverrides) {
  auto root = std::make_shared<View>(Rect(0, 0, 300, 300));
  auto below = std::make_shared<View>(Rect(0, 0, 300, 300));
  auto overlay = std::make_shared<PassThroughView>(Rect(0, 0, 300, 300));
  auto button = std::make_shared<View>(Rect(10, 10, 50, 50));
  auto half = std::make_shared<LeftHalfView>(Rect(100, 100, 100, 100));
  auto inHalf = std::make_shared<View>(Rect(60, 0, 40, 40));  // right half of its parent
  root->addSubview(below);
  root->addSubview(overlay);
  overlay->addSubview(button);
  below->addSubview(half);
  half->addSubview(inHalf);

  EXPECT_EQ(root->hitTest({20, 20}), button);  // a subview of the pass-through view takes it
  EXPECT_EQ(root->hitTest({250, 20}), below);  // the overlay's empty area lets it through
  // In the half view's coordinates this is (20, 20), left of the middle at 50.
  EXPECT_EQ(root->hitTest({120, 120}), half);
  // This is (70, 20) there, inside inHalf's frame, but a parent that refuses the point ends the
  // search before its subviews are tried.
  EXPECT_EQ(root->hitTest({170, 120}), below);  // outside the half, its subview is not reached
  EXPECT_EQ(root->hitTest({400, 20}), nullptr);

  // Each of the three changes must make the button unreachable on its own, so all three properties
  // are reset after every round.
  for (const auto& change :
       std::vector<std::function<void(View&)>>{[](View& v) { v.setHidden(true); }, [](View& v) { v.setAlpha(0); },
                                               [](View& v) { v.setUserInteractionEnabled(false); }}) {
    change(*button);
    EXPECT_EQ(root->hitTest({20, 20}), below);
    button->setHidden(false), button->setAlpha(1), button->setUserInteractionEnabled(true);
  }

  // Scrolled content: the bounds origin moves the subviews.
  below->setBounds(Rect(0, 50, 300, 300));
  // The bounds origin is added on the way down: y 70 becomes 120 inside below, which is (20, 20)
  // in the half view.
  EXPECT_EQ(root->hitTest({120, 70}), half);
}

TEST_F(ViewTest, LayoutRunsOncePerRequestAndConstraintChangesAskForIt) {
  auto parent = std::make_shared<CountingView>(Rect(0, 0, 100, 100));
  auto child = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
  parent->addSubview(child);
  parent->layoutIfNeeded();
  // Nothing was requested since the first call, so this one must not lay out again. The first also
  // reached the child.
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1);
  EXPECT_EQ(child->layouts, 1);

  auto height = child->heightAnchor().constraintEqualToConstant(50);
  auto top = child->topAnchor().constraintEqualTo(parent->topAnchor(), 8);
  LayoutConstraint::activate({height, top});
  // Both constraints are stored on the child, even the one that ties it to its parent.
  EXPECT_EQ(child->constraints().size(), 2u);
  EXPECT_EQ(top->secondItem(), parent);
  EXPECT_EQ(top->secondAttribute(), LayoutAttribute::top);
  // Clears the layout requested by the activation, so that the extra pass counted below comes from
  // the new constant alone.
  parent->layoutIfNeeded();
  int before = parent->layouts;
  height->setConstant(0);
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, before + 1);
  height->setActive(false);
  EXPECT_EQ(child->constraints().size(), 1u);

  // Removing the constraint may leave layout pending, which would spoil the two needsLayout()
  // checks below.
  parent->layoutIfNeeded();
  child->setFrame(Rect(5, 5, 10, 10));  // moving without resizing needs no layout
  EXPECT_FALSE(child->needsLayout());
  child->setFrame(Rect(5, 5, 20, 10));
  EXPECT_TRUE(child->needsLayout());
}

TEST_F(ViewTest, AnimationsApplyAtOnceAndCompleteOnTheMainLoop) {
  auto view = std::make_shared<View>();
  bool finished = false;
  // The changes run inside animate(), so alpha has its final value on return. The completion is
  // queued and captures locals by reference, so the loop must be drained before the test ends.
  View::animate(
      0.3, 0.1, AnimationOptions::curveEaseIn, [&] { view->setAlpha(0); }, [&](bool done) { finished = done; });
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_FALSE(finished);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(finished);
}

TEST_F(ViewTest, TextInputFocusBringsUpTheKeyboardOnceAndEndEditingDismissesIt) {
  auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  auto first = std::make_shared<TextField>();
  auto second = std::make_shared<TextField>();
  window->addSubview(first);
  window->addSubview(second);

  std::vector<std::string> posted;
  std::optional<Rect> shownFrame;
  auto token = NotificationCenter::defaultCenter().addObserver("", nullptr, [&](const Notification& n) {
    // rfind with position 0 tests for a prefix, dropping notifications that have nothing to do
    // with the keyboard.
    if (n.name.rfind("Keyboard", 0) != 0) return;
    posted.push_back(n.name);
    if (n.name == Keyboard::willShowNotification)
      shownFrame = Keyboard::frame(n.userInfo, Keyboard::frameEndUserInfoKey);
  });

  EXPECT_TRUE(first->becomeFirstResponder());
  EXPECT_TRUE(second->becomeFirstResponder());  // switching fields keeps the keyboard up
  EXPECT_FALSE(first->isEditing());
  EXPECT_TRUE(second->isEditing());
  // The keyboard fills the bottom of the window: 480 - 216 = 264, at full width.
  EXPECT_EQ(shownFrame, Rect(0, 264, 320, 216));
  EXPECT_TRUE(window->endEditing(true));
  EXPECT_EQ(window->firstResponder(), nullptr);
  // Two fields took focus, but there is one show pair and one hide pair.
  EXPECT_EQ(posted, (std::vector<std::string>{Keyboard::willShowNotification, Keyboard::didShowNotification,
                                              Keyboard::willHideNotification, Keyboard::didHideNotification}));

  auto loose = std::make_shared<TextField>();
  EXPECT_FALSE(loose->becomeFirstResponder());  // not in a window
}

}  // namespace
}  // namespace platform::ui
