// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdio>

#include "platform/ui/Control.h"

namespace platform::ui {

/// A value between a minimum and a maximum. `slide` plays a user's drag and sends value-changed.
class Slider : public Control {
 public:
  using Control::Control;
  std::string kind() const override { return "Slider"; }

  double value() const { return value_; }
  void setValue(double value, bool animated = false) {
    (void)animated;
    // std::clamp requires minimum_ <= maximum_, which both bound setters preserve. No event is
    // sent from here.
    value_ = std::clamp(value, minimum_, maximum_);
  }
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double v) {
    minimum_ = v;
    // A minimum above the maximum pushes the maximum up: 0..1 with v = 5 becomes 5..5, and the
    // clamp below then moves the value to 5.
    maximum_ = std::max(maximum_, v);
    setValue(value_);
  }
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double v) {
    maximum_ = v;
    // The mirror case: 0..1 with v = -2 becomes -2..-2.
    minimum_ = std::min(minimum_, v);
    setValue(value_);
  }
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }
  const std::optional<Color>& minimumTrackTintColor() const { return minimumTrackTint_; }
  void setMinimumTrackTintColor(std::optional<Color> color) { minimumTrackTint_ = color; }

  bool slide(double value) {
    if (!isReachable()) return false;
    setValue(value);
    // Handlers run after the clamped value is stored; a drag that leaves the value unchanged sends
    // the event as well.
    sendActions(ControlEvent::valueChanged);
    return true;
  }

  std::string screenText() const override {
    // %g prints at most six significant digits plus sign and exponent, so 32 bytes are enough.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "value=%g", value_);
    return buffer + stateText();
  }

 private:
  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  bool continuous_ = true;
  std::optional<Color> minimumTrackTint_;
};

}  // namespace platform::ui
