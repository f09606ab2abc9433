// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/support/Installed.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class Configuration;

/// The branding configuration the program installed (nullptr before it did). It is the
/// application's for the whole run, read by every themed view: a value, not a session.
std::shared_ptr<Configuration> shellConfiguration();
/// Installs the branding configuration (nullptr: none).
void setShellConfiguration(std::shared_ptr<Configuration> configuration);
/// Where `shellConfiguration()` finds it (see `Installed`).
Installed<std::shared_ptr<Configuration>>& shellConfigurationSlot();

/// In the dark theme, when the controller's navigation bar has a bar tint colour: hides the bar's
/// hairline and adds a 29-point strip of that colour across the top of the controller's view.
/// Answers the strip, or nullptr when nothing was added.
std::shared_ptr<platform::ui::View> addTabBarForDarkTheme(platform::ui::ViewController& controller);
/// In the dark theme, when the controller has a navigation bar: hides its hairline and hangs a
/// 29-point strip of the bar's tint colour under the bar (the bar stops clipping). Answers the
/// strip, or nullptr.
std::shared_ptr<platform::ui::View> addTabBarForDarkThemeInNavigationBar(platform::ui::ViewController& controller);

}  // namespace brenvold
