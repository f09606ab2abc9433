// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace brenvold {

/// The screen the user sees in `window`: the top of its navigation, its selected tab, or what is
/// presented over them. None without a window or a root.
std::shared_ptr<platform::ui::ViewController> visibleViewControllerForWindow(
    const std::shared_ptr<platform::ui::Window>& window);
/// The same, starting from `from`; none when a tab bar has nothing selected.
std::shared_ptr<platform::ui::ViewController> topMostViewController(std::shared_ptr<platform::ui::ViewController> from);

}  // namespace brenvold
