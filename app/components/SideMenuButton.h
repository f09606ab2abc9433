// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace brenvold {

/// The menu screens' `menuButtonPressed`: when `screen` sits in a sliding container, its top view
/// is anchored to the right so that the side menu shows; otherwise nothing.
void revealSideMenu(const platform::ui::ViewController& screen);

/// Puts a "Menu" button on the left of `screen`'s navigation item that calls `revealSideMenu`.
void addSideMenuButton(const std::shared_ptr<platform::ui::ViewController>& screen);

}  // namespace brenvold
