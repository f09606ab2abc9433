// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace brenvold {

/// An alert with the localized `title` and `message` and one localized "OK" button, presented
/// (animated) from `controller` on the main queue after the current pass of the main loop. Keys
/// without a translation show as they are. Callable from any thread.
void showAlert(const std::shared_ptr<platform::ui::ViewController>& controller, const std::string& title,
               const std::string& message);

}  // namespace brenvold
