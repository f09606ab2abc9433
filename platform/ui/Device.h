// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/TraitCollection.h"

namespace platform::ui {

enum class DeviceOrientation { unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight, faceUp, faceDown };

/// The device the screens run on, read from the foundation's `DeviceInfo` (tests install another
/// device there with `DeviceInfo::setCurrentForTesting`).
struct Device {
  std::string name;
  std::string model;
  std::string systemName;
  std::string systemVersion;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
  /// Portrait while the screen is taller than wide, else landscape.
  DeviceOrientation orientation = DeviceOrientation::portrait;

  static Device current();
  bool isPad() const { return userInterfaceIdiom == UserInterfaceIdiom::pad; }
};

/// The main screen: its size in points and its scale.
struct Screen {
  Rect bounds;
  double scale = 1;

  static Screen main();
  /// The traits a new window starts with.
  TraitCollection traitCollection() const;
};

}  // namespace platform::ui
