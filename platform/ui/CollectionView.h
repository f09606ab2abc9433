// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ListUpdate.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

class CollectionView;

/// Where a collection view's items come from. Callbacks drop the platform's leading
/// "collectionView" from their names: `numberOfItemsInSection(collectionView, section)`.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView& collectionView) {
    (void)collectionView;
    return 1;
  }
  virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  /// A cell for the item, from `dequeueReusableCell`.
  virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& collectionView, IndexPath indexPath) = 0;
  /// A header, footer or other supplementary view, from `dequeueReusableSupplementaryView`.
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& collectionView,
                                                                                    const std::string& kind,
                                                                                    IndexPath indexPath) {
    (void)collectionView, (void)kind, (void)indexPath;
    return nullptr;
  }
};

/// The user's selection, and scrolling.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool shouldSelectItemAt(CollectionView& collectionView, IndexPath indexPath) {
    (void)collectionView, (void)indexPath;
    return true;
  }
  virtual void didSelectItemAt(CollectionView& collectionView, IndexPath indexPath) {
    (void)collectionView, (void)indexPath;
  }
  virtual bool shouldDeselectItemAt(CollectionView& collectionView, IndexPath indexPath) {
    (void)collectionView, (void)indexPath;
    return true;
  }
  virtual void didDeselectItemAt(CollectionView& collectionView, IndexPath indexPath) {
    (void)collectionView, (void)indexPath;
  }
};

/// Sections of items placed by a layout (see CollectionViewFlowLayout), with supplementary views
/// such as section headers.
///
/// Cells and supplementary views are registered by reuse identifier (a factory stands for a class
/// or an interface file) and dequeued from a pool per identifier; views that leave the view, or
/// whose items are reloaded, go back to the pool. The collection view asks for the cells of the
/// items in view (all items while it has no size yet, since constraints are not solved here).
///
/// Changes are announced with the reload, insert and delete operations, alone or inside
/// `performBatchUpdates`; each is kept in `updates()`. The data source must already show the
/// change: counts that do not match are logged and the whole view reloads.
///
/// Selection made in code (`selectItem`, `deselectItem`) calls no delegate; the user's tap
/// (`tapItem`, the driver's "select") asks `shouldSelectItemAt` and reports `didSelectItemAt`.
/// `reloadData` clears the selection; inserts and deletes move it with the items.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
  using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
  static constexpr const char* elementKindSectionHeader = "CollectionElementKindSectionHeader";
  static constexpr const char* elementKindSectionFooter = "CollectionElementKindSectionFooter";

  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
  std::string kind() const override { return "CollectionView"; }

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<CollectionViewDelegate>& delegate);
  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated = false);
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  // Registration and reuse
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  template <class T>
  void registerCellClass(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [] { return std::make_shared<T>(); });
  }
  void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                 SupplementaryFactory factory);
  template <class T>
  void registerSupplementaryViewClass(const std::string& kind, const std::string& reuseIdentifier) {
    registerSupplementaryView(kind, reuseIdentifier, [] { return std::make_shared<T>(); });
  }
  /// A pooled cell, else a new one of the registered kind. Never nullptr: an unregistered
  /// identifier is logged and gives a plain cell.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                           const std::string& reuseIdentifier,
                                                                           IndexPath indexPath);

  // Changes
  void reloadData();
  void reloadSections(const std::vector<int>& sections);
  void reloadItems(const std::vector<IndexPath>& indexPaths);
  void insertSections(const std::vector<int>& sections);
  void deleteSections(const std::vector<int>& sections);
  void insertItems(const std::vector<IndexPath>& indexPaths);
  void deleteItems(const std::vector<IndexPath>& indexPaths);
  /// Runs `updates` (which calls the operations above) as one change; the counts are checked once
  /// at the end. The completion runs on the main run loop with true.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});
  /// Every change so far, oldest first.
  const std::vector<ListUpdate>& updates() const { return updates_; }

  // Structure and geometry (content coordinates)
  int numberOfSections();
  int numberOfItems(int section);
  std::optional<LayoutAttributes> layoutAttributesForItem(IndexPath indexPath);
  std::optional<IndexPath> indexPathForItem(Point point);
  void scrollToItem(IndexPath indexPath, ScrollPosition position, bool animated);

  // Items in view
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  /// The cell of an item in view; nullptr for items out of view.
  std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
  std::vector<IndexPath> indexPathsForVisibleSupplementaryElements(const std::string& kind);
  std::shared_ptr<CollectionReusableView> supplementaryView(const std::string& kind, IndexPath indexPath);

  // Selection
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows);
  std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  /// Selects in code (nullopt clears the selection); no delegate is told.
  void selectItem(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
  void deselectItem(IndexPath indexPath, bool animated);
  /// The user's tap on an item. Returns whether an item was selected or deselected.
  bool tapItem(IndexPath indexPath);

  void setFrame(Rect frame) override;
  void layoutSubviews() override;
  bool showsInScreenText(const View& subview) const override;
  bool selectIndex(int index) override;
  bool selectIndexPath(int section, int item) override;

 protected:
  Point targetContentOffset(Point proposed, Point velocity) override;
  void contentOffsetDidChange() override;

 private:
  friend class CollectionViewLayout;
  // Orders the views the collection view manages: section, part (0 header, 1 items, 2 footer,
  // 3 other kinds), item.
  using Slot = std::tuple<int, int, int>;
  using SupplementaryKey = std::pair<std::string, IndexPath>;

  void layoutInvalidated();
  void prepareLayout();
  const std::vector<int>& counts();
  void updateVisibleViews();
  void ensureVisibleViews();
  bool validIndexPath(IndexPath indexPath);
  void showView(const std::shared_ptr<View>& view, Slot slot, Rect frame);
  void hideView(const std::shared_ptr<View>& view);
  void recycle(const std::shared_ptr<CollectionReusableView>& view, const std::string& kind);
  /// Moves cells and selection along with a change; `map` gives an item's new place or none.
  void remap(const std::function<std::optional<IndexPath>(IndexPath)>& map);
  void dropViews(const std::function<bool(IndexPath)>& which);
  void changed(ListUpdate update);
  void checkCounts();
  void resetData();
  void setCellSelected(IndexPath indexPath, bool selected);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::shared_ptr<View> backgroundView_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;

  std::optional<std::vector<int>> counts_;
  bool layoutDirty_ = true;
  bool viewsDirty_ = true;
  bool updatingViews_ = false;
  int batchDepth_ = 0;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;
  std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> supplementaries_;
  std::map<const View*, Slot> slots_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;
  // Pools by reuse identifier; supplementary views by "kind/identifier".
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> cellPool_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> supplementaryPool_;
  std::set<IndexPath> selected_;
  std::vector<ListUpdate> updates_;
};

}  // namespace platform::ui
