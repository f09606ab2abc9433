// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/View.h"

#include <algorithm>
#include <deque>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

// Keeps views in a tree and handles geometry, layout, focus, touches and recorded animations over
// it. A parent owns its subviews through shared pointers, while the link upwards is weak, so
// upward walks end at a view without a living parent. The window is found at that root and holds
// the first responder, so focus depends on being attached to one. Size changes and tree edits mark
// layout as needed, and `layoutIfNeeded` does the work later from the top down. Animation blocks
// run at once, with completions posted to the main run loop.
View::View(Rect frame) : frame_(frame) {}

View::~View() = default;

void View::setFrame(Rect frame) {
  // Compared before the frame is overwritten; a move without a new size needs no layout.
  if (frame.size != frame_.size) setNeedsLayout();
  frame_ = frame;
}

void View::setBounds(Rect bounds) {
  if (bounds.size != frame_.size) setNeedsLayout();
  // The size changes around the centre, as the frame's does when the bounds are set.
  Point c = center();
  // A frame at (10, 10) sized 100×50 has its centre at (60, 35); a bounds size of 60×30 moves the
  // frame origin to (30, 20).
  frame_ = Rect(c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width, bounds.size.height);
  boundsOrigin_ = bounds.origin;
}

void View::setCenter(Point c) { frame_.origin = {c.x - frame_.size.width / 2, c.y - frame_.size.height / 2}; }

// The nearest colour set on the way up wins, starting with the view's own.
Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v->tintColor_) return *v->tintColor_;
  }
  return systemTintColor();
}

// Searches depth first, the view itself before its subviews, so with duplicate tags the first in
// that order is returned.
std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return shared_from_this();
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view || view.get() == this) return;
  // The view must already be owned by a shared pointer, so this cannot be called from a
  // constructor.
  auto self = shared_from_this();
  // Read before the tree changes, so the end of the method can tell whether the window really
  // changed.
  auto oldWindow = view->window();
  if (view->superview().get() == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    // Taking the view out shifts later siblings down by one. Moving A to index 3 in [A, B, C]
    // becomes index 2 in [B, C], giving [B, C, A]. A reorder calls no move hooks.
    if (static_cast<std::size_t>(it - subviews_.begin()) < index) --index;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    return;
  }
  view->willMoveToSuperview(self);
  if (auto old = view->superview()) {
    auto& siblings = old->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
  }
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = self;
  setNeedsLayout();
  view->didMoveToSuperview();
  // Moving between parents in the same window sends no window notice.
  if (view->window() != oldWindow) view->notifyMovedToWindow();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  if (view && view->superview().get() == this) insertSubview(view, subviews_.size());
}

void View::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  // The parent may hold the last other reference, so this one keeps the view alive through the
  // hooks below.
  auto self = shared_from_this();
  bool hadWindow = window() != nullptr;
  if (auto w = window()) {
    // Editing ends while the view is still attached, because `endEditing` finds the responder
    // through the window.
    if (auto responder = w->firstResponder(); responder && responder->isDescendantOfView(*this)) endEditing(true);
  }
  willMoveToSuperview(nullptr);
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  superview_.reset();
  parent->setNeedsLayout();
  didMoveToSuperview();
  if (hadWindow) notifyMovedToWindow();
}

// A view counts as its own descendant, so `endEditing` on the responder itself works too.
bool View::isDescendantOfView(const View& view) const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v == &view) return true;
  }
  return false;
}

std::shared_ptr<Window> View::window() const {
  const View* top = this;
  while (auto parent = top->superview_.lock()) top = parent.get();
  // A window is a view without a parent, so the root is tested; a tree whose root is another kind
  // of view has no window.
  if (auto* window = dynamic_cast<const Window*>(top)) {
    return std::const_pointer_cast<Window>(std::static_pointer_cast<const Window>(window->shared_from_this()));
  }
  return nullptr;
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  // Walks a copy, since a hook may add or remove subviews during the loop.
  for (const auto& sub : std::vector(subviews_)) sub->notifyMovedToWindow();
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before the layout calls, so a layout request made during them stays set for the next
    // pass.
    needsLayout_ = false;
    auto controller = viewController();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  // Subviews are visited even when this view needed no layout, since one of them may.
  for (const auto& sub : std::vector(subviews_)) sub->layoutIfNeeded();
}

void View::sizeToFit() {
  Size fitted = sizeThatFits(frame_.size);
  setFrame(Rect(frame_.origin, fitted));
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  if (!constraint || std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end()) return;
  constraints_.push_back(constraint);
  setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), constraint), constraints_.end());
  setNeedsLayout();
}

// Adds up frame origins and takes off the scroll of the parents. A view at (10, 20) in a parent at
// (0, 100) scrolled by (0, 30), directly inside the root, ends at (10, 90). For the root itself
// the result is (0, 0).
Point View::originInWindow() const {
  Point p = frame_.origin;
  for (auto parent = superview_.lock(); parent; parent = parent->superview_.lock()) {
    p.x += parent->frame_.origin.x - parent->boundsOrigin_.x;
    p.y += parent->frame_.origin.y - parent->boundsOrigin_.y;
  }
  // The root's own frame origin does not count: window coordinates start at the root.
  const View* top = this;
  while (auto parent = top->superview_.lock()) top = parent.get();
  p.x -= top->frame_.origin.x;
  p.y -= top->frame_.origin.y;
  return p;
}

// Goes through window coordinates, and a null `view` stops there. With the view at (10, 90) and no
// scroll of its own, (5, 5) becomes (15, 95).
Point View::convertTo(Point point, const View* view) const {
  Point mine = originInWindow();
  Point in{point.x - boundsOrigin_.x + mine.x, point.y - boundsOrigin_.y + mine.y};
  if (!view) return in;
  Point theirs = view->originInWindow();
  return {in.x - theirs.x + view->boundsOrigin_.x, in.y - theirs.y + view->boundsOrigin_.y};
}

Point View::convertFrom(Point point, const View* view) const {
  Point inWindow = view ? view->convertTo(point, nullptr) : point;
  Point mine = originInWindow();
  return {inWindow.x - mine.x + boundsOrigin_.x, inWindow.y - mine.y + boundsOrigin_.y};
}

// Only the origin is converted, as the conversion shifts points without scaling or turning them.
Rect View::convertTo(Rect rect, const View* view) const { return Rect(convertTo(rect.origin, view), rect.size); }

Rect View::convertFrom(Rect rect, const View* view) const { return Rect(convertFrom(rect.origin, view), rect.size); }

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer belongs to one view at a time. Adding it again to the same view moves it to the
  // end instead of listing it twice.
  if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
  recognizer->view_ = weak_from_this();
  gestures_.push_back(recognizer);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(gestures_.begin(), gestures_.end(), recognizer);
  if (it == gestures_.end()) return;
  recognizer->view_.reset();
  gestures_.erase(it);
}

bool View::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  auto w = window();
  return w && w->makeFirstResponder(shared_from_this());
}

bool View::resignFirstResponder() {
  auto w = window();
  // Not being the responder counts as success, since there is nothing to give up.
  if (!w || w->firstResponder().get() != this) return true;
  return w->resignFirstResponder(*this);
}

bool View::isFirstResponder() const {
  auto w = window();
  return w && w->firstResponder().get() == this;
}

bool View::endEditing(bool force) {
  auto w = window();
  if (!w) return true;
  auto responder = w->firstResponder();
  if (!responder || !responder->isDescendantOfView(*this)) return true;
  if (force) {
    // Forced: the responder goes even when it would refuse.
    w->firstResponder_.reset();
    // The window's reference is already cleared, so the view no longer reports itself as responder
    // inside this hook; the local pointer keeps it alive.
    responder->didResignFirstResponder();
    w->postKeyboard(false);
    return true;
  }
  return responder->resignFirstResponder();
}

std::shared_ptr<View> View::hitTest(Point point) {
  // A view that fails here hides its whole subtree from touches, including subviews reaching
  // outside its area.
  if (hidden_ || alpha_ <= 0.01 || !userInteractionEnabled_ || !pointInside(point)) return nullptr;
  const auto subviews = subviews_;  // a touch may change the tree
  // Later subviews lie in front, so the search runs from the back of the list and the first hit
  // wins.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    const auto& subview = *it;
    const Point local{point.x - subview->frame_.origin.x + subview->boundsOrigin_.x,
                      point.y - subview->frame_.origin.y + subview->boundsOrigin_.y};
    if (auto hit = subview->hitTest(local)) return hit;
  }
  return shared_from_this();
}

// One hidden or nearly transparent ancestor is enough to make the view invisible. Being in a
// window is not required.
bool View::isVisible() const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v->hidden_ || v->alpha_ <= 0.01) return false;
  }
  return true;
}

void View::animate(double duration, const Animations& animations, Completion completion) {
  animate(duration, 0, AnimationOptions::none, animations, std::move(completion));
}

namespace {

std::deque<View::AnimationRecord>& animationRecords() {
  static std::deque<View::AnimationRecord> records;
  return records;
}

void recordAnimation(const View::AnimationRecord& record) {
  auto& records = animationRecords();
  records.push_back(record);
  // Keeps the latest 64 records: the 65th pushes out the oldest.
  if (records.size() > 64) records.pop_front();
}

}  // namespace

std::vector<View::AnimationRecord> View::recordedAnimations() {
  return {animationRecords().begin(), animationRecords().end()};
}

void View::clearRecordedAnimations() { animationRecords().clear(); }

void View::animate(double duration, double delay, unsigned options, const Animations& animations,
                   Completion completion) {
  // Recorded before the block runs, so an animation started inside it comes after this one in the
  // list. Duration and delay are noted but not waited for.
  recordAnimation({false, duration, delay, options});
  if (animations) animations();
  if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

void View::animate(double duration, double delay, double dampingRatio, double velocity, unsigned options,
                   const Animations& animations, Completion completion) {
  (void)dampingRatio;
  (void)velocity;
  animate(duration, delay, options, animations, std::move(completion));
}

void View::transition(View& view, double duration, unsigned options, const Animations& animations,
                      Completion completion) {
  (void)view;
  // The leading true marks the record as a transition, where `animate` writes false.
  recordAnimation({true, duration, 0, options});
  if (animations) animations();
  if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

void View::performWithoutAnimation(const Animations& animations) {
  if (animations) animations();
}

}  // namespace platform::ui
