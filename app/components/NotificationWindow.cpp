// SPDX-License-Identifier: Apache-2.0
#include "app/components/NotificationWindow.h"

#include "app/components/NotificationView.h"
#include "app/support/Installed.h"
#include "app/support/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

namespace brenvold {

// Builds one shared banner window on first use, centres it along the top of the screen and places
// it again when the status bar changes its frame. `shared` makes the window inside the slot, adds
// the backdrop, registers the observer and runs the first layout. From then on the notification
// leads to `statusBarWillChangeFrame`, which ends in `layoutForScreen`, either after a delay or
// between two fades.
NotificationWindow::NotificationWindow(platform::ui::Rect frame) : Window(frame) {
  namespace AutoresizingMask = platform::ui::AutoresizingMask;
  notificationQueue.reserve(4);
  setWindowLevel(levelStatusBar + 1);
  setBackgroundColor(platform::Color::clear());
  layer().shadowOpacity = 0.7;
  layer().shadowRadius = 8;
  layer().shadowColor = platform::Color::black();
  layer().shadowOffset = {0, 0};
  layer().shadowPath = bounds();
  backdrop_->setFrame({0, 0, frame.width(), frame.height() / 2});
  backdrop_->setBackgroundColor(platform::Color::black());
  backdrop_->layer().zPosition = -100;
  backdrop_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
}

Installed<std::shared_ptr<NotificationWindow>>& NotificationWindow::slot() {
  static auto* slot = new Installed<std::shared_ptr<NotificationWindow>>();
  return *slot;
}

std::shared_ptr<NotificationWindow> NotificationWindow::shared() {
  return slot().getOrMake([] {
    auto window = std::make_shared<NotificationWindow>(bannerFrame());
    // Added here and not in the constructor, because a view takes subviews once a shared pointer
    // owns it.
    window->addSubview(window->backdrop_);
    // The window keeps the observer token, so a strong capture in the callback could keep the
    // window alive through its own observer.
    std::weak_ptr<NotificationWindow> weak = window;
    window->statusBarObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ui::Application::willChangeStatusBarFrameNotification, nullptr,
        [weak](const platform::Notification&) {
          if (auto self = weak.lock()) self->statusBarWillChangeFrame();
        });
    window->layoutForScreen();
    return window;
  });
}

std::shared_ptr<NotificationWindow> NotificationWindow::sharedIfCreated() { return slot().get(); }

void NotificationWindow::resetForTesting() {
  auto window = slot().exchange(nullptr);
  // The window is already out of the slot here; cancelling stops the scheduled step from running
  // after the reset.
  if (window && window->pendingShowNext) platform::RunLoop::main().cancel(*window->pendingShowNext);
}

platform::ui::Rect NotificationWindow::bannerFrame() {
  double width = platform::ui::Device::current().isPad() ? 480 : platform::ui::Screen::main().bounds.width();
  return {0, 0, width, 40};
}

void NotificationWindow::layoutForScreen() {
  // Reset first, so that a leftover transform cannot distort the frame set below.
  layer().transform = platform::ui::Transform3D::identity();
  auto frame = bannerFrame();
  // A 480 wide banner on a 1024 wide screen starts at 272; a full-width banner starts at 0.
  frame.origin.x = (platform::ui::Screen::main().bounds.width() - frame.width()) / 2;
  setFrame(frame);
  layer().shadowPath = bounds();
}

void NotificationWindow::statusBarWillChangeFrame() {
  double duration = platform::ui::Application::statusBarOrientationAnimationDuration;
  std::weak_ptr<NotificationWindow> weak = std::static_pointer_cast<NotificationWindow>(shared_from_this());
  // A hidden window needs no fade, so it is just laid out once the rotation time has passed.
  if (isHidden()) {
    postToMainAfter(platform::Seconds(duration), weak, [](NotificationWindow& window) { window.layoutForScreen(); });
    return;
  }
  // The new layout happens while the window is transparent, so the jump to the new frame does not
  // show.
  View::animate(
      duration, [this] { setAlpha(0); },
      [weak, duration](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->layoutForScreen();
        View::animate(duration, [self] { self->setAlpha(1); });
      });
}

}  // namespace brenvold
