// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"

namespace platform::ui {

class CollectionViewFlowLayout;

/// Per-section and per-item metrics for a flow layout, asked of the collection view's delegate.
/// Each answers nullopt to use the layout's own property.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual std::optional<Size> sizeForItemAt(CollectionView& collectionView, CollectionViewLayout& layout,
                                            IndexPath indexPath) {
    (void)collectionView, (void)layout, (void)indexPath;
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSectionAt(CollectionView& collectionView, CollectionViewLayout& layout,
                                                      int section) {
    (void)collectionView, (void)layout, (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAt(CollectionView& collectionView,
                                                               CollectionViewLayout& layout, int section) {
    (void)collectionView, (void)layout, (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAt(CollectionView& collectionView,
                                                                    CollectionViewLayout& layout, int section) {
    (void)collectionView, (void)layout, (void)section;
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView& collectionView,
                                                              CollectionViewLayout& layout, int section) {
    (void)collectionView, (void)layout, (void)section;
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView& collectionView,
                                                              CollectionViewLayout& layout, int section) {
    (void)collectionView, (void)layout, (void)section;
    return std::nullopt;
  }
};

/// Lines of items. With vertical scrolling each section is its header, its top inset, rows of
/// items placed left to right at the minimum inter-item spacing (a row breaks when the next item
/// would pass the right inset; rows are as high as their highest item and `minimumLineSpacing`
/// apart), its bottom inset and its footer. The width is the collection view's width less its
/// content insets. Horizontal scrolling is the same with the axes swapped (columns from top to
/// bottom, sections from left to right, headers as wide as their reference width). The content
/// size is the collection view's width (height when horizontal) by the sum of the sections.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  enum class ScrollDirection { vertical, horizontal };

  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size) {
    itemSize_ = size;
    invalidateLayout();
  }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) {
    lineSpacing_ = spacing;
    invalidateLayout();
  }
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) {
    interitemSpacing_ = spacing;
    invalidateLayout();
  }
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets insets) {
    sectionInset_ = insets;
    invalidateLayout();
  }
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(Size size) {
    headerSize_ = size;
    invalidateLayout();
  }
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(Size size) {
    footerSize_ = size;
    invalidateLayout();
  }
  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection direction) {
    direction_ = direction;
    invalidateLayout();
  }

  void prepare() override;
  Size collectionViewContentSize() const override { return contentSize_; }
  std::vector<LayoutAttributes> layoutAttributesForElements(Rect rect) const override;
  std::optional<LayoutAttributes> layoutAttributesForItem(IndexPath indexPath) const override;
  std::optional<LayoutAttributes> layoutAttributesForSupplementaryView(const std::string& kind,
                                                                       IndexPath indexPath) const override;

 private:
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_;
  Size footerSize_;
  ScrollDirection direction_ = ScrollDirection::vertical;

  /// A section's first item in `itemFrames_`, where it starts along the scrolling axis, and the
  /// lengths there of its header (at its start) and footer (at its end, the next section's start);
  /// across, they span the layout's width. So a list of many sections keeps no frame for either.
  struct Section {
    std::size_t firstItem = 0;
    double start = 0;
    double headerLength = 0;
    double footerLength = 0;
  };
  /// Where a header or footer starts along the scrolling axis, and its length there.
  struct Band {
    double start = 0;
    double length = 0;
  };

  std::size_t sectionCount() const { return sections_.empty() ? 0 : sections_.size() - 1; }
  /// The section at `index`; nullptr outside the sections.
  const Section* section(int index) const;
  /// The items of `section` (never the closing entry).
  std::size_t itemsOf(const Section& section) const { return (&section + 1)->firstItem - section.firstItem; }
  Band headerOf(const Section& section) const { return {section.start, section.headerLength}; }
  Band footerOf(const Section& section) const {
    return {(&section + 1)->start - section.footerLength, section.footerLength};
  }
  /// The frame of `band`; none where it has no length.
  std::optional<Rect> frameOf(const Band& band) const;

  /// The direction and width across of the last layout, which the bands are read with.
  bool vertical_ = true;
  double cross_ = 0;
  Size contentSize_;
  /// One entry per section and one more that closes the last (where the items and the content end).
  std::vector<Section> sections_;
  /// The frames of every section's items, one after the other: a catalogue's list has tens of
  /// thousands, so an item's index path and kind are not kept beside its frame.
  std::vector<Rect> itemFrames_;
};

}  // namespace platform::ui
