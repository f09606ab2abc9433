// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/CollectionViewAdapter.h"
#include "app/components/CollectionViewCells.h"

namespace brenvold {

/// Wraps a section: a no-items cell stands in for an empty section, and a trailing cell follows the
/// last item. Taps on either do nothing.
class DecoratingAdapter : public AnySectionAdapter {
 public:
  explicit DecoratingAdapter(std::shared_ptr<AnySectionAdapter> inner) : inner_(std::move(inner)) {}

  double noItemsHeight() const { return noItemsHeight_; }
  void setNoItemsHeight(double height) { noItemsHeight_ = height; }
  const std::shared_ptr<CellBuilder>& noItems() const { return noItems_; }
  void setNoItems(std::shared_ptr<CellBuilder> builder) { noItems_ = std::move(builder); }
  const std::shared_ptr<CellBuilder>& trailing() const { return trailing_; }
  void setTrailing(std::shared_ptr<CellBuilder> builder) { trailing_ = std::move(builder); }
  const std::shared_ptr<AnySectionAdapter>& inner() const { return inner_; }
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }

  /// The inner options; an empty section is one full-width row `noItemsHeight` high.
  SectionOptions options() const override;
  int numberOfItems() const override;
  void register_(platform::ui::CollectionView& collectionView, int section) override;
  /// Asking before `register_` is a programming error.
  std::shared_ptr<platform::ui::CollectionViewCell> cell(platform::ui::IndexPath indexPath) override;
  void select(platform::ui::IndexPath indexPath) override;

 private:
  double noItemsHeight_ = 50;
  std::shared_ptr<CellBuilder> noItems_;
  std::shared_ptr<CellBuilder> trailing_;
  std::shared_ptr<AnySectionAdapter> inner_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
};

}  // namespace brenvold
