// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/shell/MainMenuSection.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// The header of a side-menu section: its title on the theme's divider.
class MenuSectionHeader : public platform::ui::ImageView {
 public:
  MenuSectionHeader(platform::ui::Rect frame, bool lightTheme);

  bool lightTheme() const { return lightTheme_; }
  const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<MainMenuSection>& menuSection() const { return menuSection_; }
  void setMenuSection(std::shared_ptr<MainMenuSection> section);

 private:
  void buildOnce();

  bool lightTheme_;
  bool built_ = false;
  std::shared_ptr<platform::ui::Label> textLabel_;
  std::shared_ptr<MainMenuSection> menuSection_;
};

}  // namespace brenvold
