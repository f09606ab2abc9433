// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "app/components/GradientView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

class NotificationView;

class NotificationViewDelegate {
 public:
  virtual ~NotificationViewDelegate() = default;
  virtual void didTapOnNotificationView(NotificationView& view) { (void)view; }
};

/// A banner message over the status-bar area: text, optional detail line and image, shown for
/// `duration` seconds. Messages queue in the shared `NotificationWindow` and change with a flip.
class NotificationView : public platform::ui::View {
 public:
  /// Posted on a tap, with the tapped view as object.
  static constexpr const char* tapReceivedNotification = "NotificationViewTapReceivedNotification";

  /// A banner view with its content, laid out in `frame`.
  static std::shared_ptr<NotificationView> make(platform::ui::Rect frame);
  explicit NotificationView(platform::ui::Rect frame) : View(frame) {}

  std::string kind() const override { return "NotificationView"; }
  std::string screenText() const override;
  bool showsInScreenText(const platform::ui::View&) const override { return false; }
  bool tap() override;

  std::optional<std::string> text() const { return textLabel->text(); }
  void setText(std::optional<std::string> text) { textLabel->setText(std::move(text)); }
  std::optional<std::string> detailText() const { return detailTextLabel->text(); }
  void setDetailText(std::optional<std::string> text) { detailTextLabel->setText(std::move(text)); }
  platform::ui::ImagePtr image() const { return imageView->image(); }
  void setImage(platform::ui::ImagePtr image) { imageView->setImage(std::move(image)); }

  double duration = 0;
  std::any data;
  std::weak_ptr<NotificationViewDelegate> delegate;

  std::shared_ptr<GradientView> contentView = std::make_shared<GradientView>();
  std::shared_ptr<platform::ui::ImageView> imageView = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::Label> textLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> detailTextLabel = std::make_shared<platform::ui::Label>();

  /// Queues a message (creating and showing the shared window when needed) and shows it at once
  /// when no message is on screen.
  static std::shared_ptr<NotificationView> notifyWithText(std::optional<std::string> text,
                                                          std::optional<std::string> detail,
                                                          platform::ui::ImagePtr image, double duration);
  /// For 2 s.
  static std::shared_ptr<NotificationView> notifyWithText(std::optional<std::string> text,
                                                          std::optional<std::string> detail);
  static std::shared_ptr<NotificationView> notifyWithText(std::optional<std::string> text, double duration);
  static std::shared_ptr<NotificationView> notifyWithText(std::optional<std::string> text,
                                                          std::optional<std::string> detail, double duration);
  /// Titled with the application's display name, with its small icon ("Icon-29.png", else "Icon.png").
  static std::shared_ptr<NotificationView> notifyWithDetail(std::optional<std::string> detail, double duration);

  /// Flips from what is on screen to the next queued message, or back to the screen when none waits.
  static void showNextNotification();
  /// A picture of `rect` of the screen at the screen's scale.
  static platform::ui::ImagePtr screenImageWithRect(platform::ui::Rect rect);

  /// The tap: tells the delegate, posts the tap notification and moves on at once.
  void handleTap();

 private:
  void buildContent();
};

}  // namespace brenvold
