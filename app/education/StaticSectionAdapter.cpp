// SPDX-License-Identifier: Apache-2.0
#include "app/education/StaticSectionAdapter.h"

namespace brenvold {

// Serves a fixed list of cell builders as one section: registration keeps the collection view,
// which later cell requests pass to the builder of the requested row.
void StaticSectionAdapter::register_(platform::ui::CollectionView& collectionView, int) {
  collectionView_ = std::static_pointer_cast<platform::ui::CollectionView>(collectionView.shared_from_this());
  for (const auto& item : items_) registerCellType(collectionView, item->cellType());
}

std::shared_ptr<platform::ui::CollectionViewCell> StaticSectionAdapter::cell(platform::ui::IndexPath indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.item);
  // Before registration there is no view to build from; that case and a row outside the list get a
  // blank cell.
  if (!collectionView_ || indexPath.item < 0 || row >= items_.size()) {
    return std::make_shared<platform::ui::CollectionViewCell>();
  }
  return items_[row]->cell(*collectionView_, indexPath);
}

}  // namespace brenvold
