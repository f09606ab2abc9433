// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace brenvold {

/// Local notifications used as in-application banners. They share one identifier and pending
/// ones are removed first, so a newer notification replaces one still waiting.
class NotificationHelper {
 public:
  static constexpr const char* kIdentifier = "kolvexa.notification";

  /// Schedules title and message with the default sound, `timeInterval` seconds from now.
  static void showNotificationWithTitle(const std::string& title, const std::string& message, double timeInterval);
  /// No title, two seconds from now.
  static void showNotificationWithMessage(const std::string& message);
};

}  // namespace brenvold
