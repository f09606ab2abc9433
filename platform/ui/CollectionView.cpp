// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ListSupport.h"

namespace platform::ui {
namespace {

// Shows the elements of a layout that are in view, taking cells and supplementary views from the
// data source and pooling them once they leave. Changes adjust the cached section counts and the
// selection, then mark layout and views dirty; updateVisibleViews prepares the layout, recycles
// what is no longer wanted and asks for what is missing. After a lone change or the outermost
// batch, cached counts are compared with the data source, and a mismatch reloads everything. A
// view's slot is its section, part and item, with part 0 for headers, 1 for cells, 2 for footers
// and 3 for other kinds.
int partOf(const std::string& kind) {
  if (kind == CollectionView::elementKindSectionHeader) return 0;
  if (kind == CollectionView::elementKindSectionFooter) return 2;
  return 3;
}

}  // namespace

// A null layout is replaced by a plain one, and setCollectionViewLayout refuses null, so layout_
// can be used without a check.
CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewLayout>()) {}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // Selection, views and cached counts describe the former source's data, so none of them may
  // outlive the switch.
  resetData();
}

void CollectionView::setDelegate(const std::weak_ptr<CollectionViewDelegate>& delegate) {
  delegate_ = delegate;
  // Passes the same object to the base class under its scroll delegate type; an expired delegate
  // arrives there as an empty pointer.
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  layoutInvalidated();
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated) {
  (void)animated;
  if (!layout || layout == layout_) return;
  // The old layout must stop referring to this view. The new one gets its back reference in
  // prepareLayout.
  layout_->collectionView_.reset();
  layout_ = std::move(layout);
  layoutInvalidated();
}

void CollectionView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame(Rect({}, bounds().size));
    insertSubview(backgroundView_, 0);
  }
}

// Registration and reuse

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  cellFactories_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                               SupplementaryFactory factory) {
  supplementaryFactories_[{kind, reuseIdentifier}] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        IndexPath indexPath) {
  if (auto cell = detail::takeFromPool(cellPool_, reuseIdentifier)) {
    // Selection and highlight are cleared before prepareForReuse, so the hook does not see the
    // previous item's state; updateVisibleViews sets the selection that belongs to the new item.
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->prepareForReuse();
    return cell;
  }
  std::shared_ptr<CollectionViewCell> cell;
  if (auto factory = cellFactories_.find(reuseIdentifier); factory != cellFactories_.end()) cell = factory->second();
  // A missing factory and a factory that returns null both end here: a plain cell takes the place,
  // so the caller never gets null.
  if (!cell) {
    Log::error("ui", "no cell registered for " + reuseIdentifier + " at " + indexPath.toString());
    cell = std::make_shared<CollectionViewCell>();
  }
  // Needed for reuse, because recycle does not pool a view whose identifier is empty.
  cell->reuseIdentifier_ = reuseIdentifier;
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& reuseIdentifier, IndexPath indexPath) {
  // The key is joined just as in recycle: kind "K" with identifier "a" is pooled under "K/a". The
  // two must stay alike or pooled views are never found.
  if (auto view = detail::takeFromPool(supplementaryPool_, kind + "/" + reuseIdentifier)) {
    view->prepareForReuse();
    return view;
  }
  std::shared_ptr<CollectionReusableView> view;
  if (auto factory = supplementaryFactories_.find({kind, reuseIdentifier}); factory != supplementaryFactories_.end()) {
    view = factory->second();
  }
  if (!view) {
    Log::error("ui", "no " + kind + " view registered for " + reuseIdentifier + " at " + indexPath.toString());
    view = std::make_shared<CollectionReusableView>();
  }
  view->reuseIdentifier_ = reuseIdentifier;
  return view;
}

void CollectionView::recycle(const std::shared_ptr<CollectionReusableView>& view, const std::string& kind) {
  hideView(view);
  if (view->reuseIdentifier().empty()) return;
  // An empty kind marks a cell. A cell class used as a supplementary view arrives with its kind
  // and goes to the other pool.
  if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view); cell && kind.empty()) {
    cellPool_[view->reuseIdentifier()].push_back(cell);
  } else {
    supplementaryPool_[kind + "/" + view->reuseIdentifier()].push_back(view);
  }
}

// Changes

void CollectionView::layoutInvalidated() {
  // Two flags, because they are cleared apart: a geometry query clears layoutDirty_ through
  // prepareLayout, while viewsDirty_ still tells ensureVisibleViews that the views are out of
  // date.
  layoutDirty_ = true;
  viewsDirty_ = true;
  setNeedsLayout();
}

void CollectionView::dropViews(const std::function<bool(IndexPath)>& which) {
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (which(it->first)) {
      // The copied pointer keeps the cell alive when its entry goes, and erase returns the next
      // position, so the loop can go on after a removal.
      auto cell = it->second;
      it = cells_.erase(it);
      recycle(cell, {});
    } else {
      ++it;
    }
  }
  for (auto it = supplementaries_.begin(); it != supplementaries_.end();) {
    if (which(it->first.second)) {
      auto view = it->second;
      auto kind = it->first.first;
      it = supplementaries_.erase(it);
      recycle(view, kind);
    } else {
      ++it;
    }
  }
}

void CollectionView::resetData() {
  selected_.clear();
  dropViews([](IndexPath) { return true; });
  // Empty means not asked yet: the next call of counts() queries the data source.
  counts_.reset();
  layoutInvalidated();
}

void CollectionView::reloadData() {
  updates_.push_back({ListUpdate::Kind::reloadData, {}, {}, batchDepth_ > 0});
  resetData();
}

void CollectionView::changed(ListUpdate update) {
  update.inBatch = batchDepth_ > 0;
  updates_.push_back(std::move(update));
  layoutInvalidated();
  // Inside a batch the check waits for performBatchUpdates, as the counts need to agree only when
  // the whole batch is done.
  if (batchDepth_ == 0) checkCounts();
}

void CollectionView::checkCounts() {
  // Without cached counts there is no earlier state that the change could contradict.
  if (!counts_) return;
  // These are the old counts as adjusted by the changes. With {3, 2} cached, inserting one item in
  // section 0 expects {4, 2}; if the data source still answers {3, 2}, the view logs an error and
  // reloads. On a match the freshly asked counts stay cached.
  auto expected = *counts_;
  counts_.reset();
  if (counts() == expected) return;
  Log::error("ui", "collection view changes do not match the data source's counts; reloading");
  reloadData();
}

void CollectionView::remap(const std::function<std::optional<IndexPath>(IndexPath)>& map) {
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells;
  for (auto& [path, cell] : cells_) {
    if (auto moved = map(path))
      cells[*moved] = cell;
    else
      recycle(cell, {});
  }
  cells_ = std::move(cells);
  // Selected paths follow their items: after an insertion at item 1, a selection of items 1 and 2
  // becomes 2 and 3. A path for which map returns nothing is dropped, so a deleted item does not
  // pass its selection to the one that takes its place.
  std::set<IndexPath> selected;
  for (IndexPath path : selected_) {
    if (auto moved = map(path)) selected.insert(*moved);
  }
  selected_ = std::move(selected);
  dropViews([](IndexPath) { return true; });  // supplementary views are asked for again
}

void CollectionView::reloadSections(const std::vector<int>& sections) {
  auto listed = [&](IndexPath path) {
    return std::find(sections.begin(), sections.end(), path.section) != sections.end();
  };
  std::erase_if(selected_, listed);
  dropViews(listed);
  // A reloaded section may have a new number of items. Its cached count is replaced here,
  // otherwise checkCounts would see a mismatch and reload the whole view.
  if (counts_) {
    auto ds = dataSource();
    for (int s : sections) {
      if (ds && s >= 0 && s < static_cast<int>(counts_->size()))
        (*counts_)[static_cast<std::size_t>(s)] = ds->numberOfItemsInSection(*this, s);
    }
  }
  changed({ListUpdate::Kind::reloadSections, sections, {}});
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
  auto listed = [&](IndexPath path) {
    return std::find(indexPaths.begin(), indexPaths.end(), path) != indexPaths.end();
  };
  std::erase_if(selected_, listed);
  dropViews(listed);
  // The cached counts are left alone, so the number of items must be unchanged; if it is not,
  // checkCounts falls back to a full reload.
  changed({ListUpdate::Kind::reloadItems, {}, indexPaths});
}

void CollectionView::insertSections(const std::vector<int>& sections) {
  auto sorted = sections;
  // Ascending order makes each index a position in the final result: inserting 1 and 3 into A B C
  // gives A x B C, then A x B y C.
  std::sort(sorted.begin(), sorted.end());
  auto ds = dataSource();
  for (int s : sorted) {
    // An index equal to the number of sections is accepted and appends. The new section's count is
    // asked for right away, so the data source must already hold that section.
    if (counts_ && s >= 0 && s <= static_cast<int>(counts_->size())) {
      counts_->insert(counts_->begin() + s, ds ? ds->numberOfItemsInSection(*this, s) : 0);
    }
    remap([s](IndexPath p) { return std::optional(p.section >= s ? IndexPath(p.section + 1, p.item) : p); });
  }
  changed({ListUpdate::Kind::insertSections, sections, {}});
}

void CollectionView::deleteSections(const std::vector<int>& sections) {
  auto sorted = sections;
  // Descending order keeps the remaining indexes valid: for 1 and 3, section 3 goes first and 1 is
  // still in place. The other way round, the old section 3 would already have moved to 2.
  std::sort(sorted.rbegin(), sorted.rend());
  for (int s : sorted) {
    if (counts_ && s >= 0 && s < static_cast<int>(counts_->size())) counts_->erase(counts_->begin() + s);
    remap([s](IndexPath p) -> std::optional<IndexPath> {
      if (p.section == s) return std::nullopt;
      return p.section > s ? IndexPath(p.section - 1, p.item) : p;
    });
  }
  changed({ListUpdate::Kind::deleteSections, sections, {}});
}

void CollectionView::insertItems(const std::vector<IndexPath>& indexPaths) {
  auto sorted = indexPaths;
  // Ascending as for sections, so each path is a position after the insertions before it.
  std::sort(sorted.begin(), sorted.end());
  for (IndexPath at : sorted) {
    if (counts_ && at.section >= 0 && at.section < static_cast<int>(counts_->size()))
      ++(*counts_)[static_cast<std::size_t>(at.section)];
    remap([at](IndexPath p) {
      return std::optional(p.section == at.section && p.item >= at.item ? IndexPath(p.section, p.item + 1) : p);
    });
  }
  changed({ListUpdate::Kind::insertItems, {}, indexPaths});
}

void CollectionView::deleteItems(const std::vector<IndexPath>& indexPaths) {
  auto sorted = indexPaths;
  // Descending, so that a removal shifts only items whose turn has already passed.
  std::sort(sorted.rbegin(), sorted.rend());
  for (IndexPath at : sorted) {
    if (counts_ && at.section >= 0 && at.section < static_cast<int>(counts_->size()))
      --(*counts_)[static_cast<std::size_t>(at.section)];
    remap([at](IndexPath p) -> std::optional<IndexPath> {
      if (p == at) return std::nullopt;
      return p.section == at.section && p.item > at.item ? IndexPath(p.section, p.item - 1) : p;
    });
  }
  changed({ListUpdate::Kind::deleteItems, {}, indexPaths});
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  // The updates are foreign code and may release the last other reference to this view.
  auto self = shared_from_this();
  ++batchDepth_;
  if (updates) updates();
  --batchDepth_;
  // In nested batches only the outermost one compares the counts.
  if (batchDepth_ == 0) checkCounts();
  // Posted rather than called, so the completion does not run inside this call; it gets true even
  // when the counts led to a reload.
  if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

// Structure and geometry

const std::vector<int>& CollectionView::counts() {
  if (!counts_) {
    // Set before the data source is asked, so a call back into counts() returns what has been
    // gathered so far instead of recursing. Without a data source the empty list is cached;
    // negative answers count as 0.
    counts_.emplace();
    if (auto ds = dataSource()) {
      int sections = std::max(0, ds->numberOfSections(*this));
      counts_->reserve(static_cast<std::size_t>(sections));
      for (int s = 0; s < sections; ++s) counts_->push_back(std::max(0, ds->numberOfItemsInSection(*this, s)));
    }
  }
  return *counts_;
}

int CollectionView::numberOfSections() { return static_cast<int>(counts().size()); }

int CollectionView::numberOfItems(int section) {
  const auto& c = counts();
  // A section out of range has 0 items, which also makes validIndexPath refuse each path in it.
  return section >= 0 && section < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(section)] : 0;
}

bool CollectionView::validIndexPath(IndexPath indexPath) {
  return indexPath.item >= 0 && indexPath.item < numberOfItems(indexPath.section);
}

void CollectionView::prepareLayout() {
  // Done here and not in the constructor, because shared_from_this works only once a shared_ptr
  // owns the view. It also serves a layout installed later.
  if (layout_->collectionView_.expired())
    layout_->collectionView_ = std::static_pointer_cast<CollectionView>(shared_from_this());
  if (!layoutDirty_) return;
  // Cleared before prepare(), so a layout that queries this view while preparing does not start a
  // second preparation.
  layoutDirty_ = false;
  layout_->prepare();
  setContentSize(layout_->collectionViewContentSize());
}

std::optional<LayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath indexPath) {
  prepareLayout();
  return layout_->layoutAttributesForItem(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point point) {
  prepareLayout();
  // Asks the layout for a 2 by 2 square around the point, then tests the exact frames: for (10,
  // 10) the square runs from 9 to 11 on both axes. Supplementary elements are passed over.
  for (const auto& attributes : layout_->layoutAttributesForElements(Rect(point.x - 1, point.y - 1, 2, 2))) {
    if (attributes.elementKind.empty() && attributes.frame.contains(point)) return attributes.indexPath;
  }
  return std::nullopt;
}

void CollectionView::scrollToItem(IndexPath indexPath, ScrollPosition position, bool animated) {
  auto attributes = layoutAttributesForItem(indexPath);
  if (!attributes) return;
  Rect item = attributes->frame;
  Point offset = contentOffset();
  // Only the axis named by the position changes. For an item from y 500 to 600 in a view 400 high,
  // top gives 500, middle 550 - 200 = 350 and bottom 600 - 400 = 200. The clamp below then keeps
  // the offset within the scrollable range.
  switch (position) {
    case ScrollPosition::top:
      offset.y = item.minY();
      break;
    case ScrollPosition::middle:
      offset.y = item.midY() - bounds().height() / 2;
      break;
    case ScrollPosition::bottom:
      offset.y = item.maxY() - bounds().height();
      break;
    case ScrollPosition::left:
      offset.x = item.minX();
      break;
    case ScrollPosition::centeredHorizontally:
      offset.x = item.midX() - bounds().width() / 2;
      break;
    case ScrollPosition::right:
      offset.x = item.maxX() - bounds().width();
      break;
    case ScrollPosition::none:
      scrollRectToVisible(item, animated);
      return;
  }
  Point min = minimumContentOffset();
  Point max = maximumContentOffset();
  setContentOffset({std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)}, animated);
}

Point CollectionView::targetContentOffset(Point proposed, Point velocity) {
  prepareLayout();
  return layout_->targetContentOffset(proposed, velocity);
}

// Views in view

void CollectionView::setFrame(Rect frame) {
  // Compared before the base class takes the new frame. A mere move leaves the layout valid; a new
  // size does not.
  bool resized = frame.size != this->frame().size;
  ScrollView::setFrame(frame);
  if (resized) layoutInvalidated();
}

void CollectionView::layoutSubviews() {
  // Placed at the content offset, where the visible area begins, since subviews lie in content
  // coordinates.
  if (backgroundView_) backgroundView_->setFrame(Rect(contentOffset(), bounds().size));
  updateVisibleViews();
}

void CollectionView::contentOffsetDidChange() { updateVisibleViews(); }

void CollectionView::ensureVisibleViews() {
  // The queries about visible items pass through here, so after a change they answer from current
  // views without waiting for a layout pass.
  if (viewsDirty_ || layoutDirty_) updateVisibleViews();
}

void CollectionView::showView(const std::shared_ptr<View>& view, Slot slot, Rect frame) {
  view->setFrame(frame);
  // Recorded before the insertion, which is handed slots_ to find the place. A view that is
  // already a subview gets only its new frame and slot.
  slots_[view.get()] = slot;
  if (view->superview().get() != this) detail::insertOrdered<Slot>(*this, view, slot, slots_);
}

void CollectionView::hideView(const std::shared_ptr<View>& view) {
  slots_.erase(view.get());
  // A view that has meanwhile been given another superview is left there.
  if (view->superview().get() == this) view->removeFromSuperview();
}

void CollectionView::updateVisibleViews() {
  // Setting the content size or asking the data source can lead back here, for instance through
  // contentOffsetDidChange. Nested calls return at once, so they do not alter the maps this pass
  // is working on.
  if (updatingViews_) return;
  updatingViews_ = true;
  auto self = shared_from_this();
  prepareLayout();
  viewsDirty_ = false;
  // Without a size yet every element counts as in view.
  Rect visible = bounds().isEmpty() ? Rect(-1e12, -1e12, 2e12, 2e12) : bounds();
  auto elements = layout_->layoutAttributesForElements(visible);
  std::set<IndexPath> wantedCells;
  std::set<SupplementaryKey> wantedViews;
  for (const auto& element : elements) {
    if (element.elementKind.empty()) {
      // A layout may return items beyond the current counts; these are skipped, so the data source
      // is not asked for items it does not have.
      if (validIndexPath(element.indexPath)) wantedCells.insert(element.indexPath);
    } else {
      wantedViews.insert({element.elementKind, element.indexPath});
    }
  }
  // Recycling comes before the requests for new cells, so a cell that just left the view can be
  // dequeued again in the same pass.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (wantedCells.count(it->first)) {
      ++it;
      continue;
    }
    auto cell = it->second;
    it = cells_.erase(it);
    recycle(cell, {});
  }
  for (auto it = supplementaries_.begin(); it != supplementaries_.end();) {
    if (wantedViews.count(it->first)) {
      ++it;
      continue;
    }
    auto view = it->second;
    auto kind = it->first.first;
    it = supplementaries_.erase(it);
    recycle(view, kind);
  }

  auto ds = dataSource();
  for (const auto& element : elements) {
    const IndexPath path = element.indexPath;
    if (element.elementKind.empty()) {
      if (!wantedCells.count(path)) continue;
      // A missing path gets a null entry here, which is then filled by the data source or erased,
      // so cells_ keeps no null pointers.
      auto& cell = cells_[path];
      if (!cell) {
        cell = ds ? ds->cellForItemAt(*this, path) : nullptr;
        if (!cell) {
          cells_.erase(path);
          Log::error("ui", "the data source gave no cell for item " + path.toString());
          continue;
        }
        cell->attachContentView();
        // selected_ holds the selection, not the cell, so an item that scrolls out and back gets
        // its state again here.
        cell->setSelected(selected_.count(path) > 0);
      }
      cell->position_ = detail::positionText(path);
      showView(cell, Slot{path.section, 1, path.item}, element.frame);
    } else {
      SupplementaryKey key{element.elementKind, path};
      auto& view = supplementaries_[key];
      // A null answer means this element has no view; unlike a missing cell, it is not logged.
      if (!view) view = ds ? ds->viewForSupplementaryElementOfKind(*this, element.elementKind, path) : nullptr;
      if (!view) {
        supplementaries_.erase(key);
        continue;
      }
      showView(view, Slot{path.section, partOf(element.elementKind), path.item}, element.frame);
    }
  }
  updatingViews_ = false;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  ensureVisibleViews();
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  cells.reserve(cells_.size());
  for (const auto& [path, cell] : cells_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  ensureVisibleViews();
  std::vector<IndexPath> paths;
  paths.reserve(cells_.size());
  for (const auto& [path, cell] : cells_) paths.push_back(path);
  return paths;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath) {
  ensureVisibleViews();
  auto it = cells_.find(indexPath);
  return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
  ensureVisibleViews();
  for (const auto& [path, shown] : cells_) {
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleSupplementaryElements(const std::string& kind) {
  ensureVisibleViews();
  std::vector<IndexPath> paths;
  for (const auto& [key, view] : supplementaries_) {
    if (key.first == kind) paths.push_back(key.second);
  }
  return paths;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(const std::string& kind,
                                                                          IndexPath indexPath) {
  ensureVisibleViews();
  auto it = supplementaries_.find({kind, indexPath});
  return it == supplementaries_.end() ? nullptr : it->second;
}

// Selection

void CollectionView::setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

void CollectionView::setCellSelected(IndexPath indexPath, bool selected) {
  if (auto it = cells_.find(indexPath); it != cells_.end()) it->second->setSelected(selected);
}

void CollectionView::selectItem(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position) {
  if (!indexPath || !allowsMultipleSelection_) {
    // Iterates over a copy, because deselectItem erases from selected_. An empty indexPath equals
    // no stored path, so passing none clears the whole selection.
    for (IndexPath old : std::set(selected_)) {
      if (old != indexPath) deselectItem(old, animated);
    }
  }
  // Checked after the deselection: with single selection, an invalid path still clears what was
  // selected. The delegate is not told of changes made here, unlike in tapItem.
  if (!indexPath || !validIndexPath(*indexPath)) return;
  selected_.insert(*indexPath);
  setCellSelected(*indexPath, true);
  if (position != ScrollPosition::none) scrollToItem(*indexPath, position, animated);
}

void CollectionView::deselectItem(IndexPath indexPath, bool animated) {
  (void)animated;
  if (selected_.erase(indexPath)) setCellSelected(indexPath, false);
}

bool CollectionView::tapItem(IndexPath indexPath) {
  if (!allowsSelection_ || !validIndexPath(indexPath)) return false;
  auto self = shared_from_this();
  auto d = delegate();
  // With multiple selection a second tap deselects. With single selection a tap on the selected
  // item goes through the select callbacks again.
  if (allowsMultipleSelection_ && selected_.count(indexPath)) {
    if (d && !d->shouldDeselectItemAt(*this, indexPath)) return false;
    deselectItem(indexPath, true);
    if (d) d->didDeselectItemAt(*this, indexPath);
    return true;
  }
  // Asked before the old items are deselected, so a refusal leaves the selection as it was.
  if (d && !d->shouldSelectItemAt(*this, indexPath)) return false;
  if (!allowsMultipleSelection_) {
    for (IndexPath old : std::set(selected_)) {
      if (old == indexPath) continue;
      deselectItem(old, true);
      if (d) d->didDeselectItemAt(*this, old);
    }
  }
  selected_.insert(indexPath);
  setCellSelected(indexPath, true);
  if (d) d->didSelectItemAt(*this, indexPath);
  return true;
}

// Screen text and driver

bool CollectionView::showsInScreenText(const View& subview) const {
  return ScrollView::showsInScreenText(subview) && &subview != backgroundView_.get();
}

bool CollectionView::selectIndex(int index) {
  auto path = detail::nthIndexPath(index, counts());
  // The index runs over the items of all sections and becomes a section and item; 1 is added
  // because selectIndexPath counts from 1.
  return path && selectIndexPath(path->section + 1, path->item + 1);
}

bool CollectionView::selectIndexPath(int section, int item) {
  // Section 1, item 3 becomes the path (0, 2). A zero gives -1, which validIndexPath refuses.
  IndexPath path(section - 1, item - 1);
  if (!isUserInteractionEnabled() || !validIndexPath(path)) return false;
  // Scrolls first, so that the tapped item is in view when the delegate hears of it.
  scrollToItem(path, ScrollPosition::none, false);
  return tapItem(path);
}

}  // namespace platform::ui
