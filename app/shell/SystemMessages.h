// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/SystemScreen.h"

namespace brenvold {

/// What the phone's system shows over the program's screen, as the screen's own lines:
///
///   Notification "TEXT"               the banner of a local notification (a push's message, a
///                                     review's outcome); it stays until the user's next command
///   System asks: camera access (...)  an access prompt of the camera or the microphone, until the
///                                     driver's `access` command answers it
///   Settings not kept "TEXT"          what the settings' stores could not keep (a failed save, a
///                                     file moved aside as corrupt or one that cannot be read) and
///                                     what to do; each once, until the user's next command
class SystemMessages : public platform::ui::SystemScreen {
 public:
  /// Notifications that arrived before the program's screen existed are not shown, nor the first
  /// `settingsProblemsSeen` problems of the settings (those of the process before the run).
  explicit SystemMessages(std::size_t settingsProblemsSeen);

  /// The words a person is shown for a problem of a settings store.
  static std::string settingsProblemText(const platform::UserDefaultsError& problem);

  std::string lines() override;
  void userActs() override;

 private:
  /// How many of the notification centre's arrivals the user has seen.
  std::size_t bannersSeen_ = 0;
  /// How many of the settings' problems the user has seen, and how many were on show.
  std::size_t settingsProblemsSeen_ = 0;
  std::size_t settingsProblemsShown_ = 0;
};

}  // namespace brenvold
