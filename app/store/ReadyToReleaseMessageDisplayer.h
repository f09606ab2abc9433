// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace brenvold {

class AppVersionModel;

/// Mixed into a view controller: the message that a version waits only for its release.
class ReadyToReleaseMessageDisplayer {
 public:
  virtual ~ReadyToReleaseMessageDisplayer() = default;
  /// "AppVersionReadyToReleaseMessage" with the name, version, workflow step name and short release date.
  static std::string readyToReleaseMessage(const AppVersionModel& version);
  /// Presents the alert on the adopting view controller (nothing when the adopter is none).
  void showReadyToReleaseMessage(const AppVersionModel& version);
};

}  // namespace brenvold
