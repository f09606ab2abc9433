// SPDX-License-Identifier: Apache-2.0
#include "app/components/CollectionViewCells.h"

namespace brenvold {

namespace {

std::shared_ptr<platform::ui::View> firstNibView(const std::string& nibName) {
  auto objects = platform::ui::Nib::instantiate(nibName);
  if (!objects || objects->empty()) return nullptr;
  return objects->front();
}

}  // namespace

platform::ui::Size nibSize(const std::string& nibName) {
  auto view = firstNibView(nibName);
  return view ? view->frame().size : platform::ui::Size{};
}

void registerCellType(platform::ui::CollectionView& collectionView, const CellType& cellType) {
  // A missing file gives no cell; the collection view then logs it and hands out a plain cell.
  collectionView.registerCell(cellType.name, [name = cellType.name] {
    return std::dynamic_pointer_cast<platform::ui::CollectionViewCell>(firstNibView(name));
  });
}

void registerSupplementaryViewType(platform::ui::CollectionView& collectionView, const std::string& typeName,
                                   const std::string& kind) {
  collectionView.registerSupplementaryView(kind, typeName, [typeName] {
    return std::dynamic_pointer_cast<platform::ui::CollectionReusableView>(firstNibView(typeName));
  });
}

}  // namespace brenvold
