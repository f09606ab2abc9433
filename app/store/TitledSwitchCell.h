// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// A table row with a title and a switch tinted in the configuration's tint colour; flipping the
/// switch reports its new state through `switched`. The category popover's two switch rows.
class TitledSwitchCell : public platform::ui::TableViewCell {
 public:
  TitledSwitchCell(Style style = Style::default_, std::string reuseIdentifier = {});

  const std::optional<std::string>& title() const { return title_; }
  /// Also the label's text (none clears it).
  void setTitle(std::optional<std::string> title);
  /// Tints the switch: the configuration's tint colour, else 0x95B507.
  void awakeFromNib();
  /// The switch's action: hands its state on.
  void valueChanged();

  std::shared_ptr<platform::ui::Label> titleLabel = std::make_shared<platform::ui::Label>();

 protected:
  virtual void switched(bool isOn) = 0;

  std::shared_ptr<platform::ui::Switch> switch_ = std::make_shared<platform::ui::Switch>();

 private:
  std::optional<std::string> title_;
};

}  // namespace brenvold
