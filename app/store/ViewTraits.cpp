// SPDX-License-Identifier: Apache-2.0
#include "app/store/ViewTraits.h"

#include "platform/ui/Device.h"
#include "platform/ui/Window.h"

namespace brenvold {

// Reads the size class at the moment of the call, so ask again after the view enters a window or
// changes windows.
bool hasRegularWidth(const platform::ui::View& view) {
  const auto window = view.window();
  const auto traits = window ? window->traitCollection() : platform::ui::Screen::main().traitCollection();
  return traits.horizontalSizeClass == platform::ui::UserInterfaceSizeClass::regular;
}

}  // namespace brenvold
