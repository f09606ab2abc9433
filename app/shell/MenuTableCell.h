// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "app/shell/MainMenuItem.h"
#include "platform/foundation/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

class ShellSession;

/// A row of the side menu: icon, title and a count badge.
class MenuTableCell : public platform::ui::TableViewCell {
 public:
  /// Its badge counts the app list of `session`.
  MenuTableCell(std::string reuseIdentifier, bool lightTheme, platform::Color selectedColor,
                std::shared_ptr<ShellSession> session);

  bool lightTheme() const { return lightTheme_; }
  /// The selection colour is light (luminance above 0.42).
  bool selectedLightTheme() const { return selectedLightTheme_; }
  const std::shared_ptr<MainMenuItem>& menuItem() const { return menuItem_; }
  void setMenuItem(std::shared_ptr<MainMenuItem> item);
  const std::shared_ptr<platform::ui::ImageView>& badgeView() const { return badgeView_; }
  const std::shared_ptr<platform::ui::Label>& countLabel() const { return countLabel_; }

  void layoutSubviews() override;

  /// The icon files for an item's base name: the plain "<name>.png" when the assets hold it, else
  /// the theme's "<name>_light.png" / "<name>_black.png"; the same for the active ("_active") icon.
  static std::string iconFileName(const std::string& base, bool lightTheme);
  static std::string activeIconFileName(const std::string& base, bool selectedLightTheme);

 private:
  void addUIImageAsSubview();
  void installBackground();

  bool lightTheme_;
  bool backgroundInstalled_ = false;
  bool selectedLightTheme_;
  platform::Color selectedColor_;
  std::shared_ptr<ShellSession> session_;
  std::shared_ptr<MainMenuItem> menuItem_;
  std::shared_ptr<platform::ui::ImageView> badgeView_;
  std::shared_ptr<platform::ui::Label> countLabel_;
  std::shared_ptr<platform::ui::ImageView> symbolView_;
};

/// A divider row that cannot be chosen (the menu as built has none).
class MenuSeparatorTableCell : public platform::ui::TableViewCell {
 public:
  MenuSeparatorTableCell(std::string reuseIdentifier, bool lightTheme);
  bool lightTheme() const { return lightTheme_; }
  void layoutSubviews() override;

 private:
  bool lightTheme_;
};

}  // namespace brenvold
