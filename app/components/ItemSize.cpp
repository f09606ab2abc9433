// SPDX-License-Identifier: Apache-2.0
#include "app/components/ItemSize.h"

#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvold {

// Turns a size rule into a concrete item size: a constant is returned as it is, while a divided
// rule shares the available width among its columns.
platform::ui::Size ItemSize::size(const platform::ui::CollectionViewLayout& layout, std::optional<double> width) const {
  if (const auto* constant = std::get_if<platform::ui::Size>(&rule)) return *constant;
  const auto& divided = std::get<Divided>(rule);
  auto collectionView = layout.collectionView();
  double available = width.value_or(collectionView ? collectionView->bounds().size.width : 0);
  platform::ui::EdgeInsets content = collectionView ? collectionView->contentInset() : platform::ui::EdgeInsets{};
  if (const auto* flow = dynamic_cast<const platform::ui::CollectionViewFlowLayout*>(&layout)) {
    // The content insets go with the spacing, once per gap between columns.
    available -= flow->sectionInset().left + flow->sectionInset().right;
    // Three columns have two gaps: width 375, section insets of 10 each, spacing 5 and no content
    // insets leave 375 - 20 - 10 = 345.
    available -= (content.left + content.right + flow->minimumInteritemSpacing()) * (divided.columns - 1);
  }
  // The 0.01 keeps a row just under the available width: 345 over three columns gives 114, not
  // 115.
  double itemWidth = std::floor((available - 0.01) / divided.columns);
  double height = std::holds_alternative<SameAsWidth>(divided.height) ? itemWidth : std::get<double>(divided.height);
  return {itemWidth, height};
}

}  // namespace brenvold
