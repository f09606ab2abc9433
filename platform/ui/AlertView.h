// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class AlertController;
class AlertView;

/// Hears an older alert's buttons. Every method is optional (the defaults do nothing).
class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(AlertView& alertView, long buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
  virtual void willDismissWithButtonIndex(AlertView& alertView, long buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
  virtual void didDismissWithButtonIndex(AlertView& alertView, long buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
};

/// The older alert: a title, a message and buttons numbered from 0 (the cancel button first, when
/// there is one, then the others in order), shown through an alert controller presented over the
/// key window's topmost screen.
///
/// A tap on a button (the alert controller's action of that title) tells the delegate
/// `clickedButtonAtIndex`, then calls `dismissWithClickedButtonIndex(index, true)`. Dismissal tells
/// the delegate `willDismissWithButtonIndex`, takes the alert off the screen and then tells it
/// `didDismissWithButtonIndex`; an alert that is not on screen ignores it.
class AlertView : public View {
 public:
  AlertView(std::optional<std::string> title, std::optional<std::string> message,
            std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
            const std::vector<std::string>& otherButtonTitles = {});
  explicit AlertView(Rect frame = {});
  ~AlertView() override;

  std::string kind() const override { return "AlertView"; }

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

  /// Adds a button and returns its index.
  long addButtonWithTitle(const std::string& title);
  long numberOfButtons() const { return static_cast<long>(buttonTitles_.size()); }
  /// The title of button `index`; nothing when out of range.
  std::optional<std::string> buttonTitleAtIndex(long index) const;
  /// -1 when there is no cancel button.
  long cancelButtonIndex() const { return cancelButtonIndex_; }
  void setCancelButtonIndex(long index) { cancelButtonIndex_ = index; }

  bool isVisible() const;
  /// The alert controller that shows this alert while it is on screen.
  std::shared_ptr<AlertController> alertController() const { return controller_; }

  /// Presents the alert over the key window's topmost screen. Without a key window it stays off
  /// screen (logged).
  virtual void show();
  virtual void dismissWithClickedButtonIndex(long buttonIndex, bool animated);

  /// A user's tap on button `index` (what the alert controller's actions call).
  void tapButton(long buttonIndex);

 private:
  std::optional<std::string> title_;
  std::optional<std::string> message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  long cancelButtonIndex_ = -1;
  std::shared_ptr<AlertController> controller_;
};

}  // namespace platform::ui
