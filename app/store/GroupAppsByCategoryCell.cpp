// SPDX-License-Identifier: Apache-2.0
#include "app/store/GroupAppsByCategoryCell.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/shell/ViewControllerAdditions.h"
#include "platform/ui/Control.h"

namespace brenvold {

// Builds a row from a label and a switch and passes each change of the switch on to a delegate. A
// change runs from the switch's valueChanged event through valueChanged() to the delegate, which
// is held weakly: once it is gone, changes are dropped.
GroupAppsByCategoryCell::GroupAppsByCategoryCell()
    : platform::ui::TableViewCell(Style::default_, kReuseIdentifier),
      switch_(std::make_shared<platform::ui::Switch>()),
      titleLabel_(std::make_shared<platform::ui::Label>()) {
  contentView()->addSubview(titleLabel_);
  contentView()->addSubview(switch_);
  switch_->addTarget(platform::ui::ControlEvent::valueChanged, [this] { valueChanged(); });
  awakeFromNib();
}

void GroupAppsByCategoryCell::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  titleLabel_->setText(title_);
}

void GroupAppsByCategoryCell::awakeFromNib() {
  const auto configuration = shellConfiguration();
  // Without a configuration the switch falls back to a fixed green.
  switch_->setOnTintColor(configuration ? configuration->tintColor() : colorWithRGBHex(0x95B507));
}

void GroupAppsByCategoryCell::valueChanged() {
  if (auto delegate = delegate_.lock()) delegate->groupAppsByCategorySwitched(switch_->isOn());
}

}  // namespace brenvold
