// SPDX-License-Identifier: Apache-2.0
#include "app/components/DataSourceAdapter.h"

#include "platform/ui/View.h"

namespace brenvold {

// Shows a data source as one section of a collection view. register_ has to run first: it
// remembers the view and the section index and subscribes to the source, whose change calls then
// lead to a section reload or to a new mark on one visible cell. New cells come from the builder
// and take their mark from the source. The view is held weakly, so reloads and cell updates stop
// once it is gone.
DataSourceAdapter::DataSourceAdapter(std::shared_ptr<AnyDataSource> dataSource, CellType type,
                                     std::shared_ptr<EditObserver> editObserver, Builder builder)
    : dataSource_(std::move(dataSource)),
      type_(std::move(type)),
      editObserver_(std::move(editObserver)),
      builder_(std::move(builder)),
      options_{std::nullopt, ItemSize::constant(nibSize(type_.name)), std::nullopt} {}

// Both the view and this adapter must already be owned by a shared_ptr, or shared_from_this()
// throws.
void DataSourceAdapter::register_(platform::ui::CollectionView& collectionView, int section) {
  collectionView_ = std::static_pointer_cast<platform::ui::CollectionView>(collectionView.shared_from_this());
  index_ = section;
  registerCellType(collectionView, type_);
  dataSource_->observatory().addObserver(shared_from_this());
}

std::shared_ptr<platform::ui::CollectionViewCell> DataSourceAdapter::cell(platform::ui::IndexPath indexPath) {
  // Returned as it is, apart from its mark, when the view no longer exists and the builder cannot
  // run.
  std::shared_ptr<platform::ui::CollectionViewCell> cell = std::make_shared<platform::ui::CollectionViewCell>();
  if (auto view = collectionView()) cell = builder_(indexPath, *view);
  auto* appCell = dynamic_cast<AppInclusionCell*>(cell.get());
  auto* appSource = dynamic_cast<AppSelectionDataSource*>(dataSource_.get());
  std::optional<std::string> appUuid = appCell && appSource ? appCell->includedAppUuid() : std::nullopt;
  // An app cell over an app source is marked by uuid; other cells go by item position.
  if (appUuid) {
    appCell->setIncluded(appSource->selectedApps().count(*appUuid) != 0);
  } else if (auto* selectable = dynamic_cast<SelectableDataSource*>(dataSource_.get())) {
    cell->setSelected(selectable->isSelected(indexPath.item));
  }
  if (auto* observing = dynamic_cast<EditObservingCell*>(cell.get())) observing->setObserver(editObserver_);
  return cell;
}

void DataSourceAdapter::select(platform::ui::IndexPath indexPath) {
  if (auto* selectable = dynamic_cast<SelectableDataSource*>(dataSource_.get())) {
    selectable->toggleSelection(indexPath.item);
  }
}

void DataSourceAdapter::reloadSection() {
  if (auto view = collectionView()) view->reloadSections({index_});
}

void DataSourceAdapter::refreshItem(int item) {
  // The edit observer is told even when the view is gone or the item has no visible cell.
  if (editObserver_) editObserver_->didEdit();
  platform::ui::IndexPath indexPath(index_, item);
  auto view = collectionView();
  if (!view) return;
  auto cell = view->cellForItem(indexPath);
  // A null cell also fails the cast, so an item without a cell is skipped.
  if (auto* custom = dynamic_cast<CustomCollectionViewCell*>(cell.get())) updateSelection(*custom, indexPath);
}

void DataSourceAdapter::updateSelection(CustomCollectionViewCell& cell, platform::ui::IndexPath indexPath) {
  auto* selectable = dynamic_cast<SelectableDataSource*>(dataSource_.get());
  if (!selectable) return;
  bool selected = selectable->isSelected(indexPath.item);
  platform::ui::View::performWithoutAnimation([&] {
    if (auto* appCell = dynamic_cast<AppInclusionCell*>(&cell)) {
      appCell->setIncluded(selected);
    } else {
      cell.setSelected(selected);
    }
  });
}

// Goes through the virtual method, so a subclass's override also handles source changes.
void DataSourceAdapter::dataSourceDidChange(AnyDataSource&) { reloadSection(); }

void DataSourceAdapter::dataSourceDidChangeItemAt(AnyDataSource&, int item) { refreshItem(item); }

}  // namespace brenvold
