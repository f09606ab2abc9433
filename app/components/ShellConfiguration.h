// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/support/Installed.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class Configuration;

/// The branding configuration of the session coordinator (nullptr before it has one).
std::shared_ptr<Configuration> shellConfiguration();
/// How `shellConfiguration()` reaches the coordinator's configuration; the coordinator installs it
/// (nullptr supplier: none).
void setShellConfigurationSupplier(std::function<std::shared_ptr<Configuration>()> supplier);
using ShellConfigurationSupplier = std::function<std::shared_ptr<Configuration>()>;
/// Where `shellConfiguration()` finds the supplier and a test's replacement (see `Installed`).
Installed<ShellConfigurationSupplier>& shellConfigurationSlot();
Installed<std::optional<std::shared_ptr<Configuration>>>& shellConfigurationReplacementSlot();
/// Makes `shellConfiguration()` answer `configuration` (nullopt: the coordinator's again).
void setShellConfigurationForTesting(std::optional<std::shared_ptr<Configuration>> configuration);

/// In the dark theme, when the controller's navigation bar has a bar tint colour: hides the bar's
/// hairline and adds a 29-point strip of that colour across the top of the controller's view.
/// Answers the strip, or nullptr when nothing was added.
std::shared_ptr<platform::ui::View> addTabBarForDarkTheme(platform::ui::ViewController& controller);
/// In the dark theme, when the controller has a navigation bar: hides its hairline and hangs a
/// 29-point strip of the bar's tint colour under the bar (the bar stops clipping). Answers the
/// strip, or nullptr.
std::shared_ptr<platform::ui::View> addTabBarForDarkThemeInNavigationBar(platform::ui::ViewController& controller);

}  // namespace brenvold
