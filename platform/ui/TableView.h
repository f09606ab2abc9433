// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ListUpdate.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {

class TableView;

/// Where a table's rows come from. Callbacks drop the platform's leading "tableView" from their
/// names: `numberOfRowsInSection(tableView, section)`.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView& tableView) {
    (void)tableView;
    return 1;
  }
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  /// A cell for the row, usually from `dequeueReusableCell`.
  virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView, IndexPath indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual bool canEditRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    (void)indexPath;
    return true;
  }
  /// The user confirmed a delete (or insert); the source changes its data and tells the table.
  virtual void commitEditingStyle(TableView& tableView, TableViewCell::EditingStyle style, IndexPath indexPath) {
    (void)tableView;
    (void)style;
    (void)indexPath;
  }
};

/// Sizes, header views and the user's selection. Heights answer nullopt to use the table's own.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    (void)indexPath;
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeaderInSection(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> heightForFooterInSection(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  /// The row the user's tap selects: the given one, another one, or nullopt to refuse.
  virtual std::optional<IndexPath> willSelectRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void didSelectRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual std::optional<IndexPath> willDeselectRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void didDeselectRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual TableViewCell::EditingStyle editingStyleForRowAt(TableView& tableView, IndexPath indexPath) {
    (void)tableView;
    (void)indexPath;
    return TableViewCell::EditingStyle::delete_;
  }
};

/// A vertical list of sections of rows, with headers and footers.
///
/// The table asks its data source for counts and heights when it needs them after a reload, and
/// for cells of the rows that are in view (all rows while the table has no height yet, since
/// constraints are not solved here). Cells that leave the view, or whose rows are reloaded, go to a
/// reuse pool per reuse identifier; `dequeueReusableCell` hands them out again after
/// `prepareForReuse`. Row rectangles are in content coordinates: sections follow each other, each
/// its header, rows and footer.
///
/// Selection made in code (`selectRow`, `deselectRow`) calls no delegate; the user's tap
/// (`tapRow`, the driver's "select") asks `willSelectRowAt` and reports `didSelectRowAt`. Reloading
/// the data clears the selection, as do reloads of the selected rows.
class TableView : public ScrollView {
 public:
  enum class Style { plain, grouped, insetGrouped };
  enum class SeparatorStyle { none, singleLine };
  enum class RowAnimation { none, fade, right, left, top, bottom, middle, automatic };
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
  using HeaderFooterFactory = std::function<std::shared_ptr<TableViewHeaderFooterView>()>;
  /// For row, header and footer heights: ask the content (rows: the estimate, else 44).
  static constexpr double automaticDimension = -1;

  explicit TableView(Rect frame = {}, Style style = Style::plain);
  std::string kind() const override { return "TableView"; }
  Style style() const { return style_; }

  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<TableViewDelegate>& delegate);

  // Metrics
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) {
    rowHeight_ = height;
    invalidateGeometry();
  }
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = height;
    invalidateGeometry();
  }
  /// Automatic: 28 for a section with a title or header view, else 0.
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    invalidateGeometry();
  }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    invalidateGeometry();
  }
  SeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(SeparatorStyle style) { separatorStyle_ = style; }
  bool cellLayoutMarginsFollowReadableWidth() const { return followsReadableWidth_; }
  void setCellLayoutMarginsFollowReadableWidth(bool follows) { followsReadableWidth_ = follows; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  // Cells and header views
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  /// Registers a cell class built with `T(TableViewCell::Style::default_, reuseIdentifier)`.
  template <class T>
  void registerCellClass(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier,
                 [reuseIdentifier] { return std::make_shared<T>(TableViewCell::Style::default_, reuseIdentifier); });
  }
  void registerHeaderFooterView(const std::string& reuseIdentifier, HeaderFooterFactory factory);
  template <class T>
  void registerHeaderFooterClass(const std::string& reuseIdentifier) {
    registerHeaderFooterView(reuseIdentifier, [reuseIdentifier] { return std::make_shared<T>(reuseIdentifier); });
  }
  /// A pooled cell, else a new one of the registered kind; nullptr when neither exists.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
  /// As above, but never nullptr: an unregistered identifier is logged and gives a plain cell.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);
  std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);

  // Reloading
  void reloadData();
  void reloadSections(const std::vector<int>& sections, RowAnimation animation = RowAnimation::automatic);
  void reloadRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation = RowAnimation::automatic);
  /// The data source has already dropped the rows. A count that does not match is logged and the
  /// whole table reloads.
  void deleteRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation = RowAnimation::automatic);
  /// Every reload and delete so far, oldest first.
  const std::vector<ListUpdate>& updates() const { return updates_; }

  // Structure and geometry (content coordinates)
  int numberOfSections();
  int numberOfRows(int section);
  Rect rectForSection(int section);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);
  Rect rectForRow(IndexPath indexPath);
  std::optional<IndexPath> indexPathForRow(Point point);
  void scrollToRow(IndexPath indexPath, ScrollPosition position, bool animated);

  // Rows in view
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  /// The cell of a row in view; nullptr for rows out of view.
  std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  std::shared_ptr<View> headerView(int section);
  std::shared_ptr<View> footerView(int section);

  // Selection
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  /// Selects in code (nullopt clears the selection); no delegate is told.
  void selectRow(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
  void deselectRow(IndexPath indexPath, bool animated);
  /// The user's tap on a row, as described above. Returns whether a row was selected or deselected.
  bool tapRow(IndexPath indexPath);

  // Editing
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated = false);
  /// The user's swipe-to-delete and confirm: asks `canEditRowAt` and the editing style, then hands
  /// the delete to the data source. Returns whether it was handed on.
  bool deleteRowByUser(IndexPath indexPath);

  void setFrame(Rect frame) override;
  void layoutSubviews() override;
  std::string screenText() const override;
  bool showsInScreenText(const View& subview) const override;
  bool selectIndex(int index) override;
  bool selectIndexPath(int section, int item) override;
  bool deleteIndexPath(int section, int item) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct SectionGeometry {
    double top = 0;
    double headerHeight = 0;
    std::vector<double> rowHeights;
    double footerHeight = 0;
    double height() const;
  };
  // Orders the views the table manages: section, then header (0), rows (1), footer (2), then row.
  struct Slot {
    int section;
    int part;
    int row;
    friend auto operator<=>(const Slot&, const Slot&) = default;
  };

  void invalidateGeometry();
  void resetData();
  const std::vector<SectionGeometry>& geometry();
  void updateVisibleViews();
  void ensureVisibleViews();
  Rect visibleRect();
  bool validIndexPath(IndexPath indexPath);
  void showView(const std::shared_ptr<View>& view, Slot slot, Rect frame);
  void hideView(const std::shared_ptr<View>& view);
  void recycleCell(const std::shared_ptr<TableViewCell>& cell);
  void recycleHeaderFooter(const std::shared_ptr<View>& view);
  std::shared_ptr<View> makeHeaderFooter(int section, bool header);
  void dropCells(const std::function<bool(IndexPath)>& which);
  void dropHeadersAndFooters(const std::function<bool(int)>& which);
  void setCellSelected(IndexPath indexPath, bool selected, bool animated);
  void record(ListUpdate update) { updates_.push_back(std::move(update)); }

  Style style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double estimatedRowHeight_ = 0;
  double sectionHeaderHeight_ = automaticDimension;
  double sectionFooterHeight_ = automaticDimension;
  SeparatorStyle separatorStyle_ = SeparatorStyle::singleLine;
  bool followsReadableWidth_ = false;
  std::shared_ptr<View> backgroundView_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;

  std::optional<std::vector<SectionGeometry>> geometry_;
  bool viewsDirty_ = true;
  bool updatingViews_ = false;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
  std::map<int, std::shared_ptr<View>> headers_;
  std::map<int, std::shared_ptr<View>> footers_;
  std::map<const View*, Slot> slots_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::string, HeaderFooterFactory> headerFooterFactories_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> cellPool_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewHeaderFooterView>>> headerFooterPool_;
  std::set<IndexPath> selected_;
  std::vector<ListUpdate> updates_;
};

}  // namespace platform::ui
