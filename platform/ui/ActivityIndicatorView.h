// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

/// A spinner. With `hidesWhenStopped` (the default) stopping hides it and starting shows it.
class ActivityIndicatorView : public View {
 public:
  enum class Style { medium, large, white, whiteLarge, gray };

  // Hidden from the start, as a stopped spinner is by default.
  explicit ActivityIndicatorView(Style style = Style::medium) : View(Rect(0, 0, 20, 20)), style_(style) {
    setHidden(true);
  }
  std::string kind() const override { return "ActivityIndicator"; }

  Style style() const { return style_; }
  void setStyle(Style style) { style_ = style; }
  const std::optional<Color>& color() const { return color_; }
  void setColor(std::optional<Color> color) { color_ = color; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While it spins the flag is only stored, for the next stop. While it is stopped the flag
    // applies at once: true hides the spinner, false shows it.
    if (!animating_) setHidden(hides);
  }
  bool isAnimating() const { return animating_; }
  void startAnimating() {
    animating_ = true;
    // Shown whatever hidesWhenStopped_ says, so starting also undoes a setHidden(true) from the
    // caller.
    setHidden(false);
  }
  void stopAnimating() {
    animating_ = false;
    // With the flag off, stopping leaves the visibility as it was.
    if (hidesWhenStopped_) setHidden(true);
  }

  std::string screenText() const override { return animating_ ? "animating" : "stopped"; }

 private:
  Style style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace platform::ui
