// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/SystemScreen.h"

namespace brenvold {

/// What the phone's system shows over the program's screen, as the screen's own lines:
///
///   Notification "TEXT"               the banner of a local notification (a push's message, a
///                                     review's outcome); it stays until the user's next command
///   System asks: camera access (...)  an access prompt of the camera or the microphone, until the
///                                     driver's `access` command answers it
class SystemMessages : public platform::ui::SystemScreen {
 public:
  /// Notifications that arrived before the program's screen existed are not shown.
  SystemMessages();

  std::string lines() override;
  void userActs() override;

 private:
  /// How many of the notification centre's arrivals the user has seen.
  std::size_t bannersSeen_ = 0;
};

}  // namespace brenvold
