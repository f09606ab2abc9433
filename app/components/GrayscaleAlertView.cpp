// SPDX-License-Identifier: Apache-2.0
#include "app/components/GrayscaleAlertView.h"

#include <atomic>
#include <mutex>

#include "app/components/ImageOperations.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

namespace brenvold {
namespace {

// Keeps a process-wide list of shown alerts so that they can be cancelled together, and a flag
// that suppresses new ones. show() adds an alert to the list, and every dismissal made through
// dismissWithClickedButtonIndex removes it, including the one that ends dismissWithCancel. The
// mutex guards the list alone and is held only while the list is changed or copied.
struct VisibleAlerts {
  std::mutex lock;
  std::vector<std::shared_ptr<GrayscaleAlertView>> alerts;
};

VisibleAlerts& visibleAlerts() {
  static VisibleAlerts list;
  return list;
}

std::atomic<bool> alertsBlocked{false};

// Posting the cancel instead of calling it lets show(), when run on the main thread, list the
// alert before the cancel removes it.
constexpr platform::Seconds blockedAlertCancelDelay{0.01};
// Alpha 200 becomes 220; from 232 upwards the result is capped at 255.
constexpr double kGreyAlphaFactor = 1.1;

}  // namespace

void GrayscaleAlertView::show() {
  // The posted task holds this pointer, so a blocked alert lives until it is cancelled.
  auto self = std::static_pointer_cast<GrayscaleAlertView>(shared_from_this());
  if (alertsBlocked) {
    postToMainAfter(blockedAlertCancelDelay, [self] { self->dismissWithCancel(); });
  } else {
    AlertView::show();
  }
  auto& list = visibleAlerts();
  std::lock_guard guard(list.lock);
  list.alerts.push_back(self);
}

void GrayscaleAlertView::dismissWithClickedButtonIndex(long buttonIndex, bool animated) {
  // The list may hold the last other reference; without this one, erasing could destroy the alert
  // before the base call below.
  auto self = std::static_pointer_cast<GrayscaleAlertView>(shared_from_this());
  {
    // The inner scope frees the mutex before the base dismissal, so code called from there can use
    // the list without deadlock.
    auto& list = visibleAlerts();
    std::lock_guard guard(list.lock);
    std::erase(list.alerts, self);
  }
  AlertView::dismissWithClickedButtonIndex(buttonIndex, animated);
}

void GrayscaleAlertView::dismissWithCancel() {
  auto self = shared_from_this();  // the delegate may drop its reference
  if (auto delegate = this->delegate()) {
    delegate->willDismissWithButtonIndex(*this, 0);
    delegate->clickedButtonAtIndex(*this, 0);
  }
  dismissWithClickedButtonIndex(0, false);
}

void GrayscaleAlertView::showErrorAlert(const std::string& title, const std::string& message) {
  platform::RunLoop::assertMainThread();
  std::make_shared<GrayscaleAlertView>(title, message, std::weak_ptr<platform::ui::AlertViewDelegate>{},
                                       localizedStringForKey("OK"))
      ->show();
}

void GrayscaleAlertView::cancelVisibleAlertViews() {
  // Walks a copy: each cancellation leaves the list.
  for (const auto& alert : visibleAlertViews()) alert->dismissWithCancel();
}

// Affects later show() calls only; alerts already on screen stay.
void GrayscaleAlertView::blockAlertViews() { alertsBlocked = true; }

void GrayscaleAlertView::unblockAlertViews() { alertsBlocked = false; }

std::vector<std::shared_ptr<GrayscaleAlertView>> GrayscaleAlertView::visibleAlertViews() {
  auto& list = visibleAlerts();
  std::lock_guard guard(list.lock);
  return list.alerts;
}

void GrayscaleAlertView::drawRect(platform::ui::Rect rect) {
  // Nothing is drawn here, so of the grey drawing only the image views' pictures change.
  (void)rect;
  for (const auto& subview : subviews()) {
    if (auto imageView = std::dynamic_pointer_cast<platform::ui::ImageView>(subview)) {
      imageView->setImage(convertToGrayscale(imageView->image(), kGreyAlphaFactor));
    }
  }
}

}  // namespace brenvold
