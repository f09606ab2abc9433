// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// The categories popover, told when the grouping switch changes.
class GroupAppsByCategoryCellDelegate {
 public:
  virtual ~GroupAppsByCategoryCellDelegate() = default;
  /// Hands the state to the popover's category-selection delegate, when it has one.
  virtual void groupAppsByCategorySwitched(bool isOn) = 0;
};

/// The popover's row that turns grouping by category on and off.
class GroupAppsByCategoryCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "GroupAppsByCategoryCell";

  GroupAppsByCategoryCell();

  const std::shared_ptr<platform::ui::Switch>& groupAppsByCategorySwitch() const { return switch_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  std::shared_ptr<GroupAppsByCategoryCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GroupAppsByCategoryCellDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);

  /// Tints the switch with the configuration's tint colour (RGB 0x95B507 without configuration).
  void awakeFromNib();
  void valueChanged();

 private:
  std::shared_ptr<platform::ui::Switch> switch_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::weak_ptr<GroupAppsByCategoryCellDelegate> delegate_;
  std::optional<std::string> title_;
};

}  // namespace brenvold
