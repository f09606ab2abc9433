// SPDX-License-Identifier: Apache-2.0
#include "app/shell/MainMenuItem.h"

namespace brenvold {

// Makes the rows of the side menu. Each factory starts from the title and fills only the fields
// its kind of target needs, so the other targets stay empty and the menu controller can tell the
// kinds apart by which one is set. The two storyboard overloads differ in the icon: one keeps a
// base name that the cell turns into a file name, the other a ready image.
std::shared_ptr<MainMenuItem> MainMenuItem::itemWithStoryboardName(std::string storyboardName, std::string image,
                                                                   std::string title, bool hasNavigation,
                                                                   CountListType countListType) {
  auto item = std::make_shared<MainMenuItem>(std::move(title));
  item->storyboardName_ = std::move(storyboardName);
  item->image_ = std::move(image);
  item->hasNavigation_ = hasNavigation;
  item->countListType_ = countListType;
  return item;
}

// Leaves image_ empty and the count type at none, so such a row shows a badge only when badge text
// is set.
std::shared_ptr<MainMenuItem> MainMenuItem::itemWithStoryboardName(std::string storyboardName,
                                                                   platform::ui::ImagePtr uiImage, std::string title,
                                                                   bool hasNavigation) {
  auto item = std::make_shared<MainMenuItem>(std::move(title));
  item->storyboardName_ = std::move(storyboardName);
  item->uiImage_ = std::move(uiImage);
  item->hasNavigation_ = hasNavigation;
  return item;
}

// Such a row has no screen, so choosing it leaves the menu's current choice as it is.
std::shared_ptr<MainMenuItem> MainMenuItem::itemWithNotifyCommand(std::string notifyCommand, std::string image,
                                                                  std::string title) {
  auto item = std::make_shared<MainMenuItem>(std::move(title));
  item->notifyCommand_ = std::move(notifyCommand);
  item->image_ = std::move(image);
  return item;
}

// Keeps the factory, not a screen: nothing is made until the row is chosen. An empty factory would
// leave the row without a target.
std::shared_ptr<MainMenuItem> MainMenuItem::itemWithClass(ControllerFactory viewControllerClass, std::string image,
                                                          std::string title, bool hasNavigation,
                                                          CountListType countListType) {
  auto item = std::make_shared<MainMenuItem>(std::move(title));
  item->viewControllerClass_ = std::move(viewControllerClass);
  item->image_ = std::move(image);
  item->hasNavigation_ = hasNavigation;
  item->countListType_ = countListType;
  return item;
}

}  // namespace brenvold
