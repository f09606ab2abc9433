// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"

namespace brenvold {

/// The older code's alert: drawn in grey, and listed class-wide while visible so that all alerts
/// can be cancelled at once or new ones suppressed. Created and shown like the platform's alert.
class GrayscaleAlertView : public platform::ui::AlertView {
 public:
  using AlertView::AlertView;

  /// Payloads for the delegate; the alert does not read them.
  std::any data;
  std::any data2;

  /// Adds the alert to the visible list. While alerts are blocked it does not appear, and cancels
  /// itself (`dismissWithCancel`) 0.01 s later.
  void show() override;
  /// Leaves the visible list, then dismisses.
  void dismissWithClickedButtonIndex(long buttonIndex, bool animated) override;
  /// The delegate's will-dismiss and clicked calls with index 0, then dismissal with index 0
  /// without animation: what a tap on the cancel button reports.
  void dismissWithCancel();
  /// Greys the image views among the direct subviews.
  void drawRect(platform::ui::Rect rect);

  /// Shows an alert with one "OK" button and no delegate over the current screen.
  static void showErrorAlert(const std::string& title, const std::string& message);
  /// `dismissWithCancel` for every visible alert.
  static void cancelVisibleAlertViews();
  static void blockAlertViews();
  static void unblockAlertViews();
  /// The alerts in the visible list, in the order they were shown.
  static std::vector<std::shared_ptr<GrayscaleAlertView>> visibleAlertViews();
};

}  // namespace brenvold
