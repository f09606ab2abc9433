// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Device.h"

#include "platform/foundation/DeviceInfo.h"

namespace platform::ui {

// Turns the foundation's DeviceInfo into the device, screen and starting traits of the UI.
// DeviceInfo is read again on each request, so a returned value is a snapshot that does not follow
// later changes.
Device Device::current() {
  DeviceInfo info = DeviceInfo::current();
  Device device;
  device.name = info.name;
  device.model = info.model;
  device.systemName = info.systemName;
  device.systemVersion = info.systemVersion;
  device.userInterfaceIdiom = info.userInterfaceIdiom;
  device.orientation =
      info.screenHeight >= info.screenWidth ? DeviceOrientation::portrait : DeviceOrientation::landscapeLeft;
  return device;
}

Screen Screen::main() {
  DeviceInfo info = DeviceInfo::current();
  return Screen{Rect(0, 0, info.screenWidth, info.screenHeight), info.screenScale};
}

TraitCollection Screen::traitCollection() const {
  TraitCollection traits = Device::current().isPad() ? TraitCollection::pad() : TraitCollection::phonePortrait();
  // A phone screen of 800 by 400 gets a compact height, while equal sides keep the portrait
  // traits. The shape comes from this value's bounds, but the idiom from the current device.
  if (bounds.width() > bounds.height() && !Device::current().isPad()) {
    traits.verticalSizeClass = UserInterfaceSizeClass::compact;
  }
  traits.displayScale = scale;
  return traits;
}

}  // namespace platform::ui
