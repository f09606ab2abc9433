// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "app/components/ItemSize.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace brenvold {

/// One section of a collection view.
class AnySectionAdapter {
 public:
  virtual ~AnySectionAdapter() = default;
  virtual SectionOptions options() const = 0;
  virtual int numberOfItems() const = 0;
  /// Registers the cell types the section uses and keeps what later calls need.
  virtual void register_(platform::ui::CollectionView& collectionView, int section) = 0;
  virtual std::shared_ptr<platform::ui::CollectionViewCell> cell(platform::ui::IndexPath indexPath) = 0;
  virtual void select(platform::ui::IndexPath indexPath) = 0;
};

/// A cell with a read-only mode; it receives the adapter's `isEnabled`.
class CellReadOnlyHandling {
 public:
  virtual ~CellReadOnlyHandling() = default;
  virtual void setEditingEnabled(bool isEnabled) = 0;
};

/// A cell told after its item was selected.
class SelectableCell {
 public:
  virtual ~SelectableCell() = default;
  virtual void didSelect() = 0;
};

/// A collection view's data source and flow-layout delegate that hands every question to the
/// adapter of the section asked about. The collection view keeps it weakly: its owner keeps it.
class CollectionViewAdapter : public platform::ui::CollectionViewDataSource,
                              public platform::ui::CollectionViewDelegateFlowLayout,
                              public std::enable_shared_from_this<CollectionViewAdapter> {
 public:
  using Sections = std::vector<std::shared_ptr<AnySectionAdapter>>;

  explicit CollectionViewAdapter(Sections sections);
  CollectionViewAdapter(std::initializer_list<std::shared_ptr<AnySectionAdapter>> sections)
      : CollectionViewAdapter(Sections(sections)) {}

  const Sections& sections() const { return sections_; }
  /// Takes effect after the next `attach`.
  void setSections(Sections sections) { sections_ = std::move(sections); }
  /// Whether the list is editable; handed to cells as they are made, without a reload.
  bool isEnabled() const { return isEnabled_; }
  void setEnabled(bool enabled) { isEnabled_ = enabled; }

  /// Becomes the view's delegate and data source, then registers every section in order.
  virtual void attach(const std::shared_ptr<platform::ui::CollectionView>& collectionView);

  int numberOfSections(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
  void didSelectItemAt(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::Size> sizeForItemAt(platform::ui::CollectionView& collectionView,
                                                  platform::ui::CollectionViewLayout& layout,
                                                  platform::ui::IndexPath indexPath) override;

 protected:
  AnySectionAdapter& section(int index) const;

 private:
  Sections sections_;
  bool isEnabled_ = true;
};

}  // namespace brenvold
