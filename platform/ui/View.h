// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TitleMatch.h"

namespace platform::ui {

class GestureRecognizer;
class ViewController;
class Window;

/// Directions of the input driver's "scroll" command.
enum class ScrollDirection { up, down, left, right };

enum class ContentMode {
  scaleToFill,
  scaleAspectFit,
  scaleAspectFill,
  redraw,
  center,
  top,
  bottom,
  left,
  right,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight
};

/// Autoresizing flags, combined with |.
namespace AutoresizingMask {
inline constexpr unsigned none = 0, flexibleLeftMargin = 1, flexibleWidth = 2, flexibleRightMargin = 4,
                          flexibleTopMargin = 8, flexibleHeight = 16, flexibleBottomMargin = 32;
}

/// Animation options, combined with |; the curve sits in bits 16-19 (curve << 16).
namespace AnimationOptions {
inline constexpr unsigned none = 0, allowUserInteraction = 1 << 1, beginFromCurrentState = 1 << 2,
                          curveEaseInOut = 0 << 16, curveEaseIn = 1 << 16, curveEaseOut = 2 << 16,
                          curveLinear = 3 << 16, transitionCrossDissolve = 5 << 20;
}

/// A node of the retained view tree. It holds the state the screens set (geometry, visibility,
/// colours, layer, constraints) and nothing is drawn. Views are shared (`std::make_shared`); a view
/// holds its subviews strongly and its superview weakly.
///
/// Layout runs when asked: `layoutIfNeeded()` calls `layoutSubviews()` on each view marked by
/// `setNeedsLayout()` (a new view, a size change, a constraint constant change). The view of a view
/// controller brackets its layout with the controller's `viewWillLayoutSubviews` and
/// `viewDidLayoutSubviews`. Appearing controllers, the input driver and tests call it.
///
/// Animations apply their changes at once; their completion runs on the main run loop.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  /// The kind shown in the screen text ("View", "Label", "Button" …).
  virtual std::string kind() const { return "View"; }

  // Geometry
  Rect frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  /// The view's own coordinate space: origin (a scroll offset for scrolling views) and size.
  Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
  void setBounds(Rect bounds);
  Point center() const { return {frame_.midX(), frame_.midY()}; }
  void setCenter(Point center);

  // Appearance
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha) { alpha_ = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha); }
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  /// The own tint colour, else the superview's, else the system tint.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  static constexpr Color systemTintColor() { return Color::rgba(0, 122 / 255.0, 1); }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  /// This view or the first descendant (depth first) with `tag`.
  std::shared_ptr<View> viewWithTag(int tag);
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  bool clipsToBounds() const { return layer_.masksToBounds; }
  void setClipsToBounds(bool clips) { layer_.masksToBounds = clips; }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  const std::shared_ptr<View>& mask() const { return mask_; }
  void setMask(std::shared_ptr<View> mask) { mask_ = std::move(mask); }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool value) { translatesAutoresizingMask_ = value; }

  // Hierarchy
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  /// Adds `view` on top (moving it from its old superview).
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendantOfView(const View& view) const;
  /// The window at the root of this view's tree, if any.
  std::shared_ptr<Window> window() const;
  virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}

  // Layout
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  static constexpr double noIntrinsicMetric = -1;
  virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
  void invalidateIntrinsicContentSize() { setNeedsLayout(); }
  virtual Size sizeThatFits(Size size) const {
    (void)size;
    return frame_.size;
  }
  void sizeToFit();

  // Constraints (held, not solved)
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
  LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }
  LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::left); }
  LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::right); }
  LayoutAnchor topAnchor() { return anchor(LayoutAttribute::top); }
  LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
  LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
  LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
  LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
  LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }

  // Coordinates. A null view means the window (the root of the tree).
  Rect convertTo(Rect rect, const View* view) const;
  Rect convertFrom(Rect rect, const View* view) const;
  Point convertTo(Point point, const View* view) const;
  Point convertFrom(Point point, const View* view) const;

  // Gestures
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

  // First responder (keyboard focus), tracked by the window.
  virtual bool canBecomeFirstResponder() const { return false; }
  /// True for views that bring up the keyboard (text fields, text views, search bars).
  virtual bool isTextInput() const { return false; }
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  /// Resigns the first responder when it is this view or inside it. Returns whether none is left.
  bool endEditing(bool force);

  /// True when neither this view nor an ancestor is hidden or fully transparent.
  bool isVisible() const;

  // Hit testing (where a touch lands). Points are in the view's own coordinates.
  /// Whether `point` counts as inside this view for touches; the bounds by default.
  virtual bool pointInside(Point point) const { return bounds().contains(point); }
  /// The deepest view that takes a touch at `point`: subviews front to back, then this view.
  /// None when this view is hidden, (almost) transparent, not interactive or `point` is outside
  /// it. Views that let touches through override it.
  virtual std::shared_ptr<View> hitTest(Point point);

  /// The controller whose root view this is.
  std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

  // Screen text and input driver
  /// What the screen text shows after the kind: texts, titles, states. Empty for a plain view.
  virtual std::string screenText() const { return {}; }
  /// False for a control's own parts (a button's title label), which its line already shows.
  virtual bool showsInScreenText(const View& subview) const {
    (void)subview;
    return true;
  }
  /// The driver's "tap TITLE": whether this view answers to `title`, and acting on it.
  virtual bool matchesTitle(const TitleMatch& title) const {
    (void)title;
    return false;
  }
  virtual bool tap() { return false; }
  /// The driver calls this on the view that matched `title`; views with several titles override it.
  virtual bool tapTitle(const TitleMatch& title) {
    (void)title;
    return tap();
  }
  /// Whether what answers to `title` here is enabled; the driver says so when a tap does nothing.
  virtual bool isEnabledForTitle(const TitleMatch& title) const {
    (void)title;
    return true;
  }
  /// Why what answers to `title` here is disabled, as its screen says it (empty: not said).
  virtual std::string disabledReasonForTitle(const TitleMatch& title) const {
    (void)title;
    return disabledReason_;
  }
  /// What the screen that disables this view says of why (the driver tells it at a tap).
  void setDisabledReason(std::string reason) { disabledReason_ = std::move(reason); }
  /// The driver's "select N" (N from 1): lists and segmented controls pick an entry.
  virtual bool selectIndex(int index) {
    (void)index;
    return false;
  }
  /// The driver's "select SECTION.ITEM" (both from 1): lists pick the entry at that position.
  virtual bool selectIndexPath(int section, int item) {
    (void)section;
    (void)item;
    return false;
  }
  /// The driver's "delete SECTION.ITEM" (both from 1): a table deletes the row as a swipe and its
  /// confirmation would.
  virtual bool deleteIndexPath(int section, int item) {
    (void)section;
    (void)item;
    return false;
  }
  /// The driver's "scroll DIRECTION": scrolling views move one screen that way as a drag would.
  /// False when the view does not scroll or is already at that end.
  virtual bool scroll(ScrollDirection direction) {
    (void)direction;
    return false;
  }
  /// The driver's "type FIELD TEXT": whether this text input is FIELD (accessibility identifier or
  /// placeholder), replacing its text as a user would, and the return key.
  virtual bool matchesField(const TitleMatch& name) const {
    (void)name;
    return false;
  }
  virtual bool enterText(const std::string& text) {
    (void)text;
    return false;
  }
  virtual bool pressReturn() { return false; }

  // Animations
  using Animations = std::function<void()>;
  using Completion = std::function<void(bool finished)>;
  static void animate(double duration, const Animations& animations, Completion completion = {});
  static void animate(double duration, double delay, unsigned options, const Animations& animations,
                      Completion completion = {});
  static void animate(double duration, double delay, double dampingRatio, double velocity, unsigned options,
                      const Animations& animations, Completion completion = {});
  static void transition(View& view, double duration, unsigned options, const Animations& animations,
                         Completion completion = {});
  static void performWithoutAnimation(const Animations& animations);
  /// What `animate` and `transition` were asked for, oldest first (the last 64), for tests.
  struct AnimationRecord {
    bool transition = false;
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    friend bool operator==(const AnimationRecord&, const AnimationRecord&) = default;
  };
  static std::vector<AnimationRecord> recordedAnimations();
  static void clearRecordedAnimations();

 protected:
  /// Hooks for the first-responder changes (text inputs send their editing events here).
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
  virtual bool shouldResignFirstResponder() { return true; }

 private:
  friend class ViewController;
  friend class Window;
  LayoutAnchor anchor(LayoutAttribute attribute) { return LayoutAnchor(weak_from_this(), attribute); }
  void notifyMovedToWindow();
  Point originInWindow() const;

  Rect frame_;
  Point boundsOrigin_;
  bool hidden_ = false;
  double alpha_ = 1;
  std::optional<Color> backgroundColor_;
  std::optional<Color> tintColor_;
  bool userInteractionEnabled_ = true;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  std::string disabledReason_;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  Layer layer_;
  std::shared_ptr<View> mask_;
  unsigned autoresizingMask_ = AutoresizingMask::none;
  bool translatesAutoresizingMask_ = true;
  bool needsLayout_ = true;

  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
  std::weak_ptr<ViewController> viewController_;
};

}  // namespace platform::ui
