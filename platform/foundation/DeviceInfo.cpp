// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/DeviceInfo.h"

#include <mutex>

namespace platform {
namespace {

// Keeps one device description for the whole process in an optional slot, which is read and
// replaced under this mutex. While the slot is empty, readers get the default phone.
std::mutex& slotMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<DeviceInfo>& slot() {
  static std::optional<DeviceInfo> device;
  return device;
}

}  // namespace

DeviceInfo DeviceInfo::phone() { return DeviceInfo{}; }

DeviceInfo DeviceInfo::tablet() {
  DeviceInfo device;
  device.model = "Tablet";
  device.name = "Brenvold Tablet";
  device.userInterfaceIdiom = UserInterfaceIdiom::pad;
  device.screenWidth = 768;
  device.screenHeight = 1024;
  return device;
}

DeviceInfo DeviceInfo::current() {
  std::lock_guard lock(slotMutex());
  return slot().value_or(phone());
}

std::optional<DeviceInfo> DeviceInfo::setCurrent(std::optional<DeviceInfo> device) {
  std::lock_guard lock(slotMutex());
  auto previous = std::move(slot());
  // A moved-from optional still counts as holding a value, so this assignment is what empties the
  // slot for nullopt.
  slot() = std::move(device);
  return previous;
}

}  // namespace platform
