// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TableView.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/Log.h"
#include "platform/ui/ListSupport.h"

namespace platform::ui {
namespace {
// Lays out sections of rows in a scroll view and keeps cells only for rows in view. Changes to
// data or metrics drop the cached geometry and mark the views dirty. The next query or layout asks
// the data source and delegate again, and updateVisibleViews then recycles views that left and
// requests those that entered. Cells, headers and footers travel between the maps of shown views
// and pools keyed by reuse identifier. Selection is held as index paths apart from the cells, so
// it survives a row scrolling away.
constexpr double automaticHeaderHeight = 28;
constexpr double defaultRowHeight = 44;
}  // namespace

// Summed afresh on each call, so the cost grows with the section's row count.
double TableView::SectionGeometry::height() const {
  double rows = 0;
  for (double h : rowHeights) rows += h;
  return headerHeight + rows + footerHeight;
}

TableView::TableView(Rect frame, Style style) : ScrollView(frame), style_(style) {}

// Selection and shown views belong to the old source's data, so they are dropped. This reset is
// not recorded in the update list.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  resetData();
}

void TableView::setDelegate(const std::weak_ptr<TableViewDelegate>& delegate) {
  delegate_ = delegate;
  // The base class needs its own weak pointer to the same object. An expired delegate locks to
  // null and leaves the base with an empty one.
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  invalidateGeometry();
}

// Index 0 puts the view behind the other subviews. Passing null only removes the current one.
void TableView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    backgroundView_->setFrame(Rect({}, bounds().size));
    insertSubview(backgroundView_, 0);
  }
}

// Registration and reuse

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  // Registering again replaces the factory, but cells already pooled under the identifier are
  // still handed out first.
  cellFactories_[reuseIdentifier] = std::move(factory);
}

void TableView::registerHeaderFooterView(const std::string& reuseIdentifier, HeaderFooterFactory factory) {
  headerFooterFactories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
  if (auto cell = detail::takeFromPool(cellPool_, reuseIdentifier)) {
    // Selection and highlight are reset before prepareForReuse, so an override starts from a
    // neutral cell.
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->prepareForReuse();
    return cell;
  }
  auto factory = cellFactories_.find(reuseIdentifier);
  if (factory == cellFactories_.end()) return nullptr;
  auto cell = factory->second();
  // Stamped with the requested identifier whatever the factory set, so recycling returns the cell
  // to the pool it will be asked from.
  if (cell) cell->reuseIdentifier_ = reuseIdentifier;
  return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath) {
  if (auto cell = dequeueReusableCell(reuseIdentifier)) return cell;
  Log::error("ui", "no cell registered for " + reuseIdentifier + " at " + indexPath.toString());
  return std::make_shared<TableViewCell>(TableViewCell::Style::default_, reuseIdentifier);
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(
    const std::string& reuseIdentifier) {
  if (auto view = detail::takeFromPool(headerFooterPool_, reuseIdentifier)) {
    view->prepareForReuse();
    return view;
  }
  auto factory = headerFooterFactories_.find(reuseIdentifier);
  if (factory == headerFooterFactories_.end()) return nullptr;
  auto view = factory->second();
  if (view) view->reuseIdentifier_ = reuseIdentifier;
  return view;
}

void TableView::recycleCell(const std::shared_ptr<TableViewCell>& cell) {
  hideView(cell);
  // A cell without an identifier could not be found again, so it is simply let go.
  if (!cell->reuseIdentifier().empty()) cellPool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recycleHeaderFooter(const std::shared_ptr<View>& view) {
  hideView(view);
  // The delegate may supply any kind of view. Only reusable ones with an identifier are pooled.
  auto reusable = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view);
  if (reusable && !reusable->reuseIdentifier().empty())
    headerFooterPool_[reusable->reuseIdentifier()].push_back(reusable);
}

// Reloading

void TableView::invalidateGeometry() {
  // Nothing is measured here; the next call to geometry does that. The dirty flag lets queries
  // refresh the shown cells without waiting for a layout pass.
  geometry_.reset();
  viewsDirty_ = true;
  setNeedsLayout();
}

void TableView::dropCells(const std::function<bool(IndexPath)>& which) {
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (which(it->first)) {
      // The pointer is copied first because erasing the entry may drop the map's last reference,
      // and the cell is still needed for recycling.
      auto cell = it->second;
      it = cells_.erase(it);
      recycleCell(cell);
    } else {
      ++it;
    }
  }
}

void TableView::dropHeadersAndFooters(const std::function<bool(int)>& which) {
  for (auto* views : {&headers_, &footers_}) {
    for (auto it = views->begin(); it != views->end();) {
      if (which(it->first)) {
        auto view = it->second;
        it = views->erase(it);
        recycleHeaderFooter(view);
      } else {
        ++it;
      }
    }
  }
}

void TableView::reloadData() {
  // Recorded here and not in resetData, so only explicit reloads show up in the update list.
  record({ListUpdate::Kind::reloadData, {}, {}});
  resetData();
}

void TableView::resetData() {
  selected_.clear();
  // The cells go to the pools, so the next pass can reuse them.
  dropCells([](IndexPath) { return true; });
  dropHeadersAndFooters([](int) { return true; });
  invalidateGeometry();
}

void TableView::reloadSections(const std::vector<int>& sections, RowAnimation animation) {
  (void)animation;
  record({ListUpdate::Kind::reloadSections, sections, {}});
  auto inSections = [&](int section) { return std::find(sections.begin(), sections.end(), section) != sections.end(); };
  // Other sections keep their selection and cells, though counts and heights are measured again
  // for the whole table.
  std::erase_if(selected_, [&](IndexPath path) { return inSections(path.section); });
  dropCells([&](IndexPath path) { return inSections(path.section); });
  dropHeadersAndFooters(inSections);
  invalidateGeometry();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
  (void)animation;
  record({ListUpdate::Kind::reloadItems, {}, indexPaths});
  auto listed = [&](IndexPath path) {
    return std::find(indexPaths.begin(), indexPaths.end(), path) != indexPaths.end();
  };
  // Only the listed rows lose selection and cells. Section headers and footers stay.
  std::erase_if(selected_, listed);
  dropCells(listed);
  invalidateGeometry();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
  (void)animation;
  record({ListUpdate::Kind::deleteItems, {}, indexPaths});
  if (!geometry_) {
    invalidateGeometry();
    return;
  }
  // The set removes duplicates, so a row listed twice is subtracted once.
  std::set<IndexPath> deleted(indexPaths.begin(), indexPaths.end());
  std::vector<int> expected;
  // Starts from the cached counts, which still describe the table before the deletion: 5 rows with
  // items 1 and 3 deleted must leave 3.
  for (const auto& section : *geometry_) expected.push_back(static_cast<int>(section.rowHeights.size()));
  for (IndexPath path : deleted) {
    if (path.section < 0 || path.section >= static_cast<int>(expected.size())) continue;
    --expected[static_cast<std::size_t>(path.section)];
  }
  auto ds = dataSource();
  // Section and row counts must all agree with the source, because shifting cells against wrong
  // counts would tie them to the wrong rows.
  bool consistent = ds && ds->numberOfSections(*this) == static_cast<int>(expected.size());
  for (std::size_t s = 0; consistent && s < expected.size(); ++s) {
    consistent = ds->numberOfRowsInSection(*this, static_cast<int>(s)) == expected[s];
  }
  if (!consistent) {
    Log::error("ui", "deleted rows do not match the data source's counts; reloading the table");
    // This adds a reload to the update list after the delete already recorded.
    reloadData();
    return;
  }
  // A surviving row moves up by the number of deleted rows above it in its section. With items 1
  // and 3 deleted, item 2 becomes 1, item 4 becomes 2 and item 0 stays.
  auto moved = [&](IndexPath path) {
    int before = static_cast<int>(std::count_if(
        deleted.begin(), deleted.end(), [&](IndexPath d) { return d.section == path.section && d.item < path.item; }));
    return IndexPath(path.section, path.item - before);
  };
  // Must come before the shift: with item 1 deleted, the old items 1 and 2 would both map to 1.
  dropCells([&](IndexPath path) { return deleted.count(path) > 0; });
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells;
  // Built in a second map, since shifting keys in place could overwrite cells not yet moved.
  for (auto& [path, cell] : cells_) cells[moved(path)] = cell;
  cells_ = std::move(cells);
  std::set<IndexPath> selected;
  for (IndexPath path : selected_) {
    if (!deleted.count(path)) selected.insert(moved(path));
  }
  selected_ = std::move(selected);
  invalidateGeometry();
}

// Geometry

const std::vector<TableView::SectionGeometry>& TableView::geometry() {
  if (geometry_) return *geometry_;
  geometry_.emplace();
  auto ds = dataSource();
  auto d = delegate();
  // A missing data source gives an empty table, and negative counts are treated as zero.
  int sections = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
  double top = 0;
  for (int s = 0; s < sections; ++s) {
    SectionGeometry section;
    section.top = top;
    // The delegate's height wins, with negatives raised to 0, then a fixed table height of 0 or
    // more. Otherwise the section gets 28 if it has a non-empty title or a delegate view, else
    // nothing.
    auto height = [&](bool header) {
      auto asked =
          d ? (header ? d->heightForHeaderInSection(*this, s) : d->heightForFooterInSection(*this, s)) : std::nullopt;
      if (asked) return std::max(0.0, *asked);
      double fixed = header ? sectionHeaderHeight_ : sectionFooterHeight_;
      if (fixed >= 0) return fixed;
      auto title = header ? ds->titleForHeaderInSection(*this, s) : ds->titleForFooterInSection(*this, s);
      // The view is fetched only to learn whether there is one. makeHeaderFooter asks again when
      // the header or footer comes into view.
      bool hasView = d && (header ? d->viewForHeaderInSection(*this, s) : d->viewForFooterInSection(*this, s));
      return (title && !title->empty()) || hasView ? automaticHeaderHeight : 0.0;
    };
    section.headerHeight = height(true);
    int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
    for (int r = 0; r < rows; ++r) {
      auto asked = d ? d->heightForRowAt(*this, IndexPath(s, r)) : std::nullopt;
      // With a row height of -1, an estimate of 60 gives 60 and an estimate of 0 gives 44. A
      // negative answer from the delegate also lands here.
      double fallback = rowHeight_ >= 0 ? rowHeight_ : estimatedRowHeight_ > 0 ? estimatedRowHeight_ : defaultRowHeight;
      section.rowHeights.push_back(asked && *asked >= 0 ? *asked : fallback);
    }
    section.footerHeight = height(false);
    // Sections stack without gaps: a 28 header, three rows of 44 and no footer make 160, which is
    // where the next section starts.
    top += section.height();
    geometry_->push_back(std::move(section));
  }
  // Set once the cache is complete, so a query made in response reads every section.
  setContentSize({bounds().width(), top});
  return *geometry_;
}

int TableView::numberOfSections() { return static_cast<int>(geometry().size()); }

int TableView::numberOfRows(int section) {
  const auto& geo = geometry();
  if (section < 0 || section >= static_cast<int>(geo.size())) return 0;
  return static_cast<int>(geo[static_cast<std::size_t>(section)].rowHeights.size());
}

// A bad section needs no check of its own, because numberOfRows answers 0 for it.
bool TableView::validIndexPath(IndexPath indexPath) {
  return indexPath.item >= 0 && indexPath.item < numberOfRows(indexPath.section);
}

Rect TableView::rectForSection(int section) {
  const auto& geo = geometry();
  if (section < 0 || section >= static_cast<int>(geo.size())) return {};
  const auto& s = geo[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.height());
}

Rect TableView::rectForHeaderInSection(int section) {
  const auto& geo = geometry();
  if (section < 0 || section >= static_cast<int>(geo.size())) return {};
  const auto& s = geo[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooterInSection(int section) {
  const auto& geo = geometry();
  if (section < 0 || section >= static_cast<int>(geo.size())) return {};
  const auto& s = geo[static_cast<std::size_t>(section)];
  // Measured back from the section's end: top 160, height 170 and a footer of 10 put it at 320.
  return Rect(0, s.top + s.height() - s.footerHeight, bounds().width(), s.footerHeight);
}

Rect TableView::rectForRow(IndexPath indexPath) {
  if (!validIndexPath(indexPath)) return {};
  const auto& s = geometry()[static_cast<std::size_t>(indexPath.section)];
  double y = s.top + s.headerHeight;
  // Adds up the rows above: with a 28 header and rows of 44, row 2 starts at 28 + 88 = 116.
  for (int r = 0; r < indexPath.item; ++r) y += s.rowHeights[static_cast<std::size_t>(r)];
  return Rect(0, y, bounds().width(), s.rowHeights[static_cast<std::size_t>(indexPath.item)]);
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) {
  const auto& geo = geometry();
  for (std::size_t s = 0; s < geo.size(); ++s) {
    double y = geo[s].top + geo[s].headerHeight;
    for (std::size_t r = 0; r < geo[s].rowHeights.size(); ++r) {
      double next = y + geo[s].rowHeights[r];
      // The range is half-open, so a point on a shared edge belongs to the lower row. Points in
      // headers or footers match no row, and x is not considered.
      if (point.y >= y && point.y < next) return IndexPath(static_cast<int>(s), static_cast<int>(r));
      y = next;
    }
  }
  return std::nullopt;
}

void TableView::scrollToRow(IndexPath indexPath, ScrollPosition position, bool animated) {
  if (!validIndexPath(indexPath)) return;
  Rect row = rectForRow(indexPath);
  double height = bounds().height();
  double y = contentOffset().y;
  switch (position) {
    case ScrollPosition::top:
      y = row.minY();
      break;
    case ScrollPosition::middle:
      // For a row from 440 to 484 in a table 400 high, this gives 462 - 200 = 262.
      y = row.midY() - height / 2;
      break;
    case ScrollPosition::bottom:
      y = row.maxY() - height;
      break;
    default:
      // Without a fixed position, the scroll view decides how far to move, and the clamp below is
      // skipped.
      scrollRectToVisible(row, animated);
      return;
  }
  // Rows near either end cannot reach the requested position, so the offset stops at the
  // scrollable limit.
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

// Views in view

void TableView::setFrame(Rect frame) {
  // Compared before the base class stores the new frame. A plain move keeps the geometry, since
  // only the size affects it.
  bool resized = frame.size != this->frame().size;
  ScrollView::setFrame(frame);
  if (resized) invalidateGeometry();
}

void TableView::layoutSubviews() {
  // Moved to the content offset so that it stays behind the visible part instead of scrolling away
  // with the rows.
  if (backgroundView_) backgroundView_->setFrame(Rect(contentOffset(), bounds().size));
  updateVisibleViews();
}

// Scrolling swaps cells at once, without waiting for a layout pass.
void TableView::contentOffsetDidChange() { updateVisibleViews(); }

void TableView::ensureVisibleViews() {
  if (viewsDirty_) updateVisibleViews();
}

void TableView::showView(const std::shared_ptr<View>& view, Slot slot, Rect frame) {
  view->setFrame(frame);
  // Recorded before insertion, because insertOrdered uses the slots to find the view's place among
  // its siblings.
  slots_[view.get()] = slot;
  if (view->superview().get() != this) detail::insertOrdered<Slot>(*this, view, slot, slots_);
}

void TableView::hideView(const std::shared_ptr<View>& view) {
  // The map is keyed by raw pointer, so the entry must go before the view can be destroyed.
  slots_.erase(view.get());
  if (view->superview().get() == this) view->removeFromSuperview();
}

std::shared_ptr<View> TableView::makeHeaderFooter(int section, bool header) {
  auto d = delegate();
  // A view from the delegate takes precedence over the data source's title.
  auto view =
      d ? (header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section)) : nullptr;
  if (!view) {
    auto ds = dataSource();
    auto title = !ds      ? std::nullopt
                 : header ? ds->titleForHeaderInSection(*this, section)
                          : ds->titleForFooterInSection(*this, section);
    if (!title) return nullptr;
    auto titled = std::make_shared<TableViewHeaderFooterView>();
    titled->textLabel()->setText(*title);
    view = titled;
  }
  if (auto reusable = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view)) {
    // Set each time because a pooled view may have served as a header before and be a footer now.
    reusable->kind_ = header ? "Header" : "Footer";
    reusable->attachParts();
  }
  return view;
}

void TableView::updateVisibleViews() {
  // Data source calls and subview changes below can lead back here. The nested call returns at
  // once and leaves the maps to the running pass.
  if (updatingViews_) return;
  updatingViews_ = true;
  auto self = shared_from_this();
  const auto geo = geometry();  // a copy: data source calls below may invalidate the cached one
  // Cleared before the callbacks, so an invalidation made by one of them sets it again and causes
  // another pass later.
  viewsDirty_ = false;
  double top = contentOffset().y;
  // A table without height treats every row of positive height as in view by opening both bounds
  // to infinity.
  double bottom = bounds().height() > 0 ? top + bounds().height() : std::numeric_limits<double>::infinity();
  if (bounds().height() <= 0) top = -std::numeric_limits<double>::infinity();
  // Touching an edge is not enough: at offset 100, a row from 56 to 100 is out. Rows of zero
  // height never get a cell.
  auto inView = [&](double y, double height) { return height > 0 && y < bottom && y + height > top; };
  const double width = bounds().width();

  // The loop below visits only rows that exist now, so cells beyond the new counts must be
  // recycled first.
  dropCells([&](IndexPath path) {
    if (path.section >= static_cast<int>(geo.size())) return true;
    const auto& s = geo[static_cast<std::size_t>(path.section)];
    return path.item >= static_cast<int>(s.rowHeights.size());
  });
  dropHeadersAndFooters([&](int section) { return section >= static_cast<int>(geo.size()); });

  auto placeHeaderFooter = [&](std::map<int, std::shared_ptr<View>>& views, int section, bool header, Rect rect) {
    auto it = views.find(section);
    if (!inView(rect.minY(), rect.height())) {
      if (it != views.end()) {
        auto view = it->second;
        views.erase(it);
        recycleHeaderFooter(view);
      }
      return;
    }
    // A header already shown is kept, and the delegate is asked only when one enters the view.
    std::shared_ptr<View> view = it != views.end() ? it->second : makeHeaderFooter(section, header);
    if (!view) return;
    views[section] = view;
    showView(view, Slot{section, header ? 0 : 2, 0}, rect);
  };

  for (std::size_t si = 0; si < geo.size(); ++si) {
    const auto& s = geo[si];
    const int section = static_cast<int>(si);
    placeHeaderFooter(headers_, section, true, Rect(0, s.top, width, s.headerHeight));
    double y = s.top + s.headerHeight;
    for (std::size_t r = 0; r < s.rowHeights.size(); ++r) {
      IndexPath path(section, static_cast<int>(r));
      Rect rect(0, y, width, s.rowHeights[r]);
      // Advanced before the early exits below, so a row without a cell still takes up its space.
      y += s.rowHeights[r];
      auto it = cells_.find(path);
      if (!inView(rect.minY(), rect.height())) {
        if (it != cells_.end()) {
          auto cell = it->second;
          cells_.erase(it);
          // Pooled at once, so rows later in this same pass can reuse the cell.
          recycleCell(cell);
        }
        continue;
      }
      std::shared_ptr<TableViewCell> cell;
      if (it != cells_.end()) {
        cell = it->second;
      } else {
        auto ds = dataSource();
        cell = ds ? ds->cellForRowAt(*this, path) : nullptr;
        if (!cell) {
          Log::error("ui", "the data source gave no cell for row " + path.toString());
          // Nothing is stored for the row, so the next pass asks for it again.
          continue;
        }
        cells_[path] = cell;
        cell->attachParts();
        // Selection and editing live in the table, and a pooled cell was reset, so both are
        // applied to each cell as it enters.
        cell->setSelected(selected_.count(path) > 0);
        cell->setEditing(editing_);
      }
      // Refreshed for kept cells too, since deleteRows may have moved one to a new index path.
      cell->position_ = detail::positionText(path);
      showView(cell, Slot{section, 1, path.item}, rect);
    }
    // After the loop, y is the bottom of the last row, which is the footer's top.
    placeHeaderFooter(footers_, section, false, Rect(0, y, width, s.footerHeight));
  }
  updatingViews_ = false;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  ensureVisibleViews();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  cells.reserve(cells_.size());
  // The map is ordered, so cells come out in index path order.
  for (const auto& [path, cell] : cells_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  ensureVisibleViews();
  std::vector<IndexPath> paths;
  paths.reserve(cells_.size());
  for (const auto& [path, cell] : cells_) paths.push_back(path);
  return paths;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) {
  ensureVisibleViews();
  auto it = cells_.find(indexPath);
  return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  ensureVisibleViews();
  for (const auto& [path, shown] : cells_) {
    // Matched by identity, so a cell that was recycled has no index path.
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

std::shared_ptr<View> TableView::headerView(int section) {
  ensureVisibleViews();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerView(int section) {
  ensureVisibleViews();
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

// Selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // With several rows selected, this is the lowest index path, not the latest choice.
  return *selected_.begin();
}

void TableView::setCellSelected(IndexPath indexPath, bool selected, bool animated) {
  // A row out of view has no cell to update. Its entry in selected_ is applied when a cell is
  // made.
  if (auto it = cells_.find(indexPath); it != cells_.end()) it->second->setSelected(selected, animated);
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position) {
  if (!indexPath || !allowsMultipleSelection_) {
    // Iterates over a copy because deselectRow erases from the set.
    for (IndexPath old : std::set(selected_)) {
      if (old != indexPath) deselectRow(old, animated);
    }
  }
  // In single-selection mode, an invalid path has already cleared the previous selection by now.
  if (!indexPath || !validIndexPath(*indexPath)) return;
  selected_.insert(*indexPath);
  setCellSelected(*indexPath, true, animated);
  if (position != ScrollPosition::none) scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
  if (selected_.erase(indexPath)) setCellSelected(indexPath, false, animated);
}

bool TableView::tapRow(IndexPath indexPath) {
  if (!validIndexPath(indexPath)) return false;
  // Editing mode uses its own permission in place of the general one, not in addition to it.
  if (editing_ ? !allowsSelectionDuringEditing_ : !allowsSelection_) return false;
  // The table and delegate are held for the whole tap, since a callback may release either.
  auto self = shared_from_this();
  auto d = delegate();
  // With multiple selection, tapping a selected row deselects it. The delegate may name another
  // row, which must itself be selected.
  if (allowsMultipleSelection_ && selected_.count(indexPath)) {
    auto target = d ? d->willDeselectRowAt(*this, indexPath) : indexPath;
    if (!target || !selected_.count(*target)) return false;
    deselectRow(*target, true);
    if (d) d->didDeselectRowAt(*this, *target);
    return true;
  }
  auto target = d ? d->willSelectRowAt(*this, indexPath) : indexPath;
  // The delegate may redirect the tap, so the row it names is checked as well.
  if (!target || !validIndexPath(*target)) return false;
  if (!allowsMultipleSelection_) {
    for (IndexPath old : std::set(selected_)) {
      // Tapping the row already selected keeps it and reports the selection again, with no
      // deselection.
      if (old == *target) continue;
      deselectRow(old, true);
      if (d) d->didDeselectRowAt(*this, old);
    }
  }
  selected_.insert(*target);
  // State and cell are updated before the delegate hears of it, so a callback that reads the
  // selection finds the new row.
  setCellSelected(*target, true, true);
  if (d) d->didSelectRowAt(*this, *target);
  return true;
}

// Editing

void TableView::setEditing(bool editing, bool animated) {
  // Stored as well as passed on, so cells created later start in the right mode.
  editing_ = editing;
  for (const auto& [path, cell] : cells_) cell->setEditing(editing, animated);
}

bool TableView::deleteRowByUser(IndexPath indexPath) {
  auto ds = dataSource();
  if (!ds || !validIndexPath(indexPath) || !ds->canEditRowAt(*this, indexPath)) return false;
  auto d = delegate();
  auto style = d ? d->editingStyleForRowAt(*this, indexPath) : TableViewCell::EditingStyle::delete_;
  // Other editing styles are refused here, and without a delegate the style is delete.
  if (style != TableViewCell::EditingStyle::delete_) return false;
  auto self = shared_from_this();
  // The table removes nothing itself. The data source changes its data and then calls deleteRows
  // or a reload.
  ds->commitEditingStyle(*this, style, indexPath);
  return true;
}

// Screen text and driver

std::string TableView::screenText() const {
  std::string text = ScrollView::screenText();
  if (editing_) text += text.empty() ? "editing" : " editing";
  return text;
}

bool TableView::showsInScreenText(const View& subview) const {
  // The background view is decoration, so its content stays out of the screen text.
  return ScrollView::showsInScreenText(subview) && &subview != backgroundView_.get();
}

bool TableView::selectIndex(int index) {
  std::vector<int> counts;
  counts.reserve(numberOfSections());
  for (int s = 0; s < numberOfSections(); ++s) counts.push_back(numberOfRows(s));
  auto path = detail::nthIndexPath(index, counts);
  // The flat index is turned into a section and row, then raised by one because selectIndexPath
  // counts from 1.
  return path && selectIndexPath(path->section + 1, path->item + 1);
}

bool TableView::deleteIndexPath(int section, int item) {
  if (!isUserInteractionEnabled()) return false;
  // Section 1, item 1 is index path (0, 0). A 0 becomes -1, which fails the validity check.
  return deleteRowByUser(IndexPath(section - 1, item - 1));
}

bool TableView::selectIndexPath(int section, int item) {
  IndexPath path(section - 1, item - 1);
  if (!isUserInteractionEnabled() || !validIndexPath(path)) return false;
  // Brings the row into view first and without animation, so its cell can exist when the tap
  // selects it.
  scrollToRow(path, ScrollPosition::none, false);
  return tapRow(path);
}

}  // namespace platform::ui
