// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/TraitCollection.h"

namespace platform::ui {

enum class DeviceOrientation { unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight, faceUp,
                               faceDown };

/// The device the screens run on. The facts are plain settable values: the program sets them at
/// start, tests set them per case (`resetForTesting` restores the phone defaults).
class Device {
 public:
  static Device& current();
  static void resetForTesting();

  std::string name = "Brenvold Device";
  std::string model = "iPhone";
  std::string systemName = "iOS";
  std::string systemVersion = "17.0";
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
  DeviceOrientation orientation = DeviceOrientation::portrait;

  bool isPad() const { return userInterfaceIdiom == UserInterfaceIdiom::pad; }
  /// Switches to a tablet (idiom, model, screen and traits of new windows) or back to a phone.
  void usePad(bool pad);
};

/// The main screen: its size in points and its scale.
class Screen {
 public:
  static Screen& main();

  Rect bounds{0, 0, 390, 844};
  double scale = 3;
  /// The traits a new window starts with.
  TraitCollection traitCollection() const;
};

}  // namespace platform::ui
