// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

enum class UserInterfaceIdiom { phone, pad };

/// The device the program runs on and its main screen. There is no real device here: by default
/// it describes a headless phone; tests install another one.
struct DeviceInfo {
  std::string systemName = "Headless";
  std::string systemVersion = "17.0";
  std::string model = "Phone";
  std::string name = "Brenvold Phone";
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
  /// Main screen bounds in points; they follow the interface orientation.
  double screenWidth = 375;
  double screenHeight = 667;
  double screenScale = 2;

  bool operator==(const DeviceInfo&) const = default;

  /// The default headless phone.
  static DeviceInfo phone();
  /// A headless tablet (768 x 1024 points).
  static DeviceInfo tablet();

  /// The device in use. Thread-safe.
  static DeviceInfo current();
  /// Replaces what `current()` answers (nullopt: back to the default phone); returns the previous.
  static std::optional<DeviceInfo> setCurrent(std::optional<DeviceInfo> device);
  static std::optional<DeviceInfo> setCurrentForTesting(std::optional<DeviceInfo> device) {
    return setCurrent(std::move(device));
  }

  /// The hardware model identifier: the machine name the kernel reports (`uname`), e.g. "x86_64";
  /// empty when it cannot be read.
  static std::string hardwareModelIdentifier();
};

}  // namespace platform
