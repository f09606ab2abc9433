// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonContent.h"

namespace brenvoldkit {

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

void LessonContentFields::readContentFields(platform::JsonObjectReader& r) {
  r.optional("name", name_).optional("description", description_);
  r.required("appUuids", appUuids_).required("iosSystemApps", iosSystemApps_).required("webLinkUuids", webLinkUuids_);
  r.optional("type", type_).optional("allowCamera", allowCamera_);
  r.optional("allowSafari", allowSafari_).optional("allowAppStore", allowAppStore_).optional("allowItunes", allowItunes_);
  r.optional("allowMessages", allowMessages_).optional("allowKeyboardHelp", allowKeyboardHelp_);
  r.optional("allowAirDrop", allowAirDrop_);
}

void LessonContentFields::writeNameAndLists(platform::JsonObjectWriter& w) const {
  w.set("name", name_).set("description", description_);
  w.set("appUuids", appUuids_).set("iosSystemApps", iosSystemApps_).set("webLinkUuids", webLinkUuids_);
  w.set("type", type_);
}

void LessonContentFields::writeSwitches(platform::JsonObjectWriter& w) const {
  w.set("allowCamera", allowCamera_).set("allowSafari", allowSafari_).set("allowAppStore", allowAppStore_);
  w.set("allowItunes", allowItunes_).set("allowMessages", allowMessages_);
  w.set("allowKeyboardHelp", allowKeyboardHelp_).set("allowAirDrop", allowAirDrop_);
}

}  // namespace brenvoldkit
