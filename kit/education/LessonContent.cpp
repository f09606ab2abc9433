// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonContent.h"

namespace brenvoldkit {

// Overwrites one content's preset with that of another, of either kind, read through the
// interface. Nothing is merged: an empty list or a switch without value in the source replaces
// what the target had.
void LessonContentFields::copyPresetFrom(const LessonContent& other) {
  name_ = other.name();
  type_ = other.type();
  appUuids_ = other.appUuids();
  webLinkUuids_ = other.webLinkUuids();
  iosSystemApps_ = other.iosSystemApps();
  allowSafari_ = other.allowSafari();
  allowAirDrop_ = other.allowAirDrop();
  allowKeyboardHelp_ = other.allowKeyboardHelp();
  allowMessages_ = other.allowMessages();
  allowCamera_ = other.allowCamera();
  allowAppStore_ = other.allowAppStore();
  allowItunes_ = other.allowItunes();
}

}  // namespace brenvoldkit
