// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "app/components/CollectionViewAdapter.h"
#include "app/components/CollectionViewCells.h"

namespace brenvold {

/// A section with a fixed list of rows, each made by its builder. Taps do nothing.
class StaticSectionAdapter : public AnySectionAdapter {
 public:
  StaticSectionAdapter(std::vector<std::shared_ptr<CellBuilder>> items, SectionOptions options)
      : items_(std::move(items)), options_(std::move(options)) {}

  const std::vector<std::shared_ptr<CellBuilder>>& items() const { return items_; }

  SectionOptions options() const override { return options_; }
  int numberOfItems() const override { return static_cast<int>(items_.size()); }
  /// Keeps the collection view and registers the interface file of every row's cell type.
  void register_(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cell(platform::ui::IndexPath indexPath) override;
  void select(platform::ui::IndexPath) override {}

 private:
  std::vector<std::shared_ptr<CellBuilder>> items_;
  SectionOptions options_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
};

}  // namespace brenvold
