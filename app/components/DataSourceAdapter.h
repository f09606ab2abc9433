// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/components/CollectionViewAdapter.h"
#include "app/components/CollectionViewCells.h"
#include "app/components/DataSource.h"
#include "app/components/SectionCellHooks.h"

namespace brenvold {

/// A section showing the items of an observable source through a cell-building callback; it reloads
/// the section when the source changes and refreshes one visible cell when an item changes.
/// Make it with std::make_shared: registering adds it (weakly) to the source's observers.
class DataSourceAdapter : public AnySectionAdapter,
                          public DataSourceObserver,
                          public std::enable_shared_from_this<DataSourceAdapter> {
 public:
  using Builder = std::function<std::shared_ptr<platform::ui::CollectionViewCell>(platform::ui::IndexPath,
                                                                                  platform::ui::CollectionView&)>;

  /// The item size starts as the size of the cell type's interface file.
  DataSourceAdapter(std::shared_ptr<AnyDataSource> dataSource, CellType type,
                    std::shared_ptr<EditObserver> editObserver, Builder builder);

  const std::shared_ptr<AnyDataSource>& dataSource() const { return dataSource_; }
  const CellType& type() const { return type_; }
  const std::shared_ptr<EditObserver>& editObserver() const { return editObserver_; }
  int index() const { return index_; }
  std::shared_ptr<platform::ui::CollectionView> collectionView() const { return collectionView_.lock(); }
  void setOptions(SectionOptions options) { options_ = std::move(options); }

  SectionOptions options() const override { return options_; }
  int numberOfItems() const override { return dataSource_->count(); }
  /// Each call adds the adapter to the source's observers once more.
  void register_(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cell(platform::ui::IndexPath indexPath) override;
  void select(platform::ui::IndexPath indexPath) override;
  virtual void reloadSection();
  virtual void refreshItem(int item);
  virtual void updateSelection(CustomCollectionViewCell& cell, platform::ui::IndexPath indexPath);

  void dataSourceDidChange(AnyDataSource& source) override;
  void dataSourceDidChangeItemAt(AnyDataSource& source, int item) override;
  void dataSourceDidChangeLoadingState(AsyncDataSource&) override {}
  void dataSourceDidFailWith(AsyncDataSource&, const platform::ErrorPtr&) override {}

 private:
  std::shared_ptr<AnyDataSource> dataSource_;
  CellType type_;
  std::shared_ptr<EditObserver> editObserver_;
  int index_ = 0;
  Builder builder_;
  SectionOptions options_;
  std::weak_ptr<platform::ui::CollectionView> collectionView_;
};

}  // namespace brenvold
