// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/MainMenuItem.h"

namespace brenvold {

/// A titled group of menu rows.
class MainMenuSection {
 public:
  // Without a title, or with an empty one, the section's rows still show but it gets no header.
  explicit MainMenuSection(std::optional<std::string> title) : title_(std::move(title)) {}
  static std::shared_ptr<MainMenuSection> sectionWithTitle(std::optional<std::string> title) {
    return std::make_shared<MainMenuSection>(std::move(title));
  }

  const std::optional<std::string>& title() const { return title_; }
  const std::vector<std::shared_ptr<MainMenuItem>>& items() const { return items_; }
  // Rows must go on at the end: MainMenu::build notes a row's position from the item count just
  // before this call.
  void addItem(std::shared_ptr<MainMenuItem> item) { items_.push_back(std::move(item)); }

 private:
  std::optional<std::string> title_;
  std::vector<std::shared_ptr<MainMenuItem>> items_;
};

}  // namespace brenvold
