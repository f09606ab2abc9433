// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class AlertAction {
 public:
  enum class Style { default_, cancel, destructive };
  using Handler = std::function<void(AlertAction&)>;

  AlertAction(std::optional<std::string> title, Style style, Handler handler = {})
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::optional<std::string>& title() const { return title_; }
  Style style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const Handler& handler() const { return handler_; }

 private:
  std::optional<std::string> title_;
  Style style_;
  bool enabled_ = true;
  Handler handler_;
};

/// An alert or action sheet. Choosing an action dismisses the alert and then runs the action's
/// handler (on the main run loop, after the dismissal). An action sheet on a tablet is a popover
/// and should have an anchor (`popoverPresentationController()`).
class AlertController : public ViewController {
 public:
  enum class Style { actionSheet, alert };

  AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style);

  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  Style preferredStyle() const { return style_; }

  void addAction(const std::shared_ptr<AlertAction>& action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  const std::shared_ptr<AlertAction>& preferredAction() const { return preferredAction_; }
  void setPreferredAction(std::shared_ptr<AlertAction> action) { preferredAction_ = std::move(action); }
  /// Alerts only.
  void addTextField(const std::function<void(TextField&)>& configure = {});
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

  /// A user's choice of the enabled action titled `title`. Returns false when there is none.
  bool chooseAction(const TitleMatch& title);
  /// A tap outside a popover action sheet: runs the cancel action, if any, as a choice.
  bool tapOutside();

  void loadView() override;

 private:
  bool choose(const std::shared_ptr<AlertAction>& action);

  std::optional<std::string> message_;
  Style style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::shared_ptr<AlertAction> preferredAction_;
  std::vector<std::shared_ptr<TextField>> textFields_;
  bool chosen_ = false;
};

}  // namespace platform::ui
