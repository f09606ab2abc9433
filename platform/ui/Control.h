// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

/// Control states, combined with |; titles, colours and images are kept per state.
namespace ControlState {
inline constexpr unsigned normal = 0, highlighted = 1, disabled = 2, selected = 4;
}

/// Control events, combined with | when adding a target.
namespace ControlEvent {
inline constexpr unsigned touchDown = 1, touchUpInside = 1 << 6, valueChanged = 1 << 12,
                          primaryActionTriggered = 1 << 13, editingDidBegin = 1 << 16, editingChanged = 1 << 17,
                          editingDidEnd = 1 << 18, editingDidEndOnExit = 1 << 19;
}

/// A view that sends events to its targets. Target/action pairs are callbacks here; a screen
/// captures itself weakly in them.
class Control : public View {
 public:
  using Action = std::function<void()>;
  using View::View;

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  /// The current state: normal, or highlighted | disabled | selected.
  unsigned state() const;

  void addTarget(unsigned events, Action action);
  void removeAllTargets() { targets_.clear(); }
  /// Runs the actions registered for any of `events`, in order of registration.
  void sendActions(unsigned events);
  /// Enabled, interactive and visible: what a finger could reach.
  bool isReachable() const;
  bool isEnabledForTitle(const TitleMatch& title) const override {
    (void)title;
    return isEnabled();
  }

 protected:
  /// Called after enabled, selected or highlighted changed.
  virtual void stateDidChange() {}
  /// " disabled", " selected" for the screen text.
  std::string stateText() const;

 private:
  struct Target {
    unsigned events;
    Action action;
  };
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  std::vector<Target> targets_;
};

}  // namespace platform::ui
