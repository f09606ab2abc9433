// SPDX-License-Identifier: Apache-2.0
#include "app/session/ApplicationDelegate.h"

#include "platform/ui/Application.h"

namespace brenvold {

// Cross-casts the shared application's current delegate on each call, so an unset one also gives
// nullptr; the caller gets no ownership.
ApplicationDelegate* appDelegate() {
  return dynamic_cast<ApplicationDelegate*>(platform::ui::Application::shared().delegate().get());
}

}  // namespace brenvold
