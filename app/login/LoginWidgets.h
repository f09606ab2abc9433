// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform::ui {
class AlertController;
class LayoutConstraint;
class ViewController;
}  // namespace platform::ui

namespace brenvold {

/// Moves one layout constraint with the keyboard: its constant becomes the keyboard's height plus
/// a margin while the keyboard shows, 0 when it hides.
class KeyboardHelper {
 public:
  KeyboardHelper(std::shared_ptr<platform::ui::LayoutConstraint> constraint,
                 std::weak_ptr<platform::ui::View> parentView, double margin);
  void keyboardWillShowWithNotification(const platform::Notification& notification);
  void keyboardWillHideWithNotification(const platform::Notification& notification);

 private:
  void animate(const platform::Notification& notification);

  std::shared_ptr<platform::ui::LayoutConstraint> constraint_;
  double margin_;
  std::weak_ptr<platform::ui::View> parentView_;
  platform::NotificationCenter::ObserverToken showToken_;
  platform::NotificationCenter::ObserverToken hideToken_;
};

/// A retry alert that also retries by itself when the application comes back to the foreground
/// while the alert is still shown.
class AlertsHelper {
 public:
  explicit AlertsHelper(std::weak_ptr<platform::ui::ViewController> parent);
  void showRetryAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                      const std::function<void()>& action);
  void onForeground();
  bool hasPresented() const { return presented_.has_value(); }

 private:
  struct Presented {
    std::shared_ptr<platform::ui::AlertController> alert;
    std::function<void()> onForeground;
  };
  std::weak_ptr<platform::ui::ViewController> parent_;
  std::optional<Presented> presented_;
  platform::NotificationCenter::ObserverToken foregroundToken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// An activity indicator that turns whenever it is in a window; its owner only shows or hides it.
class AutoActivityIndicatorView : public platform::ui::ActivityIndicatorView {
 public:
  using ActivityIndicatorView::ActivityIndicatorView;
  void didMoveToWindow() override;
};

/// A button with an activity indicator at its leading edge.
class AsyncButton : public platform::ui::Button {
 public:
  explicit AsyncButton(platform::ui::Rect frame = {});
  /// Adds the indicator with its constraints (the interface file's step).
  void awakeFromNib();
  const std::shared_ptr<AutoActivityIndicatorView>& indicator() const { return indicator_; }

 private:
  std::shared_ptr<AutoActivityIndicatorView> indicator_;
};

/// Names a shared device and its organization; hidden without organization.
class SharedDeviceLabel : public platform::ui::Label {
 public:
  using Label::Label;
  void awakeFromNib();
  const std::optional<std::string>& organization() const { return organization_; }
  /// Redraws only when the value changes.
  void setOrganization(std::optional<std::string> organization);
  void update();

 private:
  std::optional<std::string> organization_;
};

/// Shakes the view horizontally (the error cue of the login field).
void shake(platform::ui::View& view);

}  // namespace brenvold
