// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The layout of the store's read-only text screens: `textView` fills the screen, read-only, and
/// the navigation bar has a Cancel button running `cancel`.
void layOutReadingScreen(platform::ui::ViewController& screen, const std::shared_ptr<platform::ui::TextView>& textView,
                         std::function<void()> cancel);

/// The left Cancel bar button of the store's modal screens.
void addCancelButton(platform::ui::ViewController& screen, std::function<void()> cancel);

}  // namespace brenvold
