// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

class CategoryHeaderReuseableView;

/// The list page behind a category header: its more button opens the single-category page.
class CategoryHeaderReuseableViewDelegate {
 public:
  virtual ~CategoryHeaderReuseableViewDelegate() = default;
  /// Performs "ShowCategorySegue" with the header as sender.
  virtual void categoryHeaderSeeAllPressed(CategoryHeaderReuseableView& header) = 0;
};

}  // namespace brenvold
