// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class GestureRecognizer;
class View;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
};

/// A gesture attached to a view. Nothing recognises touches here: tests and the input driver call
/// `recognize`, which asks the delegate and then runs the action with the given state.
class GestureRecognizer {
 public:
  enum class Kind { tap, longPress, pan, swipe, screenEdgePan };
  enum class State { possible, began, changed, ended, cancelled, failed };
  enum class SwipeDirection { right = 1, left = 2, up = 4, down = 8 };
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer(Kind kind, Action action) : kind_(kind), action_(std::move(action)) {}

  Kind kind() const { return kind_; }
  State state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  SwipeDirection direction() const { return direction_; }
  void setDirection(SwipeDirection direction) { direction_ = direction; }
  /// The pan's movement so far, in the given view's coordinates (kept as set).
  Point translationInView(const View* view) const {
    (void)view;
    return translation_;
  }
  void setTranslation(Point translation, const View* view) {
    (void)view;
    translation_ = translation;
  }

  /// Plays the gesture: when enabled and (for `began`, `ended` of a discrete gesture) the delegate
  /// agrees, sets `state` and runs the action. Returns whether the action ran.
  bool recognize(State state = State::ended) {
    if (!enabled_ || !action_) return false;
    if (state == State::began || (state == State::ended && state_ == State::possible)) {
      if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) return false;
    }
    state_ = state;
    action_(*this);
    if (state == State::ended || state == State::cancelled || state == State::failed) state_ = State::possible;
    return true;
  }

 private:
  friend class View;
  Kind kind_;
  Action action_;
  State state_ = State::possible;
  bool enabled_ = true;
  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  SwipeDirection direction_ = SwipeDirection::right;
  Point translation_;
};

}  // namespace platform::ui
