// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/components/MenuListModeScreen.h"
#include "platform/ui/Image.h"

namespace platform::ui {
// Holds what a side-menu row shows and what choosing it opens, as data without behaviour. The
// factories fill in the description; afterwards only the badge text and the kept screen can be
// set. The table cell reads title, icon and count type to draw the row, while the menu controller
// reads the target, makes the screen and stores it back here for the next choice. The controller
// type is only declared, since the item needs no more than pointers to it.
class ViewController;
}

namespace brenvold {

/// One row of the side menu. Each factory sets exactly one target: a storyboard (its initial
/// controller is the screen), a controller class (a factory here) or a notification to post.
class MainMenuItem {
 public:
  using ControllerFactory = std::function<std::shared_ptr<platform::ui::ViewController>()>;

  // Public so that std::make_shared can reach it. An item made by this alone has no target, and
  // choosing it does nothing.
  explicit MainMenuItem(std::string title) : title_(std::move(title)) {}

  static std::shared_ptr<MainMenuItem> itemWithStoryboardName(std::string storyboardName, std::string image,
                                                              std::string title, bool hasNavigation,
                                                              CountListType countListType = CountListTypes::none);
  static std::shared_ptr<MainMenuItem> itemWithStoryboardName(std::string storyboardName,
                                                              platform::ui::ImagePtr uiImage, std::string title,
                                                              bool hasNavigation);
  static std::shared_ptr<MainMenuItem> itemWithNotifyCommand(std::string notifyCommand, std::string image,
                                                             std::string title);
  static std::shared_ptr<MainMenuItem> itemWithClass(ControllerFactory viewControllerClass, std::string image,
                                                     std::string title, bool hasNavigation,
                                                     CountListType countListType = CountListTypes::none);

  const std::string& title() const { return title_; }
  const std::optional<std::string>& storyboardName() const { return storyboardName_; }
  const ControllerFactory& viewControllerClass() const { return viewControllerClass_; }
  const std::optional<std::string>& notifyCommand() const { return notifyCommand_; }
  const std::optional<std::string>& image() const { return image_; }
  const platform::ui::ImagePtr& uiImage() const { return uiImage_; }
  bool hasNavigation() const { return hasNavigation_; }
  CountListType countListType() const { return countListType_; }

  const std::optional<std::string>& badgeText() const { return badgeText_; }
  // Non-empty text takes the place of the count in the badge; nullopt and an empty string both
  // mean the count is used.
  void setBadgeText(std::optional<std::string> text) { badgeText_ = std::move(text); }
  /// The item's screen, made on its first choice and kept for the life of the menu.
  const std::shared_ptr<platform::ui::ViewController>& viewController() const { return viewController_; }
  // Storing null leaves the item without a screen, so the next choice tries to make one again.
  void setViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    viewController_ = std::move(controller);
  }

 private:
  std::string title_;
  std::optional<std::string> storyboardName_;
  ControllerFactory viewControllerClass_;
  std::optional<std::string> notifyCommand_;
  std::optional<std::string> image_;
  // When set, the cell uses it ahead of image_.
  platform::ui::ImagePtr uiImage_;
  std::optional<std::string> badgeText_;
  bool hasNavigation_ = false;
  // Picks the badge's count and is also handed to a screen that is a MenuListModeScreen.
  CountListType countListType_ = CountListTypes::none;
  std::shared_ptr<platform::ui::ViewController> viewController_;
};

}  // namespace brenvold
