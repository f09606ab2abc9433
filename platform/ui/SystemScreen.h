// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform::ui {

/// What the system shows beside the application's windows (a notification banner, an access
/// prompt): the input driver prints its lines after the windows' text.
class SystemScreen {
 public:
  virtual ~SystemScreen() = default;
  /// The lines on show now, each ending in a line break; empty when the system shows nothing.
  virtual std::string lines() = 0;
  /// The user acts: a command other than a check begins, so what was shown has been seen.
  virtual void userActs() {}
};

}  // namespace platform::ui
