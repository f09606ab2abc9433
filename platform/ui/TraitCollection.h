// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/foundation/DeviceInfo.h"

namespace platform::ui {

using platform::UserInterfaceIdiom;
enum class UserInterfaceSizeClass { unspecified, compact, regular };
enum class UserInterfaceStyle { unspecified, light, dark };

/// The environment a screen lays itself out for.
struct TraitCollection {
  // `pad()` fills these fields by position, so a field added or moved here must be matched there.
  UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::compact;
  UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::regular;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
  UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::light;
  double displayScale = 2;

  // An empty initialiser takes the member defaults, so changing a default above changes the phone
  // traits too.
  static TraitCollection phonePortrait() { return {}; }
  static TraitCollection pad() {
    return {UserInterfaceSizeClass::regular, UserInterfaceSizeClass::regular, UserInterfaceIdiom::pad,
            UserInterfaceStyle::light, 2};
  }
  // Compares the fields one by one, so a difference in display scale alone makes two collections
  // unequal.
  friend bool operator==(const TraitCollection&, const TraitCollection&) = default;
};

}  // namespace platform::ui
