// SPDX-License-Identifier: Apache-2.0
#include "app/components/DecoratingAdapter.h"

#include "app/components/ProgrammingError.h"

namespace brenvold {

// Adds placeholder and trailing cells around another section adapter, which keeps its own item
// positions because the extra cells come after or instead of its items. The inner count decides
// each answer, and it is read afresh on every call. register_ must come before cell, since the
// decorating builders need the stored view.
SectionOptions DecoratingAdapter::options() const {
  auto options = inner_->options();
  if (inner_->numberOfItems() == 0) options.size = ItemSize::divided(1, noItemsHeight_);
  return options;
}

int DecoratingAdapter::numberOfItems() const {
  int count = inner_->numberOfItems();
  // Three items with a trailing builder give 4; an empty section shows only the no-items cell.
  if (count > 0) return count + (trailing_ ? 1 : 0);
  return noItems_ ? 1 : 0;
}

void DecoratingAdapter::register_(platform::ui::CollectionView& collectionView, int section) {
  if (trailing_) registerCellType(collectionView, trailing_->cellType());
  if (noItems_) registerCellType(collectionView, noItems_->cellType());
  inner_->register_(collectionView, section);
  collectionView_ = std::static_pointer_cast<platform::ui::CollectionView>(collectionView.shared_from_this());
}

std::shared_ptr<platform::ui::CollectionViewCell> DecoratingAdapter::cell(platform::ui::IndexPath indexPath) {
  int count = inner_->numberOfItems();
  bool decorated = (count == 0 && noItems_) || (indexPath.item == count && trailing_);
  if (decorated && !collectionView_) programmingError("DecoratingAdapter asked for a cell before register_");
  if (count == 0 && noItems_) return noItems_->cell(*collectionView_, indexPath);
  if (indexPath.item == count && trailing_) return trailing_->cell(*collectionView_, indexPath);
  return inner_->cell(indexPath);
}

void DecoratingAdapter::select(platform::ui::IndexPath indexPath) {
  // The trailing cell sits at position count, which the inner adapter does not know.
  int count = inner_->numberOfItems();
  if (count > 0 && indexPath.item < count) inner_->select(indexPath);
}

}  // namespace brenvold
