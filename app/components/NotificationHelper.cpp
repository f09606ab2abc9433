// SPDX-License-Identifier: Apache-2.0
#include "app/components/NotificationHelper.h"

#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {

// Schedules one-shot local notifications that take the place of those still pending. The
// message-only form goes through the titled one with an empty title.
void NotificationHelper::showNotificationWithTitle(const std::string& title, const std::string& message,
                                                   double timeInterval) {
  platform::ui::NotificationRequest request;
  request.identifier = kIdentifier;
  request.content.title = title;
  request.content.body = message;
  request.content.defaultSound = true;
  request.timeInterval = timeInterval;
  request.repeats = false;
  auto& center = platform::ui::UserNotificationCenter::current();
  // Removes every pending request, whatever its identifier. It has to come before the add, or the
  // new request would be removed too.
  center.removeAllPendingNotificationRequests();
  center.add(std::move(request));
}

void NotificationHelper::showNotificationWithMessage(const std::string& message) {
  showNotificationWithTitle("", message, 2);
}

}  // namespace brenvold
