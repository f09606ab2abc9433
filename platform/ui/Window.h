// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TraitCollection.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ViewController;

/// The root of a view tree. It shows its root controller's view and, above it, the views of the
/// controllers presented over it; it tracks the first responder and the on-screen keyboard.
///
/// Keyboard: when a text input becomes first responder and the keyboard is down, the window posts
/// "KeyboardWillShowNotification" then "KeyboardDidShowNotification"; when the last text input
/// resigns, the two hide notifications. Their userInfo holds the begin and end frames (as
/// {"x","y","width","height"}), the animation duration and curve (see Keyboard.h).
class Window : public View {
 public:
  /// A window covering the main screen.
  Window();
  explicit Window(Rect frame);
  ~Window() override;

  std::string kind() const override { return "Window"; }

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  /// Shows `controller`'s view filling the window; on a visible window the old root disappears and
  /// the new one appears.
  void setRootViewController(std::shared_ptr<ViewController> controller);
  /// Shows the window, makes it the application's key window and lets the root controller appear.
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  static constexpr double levelNormal = 0, levelStatusBar = 1000, levelAlert = 2000;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }

  std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
  bool isKeyboardVisible() const { return keyboardVisible_; }
  /// Where the keyboard is (or would be) in window coordinates.
  Rect keyboardFrame() const;

  const TraitCollection& traitCollection() const { return traits_; }
  /// Changes the environment; every loaded controller shown in the window hears
  /// `traitCollectionDidChange` with the previous one.
  void setTraitCollection(const TraitCollection& traits);

  /// The windows that are not hidden, lowest level first (in creation order within a level).
  static std::vector<std::shared_ptr<Window>> visibleWindows();

  /// The controller shown on top: the last presented one, else the root.
  std::shared_ptr<ViewController> topmostViewController() const;

  void layoutSubviews() override;

 private:
  friend class View;
  bool makeFirstResponder(const std::shared_ptr<View>& view);
  bool resignFirstResponder(View& view);
  void postKeyboard(bool show);

  std::shared_ptr<ViewController> root_;
  std::weak_ptr<View> firstResponder_;
  bool keyboardVisible_ = false;
  bool visible_ = false;
  double windowLevel_ = 0;
  TraitCollection traits_;
};

}  // namespace platform::ui
