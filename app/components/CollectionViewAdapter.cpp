// SPDX-License-Identifier: Apache-2.0
#include "app/components/CollectionViewAdapter.h"

#include "app/components/DataSourceAdapter.h"
#include "app/components/ProgrammingError.h"

namespace brenvold {

// Feeds a collection view from a list of section adapters, where an adapter's position in the list
// is its section number. attach() makes this object both delegate and data source and lets each
// adapter register with the view; the callbacks then look up the adapter by section and pass the
// work on. The object has to be owned by a shared_ptr before attach(), which calls
// shared_from_this().
CollectionViewAdapter::CollectionViewAdapter(Sections sections) : sections_(std::move(sections)) {}

AnySectionAdapter& CollectionViewAdapter::section(int index) const {
  // With two sections, 0 and 1 are valid, while -1 and 2 end in programmingError().
  if (index < 0 || index >= static_cast<int>(sections_.size()))
    programmingError("section beyond the adapter's sections");
  return *sections_[static_cast<std::size_t>(index)];
}

void CollectionViewAdapter::attach(const std::shared_ptr<platform::ui::CollectionView>& collectionView) {
  auto self = shared_from_this();
  collectionView->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  collectionView->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
  for (std::size_t index = 0; index < sections_.size(); ++index) {
    sections_[index]->register_(*collectionView, static_cast<int>(index));
  }
}

int CollectionViewAdapter::numberOfSections(platform::ui::CollectionView&) {
  return static_cast<int>(sections_.size());
}

int CollectionViewAdapter::numberOfItemsInSection(platform::ui::CollectionView&, int sectionIndex) {
  return section(sectionIndex).numberOfItems();
}

std::shared_ptr<platform::ui::CollectionViewCell> CollectionViewAdapter::cellForItemAt(
    platform::ui::CollectionView&, platform::ui::IndexPath indexPath) {
  auto& adapter = section(indexPath.section);
  auto cell = adapter.cell(indexPath);
  // Selection is copied from the data source only where the section has one that tracks it; in
  // other sections the cell's selection is not touched here. It is set to true or false each time,
  // so a reused cell does not keep the state of its former item.
  if (auto* sourceAdapter = dynamic_cast<DataSourceAdapter*>(&adapter)) {
    if (auto* selectable = dynamic_cast<SelectableDataSource*>(sourceAdapter->dataSource().get())) {
      cell->setSelected(selectable->isSelected(indexPath.item));
    }
  }
  if (auto* readOnly = dynamic_cast<CellReadOnlyHandling*>(cell.get())) readOnly->setEditingEnabled(isEnabled_);
  return cell;
}

void CollectionViewAdapter::didSelectItemAt(platform::ui::CollectionView& collectionView,
                                            platform::ui::IndexPath indexPath) {
  // The section handles the selection first, so the cell is looked up afterwards. If there is no
  // cell for that path, or it is not a SelectableCell, the cast gives null and the step is
  // skipped.
  section(indexPath.section).select(indexPath);
  if (auto* selectable = dynamic_cast<SelectableCell*>(collectionView.cellForItem(indexPath).get())) {
    selectable->didSelect();
  }
}

std::optional<platform::ui::Size> CollectionViewAdapter::sizeForItemAt(platform::ui::CollectionView&,
                                                                       platform::ui::CollectionViewLayout& layout,
                                                                       platform::ui::IndexPath indexPath) {
  return section(indexPath.section).options().size.size(layout);
}

}  // namespace brenvold
