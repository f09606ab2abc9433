// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class Configuration;

/// The grid screen that shows category headers; its "Show All" performs "ShowCategorySegue".
class CategoryHeaderReuseableViewDelegate {
 public:
  virtual ~CategoryHeaderReuseableViewDelegate() = default;
  /// The screen that performs the segue.
  virtual std::shared_ptr<platform::ui::ViewController> categoryHeaderSegueSource() = 0;
};

/// Header of one category section of the store grid: the category's name and "Show All".
class CategoryHeaderReuseableView : public platform::ui::CollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "CategoryHeaderReuseableView";
  static constexpr const char* kShowCategorySegue = "ShowCategorySegue";
  static constexpr double firstHeaderHeight = 39;
  static constexpr double headerHeight = 51;

  /// A header as its interface file builds it, `awakeFromNib` run.
  static std::shared_ptr<CategoryHeaderReuseableView> fromNib();
  static void registerNib();

  CategoryHeaderReuseableView() = default;
  std::string kind() const override { return "CategoryHeader"; }
  void awakeFromNib();
  /// "Show All" in the branding's secondary tint (the default tint without a branding).
  void applyBranding(const Configuration* branding);
  void seeAllButtonPressed();

  const std::optional<std::string>& categoryName() const { return categoryName_; }
  /// Also shows the name in the label (none empties it).
  void setCategoryName(std::optional<std::string> name);
  /// Held weakly: the grid owns its headers.
  std::shared_ptr<CategoryHeaderReuseableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CategoryHeaderReuseableViewDelegate> delegate) { delegate_ = std::move(delegate); }

  std::shared_ptr<platform::ui::Label> categoryNameLabel;
  std::shared_ptr<platform::ui::Button> moreButton;
  std::shared_ptr<platform::ui::View> separator;
  std::shared_ptr<platform::ui::View> containerView;

 private:
  std::weak_ptr<CategoryHeaderReuseableViewDelegate> delegate_;
  std::optional<std::string> categoryName_;
};

}  // namespace brenvold
