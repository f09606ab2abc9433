// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "app/support/Installed.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace brenvold {

class NotificationView;

/// The banner's window: one above the status bar, with a shadow and a black backdrop behind the
/// upper half for the flip. Shared, created on first use; it keeps the waiting messages.
class NotificationWindow : public platform::ui::Window {
 public:
  explicit NotificationWindow(platform::ui::Rect frame);

  static std::shared_ptr<NotificationWindow> shared();
  /// Where `shared()` keeps the window (see `Installed`).
  static Installed<std::shared_ptr<NotificationWindow>>& slot();
  /// The shared window when it exists.
  static std::shared_ptr<NotificationWindow> sharedIfCreated();
  /// Drops the shared window and its messages.
  static void resetForTesting();
  /// Origin (0, 0), 40 high; 480 wide on a tablet, else the screen's width.
  static platform::ui::Rect bannerFrame();

  std::vector<std::shared_ptr<NotificationView>> notificationQueue;
  std::shared_ptr<NotificationView> currentNotification;
  /// The scheduled move to the next message, if any.
  std::optional<platform::RunLoop::TaskId> pendingShowNext;

  /// Banner frame centred on the screen, identity transform, shadow path refreshed.
  void layoutForScreen();

 private:
  void statusBarWillChangeFrame();

  std::shared_ptr<platform::ui::View> backdrop_ = std::make_shared<platform::ui::View>();
  platform::NotificationCenter::ObserverToken statusBarObserver_;
};

}  // namespace brenvold
