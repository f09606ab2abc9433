// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/store/TitledSwitchCell.h"

namespace brenvold {

/// The categories popover, told when the grouping switch changes.
class GroupAppsByCategoryCellDelegate {
 public:
  virtual ~GroupAppsByCategoryCellDelegate() = default;
  virtual void groupAppsByCategorySwitched(bool isOn) = 0;
};

/// The category popover's row that switches grouping by category on and off.
class GroupAppsByCategoryCell : public TitledSwitchCell {
 public:
  static constexpr const char* kReuseIdentifier = "GroupAppsByCategoryCell";
  using TitledSwitchCell::TitledSwitchCell;

  const std::shared_ptr<platform::ui::Switch>& groupAppsByCategorySwitch() const { return switch_; }
  std::shared_ptr<GroupAppsByCategoryCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GroupAppsByCategoryCellDelegate> delegate) { delegate_ = std::move(delegate); }

 protected:
  void switched(bool isOn) override {
    if (const auto d = delegate_.lock()) d->groupAppsByCategorySwitched(isOn);
  }

 private:
  std::weak_ptr<GroupAppsByCategoryCellDelegate> delegate_;
};

}  // namespace brenvold
