// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Control.h"

namespace platform::ui {

// Keeps a control's three state flags and its list of event callbacks. Each setter returns early
// when nothing changes, so the stateDidChange hook runs once per real change, after the flag is
// stored. Event masks decide which callbacks a send reaches.
void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

unsigned Control::state() const {
  unsigned s = ControlState::normal;
  if (highlighted_) s |= ControlState::highlighted;
  if (!enabled_) s |= ControlState::disabled;
  if (selected_) s |= ControlState::selected;
  return s;
}

void Control::addTarget(unsigned events, Action action) {
  // An empty function is dropped here, so sendActions can call each stored action without a check.
  if (action) targets_.push_back({events, std::move(action)});
}

void Control::sendActions(unsigned events) {
  // A copy: an action may add targets or release this control's screen.
  auto self = shared_from_this();
  auto targets = targets_;
  for (const auto& target : targets) {
    // One shared bit is enough, and a target runs once per send even if several of its bits match.
    if (target.events & events) target.action();
  }
}

bool Control::isReachable() const {
  if (!enabled_ || !isVisible()) return false;
  // The walk starts at the control itself, so its own interaction flag counts as well as its
  // ancestors'.
  for (auto v = std::const_pointer_cast<View>(shared_from_this()); v; v = v->superview()) {
    if (!v->isUserInteractionEnabled()) return false;
  }
  return true;
}

std::string Control::stateText() const {
  std::string text;
  if (!enabled_) text += " disabled";
  if (selected_) text += " selected";
  return text;
}

}  // namespace platform::ui
