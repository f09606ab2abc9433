// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

/// An on/off switch. Code changes (`setOn`) send nothing; a tap flips it and sends value-changed.
class Switch : public Control {
 public:
  using Control::Control;
  std::string kind() const override { return "Switch"; }

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false) {
    (void)animated;
    // The change is immediate whether or not animation was asked for.
    on_ = on;
  }
  const std::optional<Color>& onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> color) { onTintColor_ = color; }
  const std::optional<Color>& thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<Color> color) { thumbTintColor_ = color; }

  std::string screenText() const override { return std::string(on_ ? "on" : "off") + stateText(); }
  // A switch has no title of its own, so only its accessibility identifier can match, and an empty
  // identifier matches nothing.
  bool matchesTitle(const TitleMatch& title) const override {
    return !accessibilityIdentifier().empty() && title.matches(accessibilityIdentifier());
  }
  bool tap() override {
    if (!isReachable()) return false;
    // Holds the switch alive while the action handlers run, in case one of them drops the last
    // other reference.
    auto self = shared_from_this();
    // Flipped before the actions are sent, so a handler that reads isOn sees the new value.
    on_ = !on_;
    sendActions(ControlEvent::valueChanged);
    return true;
  }

 private:
  bool on_ = false;
  std::optional<Color> onTintColor_;
  std::optional<Color> thumbTintColor_;
};

}  // namespace platform::ui
