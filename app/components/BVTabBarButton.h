// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace brenvold {

/// A tab of the store's own tab bar: a button and a line under it, from the interface file
/// "BVTabBarButton". Selected, both take the tab's tint colour; otherwise the line is clear and
/// the title takes `unselectedColor`.
class BVTabBarButton : public platform::ui::View {
 public:
  static constexpr const char* nibName = "BVTabBarButton";

  /// A tab laid out in `frame`, its content loaded from the interface file.
  static std::shared_ptr<BVTabBarButton> make(platform::ui::Rect frame);
  /// Registers the interface file: a view holding the button (identifier "tabButton") and the
  /// highlight line (identifier "highlightLine").
  static void registerNib();

  explicit BVTabBarButton(platform::ui::Rect frame) : View(frame) {}

  std::weak_ptr<platform::ui::Button> tabButton;
  std::weak_ptr<platform::ui::View> highlightLine;
  std::weak_ptr<platform::ui::View> view;

  const std::optional<std::string>& buttonTitle() const { return buttonTitle_; }
  void setButtonTitle(std::optional<std::string> title);
  platform::Color unselectedColor = platform::Color::whiteColor();
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  std::function<void(platform::ui::Button&)> buttonPressHandler;

  /// The title shrinks to fit the button's width, down to half its size.
  void awakeFromNib();
  void buttonPressed();

 private:
  void setUpNib();

  std::optional<std::string> buttonTitle_;
  bool selected_ = false;
};

}  // namespace brenvold
