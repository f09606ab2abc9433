// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/store/TitledSwitchCell.h"

namespace brenvold {

/// The categories popover, told when the without-category switch changes.
class WithoutCategoryCellDelegate {
 public:
  virtual ~WithoutCategoryCellDelegate() = default;
  virtual void withoutCategorySwitched(bool isOn) = 0;
};

/// The category popover's row that chooses the apps without category.
class WithoutCategoryCell : public TitledSwitchCell {
 public:
  static constexpr const char* kReuseIdentifier = "WithoutCategoryCell";
  using TitledSwitchCell::TitledSwitchCell;

  const std::shared_ptr<platform::ui::Switch>& withoutCategorySwitch() const { return switch_; }
  std::shared_ptr<WithoutCategoryCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WithoutCategoryCellDelegate> delegate) { delegate_ = std::move(delegate); }

 protected:
  void switched(bool isOn) override {
    if (const auto d = delegate_.lock()) d->withoutCategorySwitched(isOn);
  }

 private:
  std::weak_ptr<WithoutCategoryCellDelegate> delegate_;
};

}  // namespace brenvold
