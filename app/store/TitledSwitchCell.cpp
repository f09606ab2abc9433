// SPDX-License-Identifier: Apache-2.0
#include "app/store/TitledSwitchCell.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/Control.h"

namespace brenvold {

// Joins a label and a switch into one row and routes the switch's change event through
// valueChanged to the subclass's switched. That hook is pure virtual, so the constructor connects
// it without calling it.
TitledSwitchCell::TitledSwitchCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  contentView()->addSubview(titleLabel);
  contentView()->addSubview(switch_);
  switch_->addTarget(platform::ui::ControlEvent::valueChanged, [this] { valueChanged(); });
  awakeFromNib();
}

void TitledSwitchCell::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  titleLabel->setText(title_);
  // The identifier has no empty state, so a missing title becomes an empty string.
  switch_->setAccessibilityIdentifier(title_.value_or(""));
}

void TitledSwitchCell::awakeFromNib() {
  const auto configuration = shellConfiguration();
  // The fixed colour applies when there is no shell configuration.
  switch_->setOnTintColor(configuration ? configuration->tintColor() : colorWithRGBHex(0x95B507));
}

void TitledSwitchCell::valueChanged() { switched(switch_->isOn()); }

}  // namespace brenvold
