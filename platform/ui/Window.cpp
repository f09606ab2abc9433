// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

/// Every window alive, in creation order (windows belong to the main thread). Never destroyed: a
/// window held by a static (the application's delegate) leaves it during the exit handlers.
std::vector<Window*>& liveWindows() {
  static auto* windows = new std::vector<Window*>;
  return *windows;
}

}  // namespace

Window::Window() : Window(Screen::main().bounds) {}

// A new window starts hidden, so visibleWindows() leaves it out until something unhides it. The
// list holds raw pointers, which stay valid because the destructor erases this one.
Window::Window(Rect frame) : View(frame), traits_(Screen::main().traitCollection()) {
  setHidden(true);
  liveWindows().push_back(this);
}

Window::~Window() { std::erase(liveWindows(), this); }

std::vector<std::shared_ptr<Window>> Window::visibleWindows() {
  std::vector<std::shared_ptr<Window>> out;
  for (auto* window : liveWindows()) {
    // The list owns nothing, so each window is locked for the caller. The lock gives null for a
    // window that no shared_ptr owns or whose last owner has gone, and such a window is skipped.
    auto shared = std::static_pointer_cast<Window>(window->weak_from_this().lock());
    if (shared && !shared->isHidden()) out.push_back(shared);
  }
  // Stability keeps creation order among equal levels: windows made with levels 0, 2000, 0 come
  // out as first, third, second.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
  return out;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  auto old = root_;
  // Both begin calls come before the views are swapped and both end calls after, so the two
  // controllers' callbacks interleave: old will-disappear, new will-appear, old did-disappear, new
  // did-appear.
  if (old && visible_) old->beginAppearanceTransition(false, false);
  if (controller && visible_) controller->beginAppearanceTransition(true, false);
  // The old view is taken out only while it sits directly in this window; one that has since moved
  // to another parent stays there.
  if (old && old->isViewLoaded() && old->viewIfLoaded()->superview().get() == this) {
    old->viewIfLoaded()->removeFromSuperview();
  }
  root_ = std::move(controller);
  if (root_) {
    auto view = root_->view();
    view->setFrame(bounds());
    // Index 0 puts the root view beneath views already in the window, such as those of presented
    // controllers.
    insertSubview(view, 0);
  }
  if (old && visible_) old->endAppearanceTransition();
  if (root_ && visible_) root_->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
  // A repeated call still unhides the window and makes it key, but the root does not hear a second
  // appearance.
  if (visible_) return;
  visible_ = true;
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::layoutSubviews() {
  if (root_ && root_->isViewLoaded()) root_->viewIfLoaded()->setFrame(bounds());
}

Rect Window::keyboardFrame() const {
  Rect b = bounds();
  // A hidden keyboard keeps its size and sits just below the bottom edge. With a window 800 high
  // and a keyboard height of 300, y is 500 when shown and 800 when hidden.
  return keyboardVisible_ ? Rect(0, b.height() - Keyboard::height, b.width(), Keyboard::height)
                          : Rect(0, b.height(), b.width(), Keyboard::height);
}

void Window::postKeyboard(bool show) {
  if (keyboardVisible_ == show) return;
  // keyboardFrame() depends on keyboardVisible_, so the begin frame must be read before the flag
  // changes and the end frame after.
  Rect begin = keyboardFrame();
  keyboardVisible_ = show;
  Rect end = keyboardFrame();
  nlohmann::json info = {{Keyboard::frameBeginUserInfoKey, Keyboard::toJson(begin)},
                         {Keyboard::frameEndUserInfoKey, Keyboard::toJson(end)},
                         {Keyboard::animationDurationUserInfoKey, Keyboard::animationDuration},
                         {Keyboard::animationCurveUserInfoKey, Keyboard::animationCurve}};
  auto& center = NotificationCenter::defaultCenter();
  center.post(show ? Keyboard::willShowNotification : Keyboard::willHideNotification, nullptr, info);
  center.post(show ? Keyboard::didShowNotification : Keyboard::didHideNotification, nullptr, info);
}

bool Window::makeFirstResponder(const std::shared_ptr<View>& view) {
  auto current = firstResponder();
  if (current == view) return true;
  if (current) {
    // A refusal leaves the current responder and the keyboard as they were.
    if (!current->shouldResignFirstResponder()) return false;
    // Cleared before the callback, so didResignFirstResponder() already sees a window without a
    // first responder.
    firstResponder_.reset();
    current->didResignFirstResponder();
  }
  firstResponder_ = view;
  view->didBecomeFirstResponder();
  // Moving from one text input to another posts nothing, as the keyboard state is unchanged;
  // moving to any other view hides the keyboard.
  postKeyboard(view->isTextInput());
  return true;
}

bool Window::resignFirstResponder(View& view) {
  // A view that is not the first responder has nothing to give up, which counts as success.
  if (firstResponder().get() != &view) return true;
  if (!view.shouldResignFirstResponder()) return false;
  firstResponder_.reset();
  view.didResignFirstResponder();
  postKeyboard(false);
  return true;
}

void Window::setTraitCollection(const TraitCollection& traits) {
  if (traits == traits_) return;
  TraitCollection previous = traits_;
  // Stored before the notification, so a controller that reads the window's traits in its callback
  // gets the new ones and receives the old ones as the argument.
  traits_ = traits;
  if (root_) root_->notifyTraitChange(previous);
}

std::shared_ptr<ViewController> Window::topmostViewController() const {
  // Follows the presentation chain to its end: if the root presents B and B presents C, the result
  // is C. Without a root it is null.
  auto top = root_;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

}  // namespace platform::ui
