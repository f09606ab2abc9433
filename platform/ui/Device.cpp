// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Device.h"

namespace platform::ui {

Device& Device::current() {
  static Device device;
  return device;
}

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

void Device::resetForTesting() {
  current() = Device{};
  Screen::main() = Screen{};
}

void Device::usePad(bool pad) {
  userInterfaceIdiom = pad ? UserInterfaceIdiom::pad : UserInterfaceIdiom::phone;
  model = pad ? "iPad" : "iPhone";
  Screen::main().bounds = pad ? Rect(0, 0, 820, 1180) : Rect(0, 0, 390, 844);
  Screen::main().scale = pad ? 2 : 3;
}

TraitCollection Screen::traitCollection() const {
  TraitCollection traits = Device::current().isPad() ? TraitCollection::pad() : TraitCollection::phonePortrait();
  traits.displayScale = scale;
  return traits;
}

}  // namespace platform::ui
