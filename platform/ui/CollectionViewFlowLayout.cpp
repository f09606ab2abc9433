// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>
#include <optional>

namespace platform::ui {

// Wraps items into lines section by section and answers geometry queries from the stored result.
// The prepare pass walks the sections along the scrolling axis, keeping all item frames in one
// flat array and, per section, its start, first item and header and footer lengths. The query
// methods only read that state, so they describe the last prepare. Invalidation is counted here
// and passed on to the collection view, if there is one.
void CollectionViewLayout::invalidateLayout() {
  ++invalidations_;
  if (auto view = collectionView()) view->layoutInvalidated();
}

void CollectionViewFlowLayout::prepare() {
  sections_.clear();
  itemFrames_.clear();
  contentSize_ = {};
  cross_ = 0;
  auto view = collectionView();
  // The old results are already cleared, so a layout without a view ends up empty rather than
  // stale.
  if (!view) return;
  // Null when the delegate is not a flow layout delegate; the layout's own sizes and spacings then
  // apply, as they do wherever the delegate returns no value.
  auto d = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view->delegate());
  const bool vertical = direction_ == ScrollDirection::vertical;
  const EdgeInsets content = view->contentInset();
  const double cross = std::max(0.0, vertical ? view->bounds().width() - content.left - content.right
                                              : view->bounds().height() - content.top - content.bottom);
  // Works along the scrolling axis ("main") and across it ("cross"), then maps back to x and y.
  auto rect = [&](double main, double across, double mainLength, double crossLength) {
    return vertical ? Rect(across, main, crossLength, mainLength) : Rect(main, across, mainLength, crossLength);
  };
  double main = 0;
  const int sections = std::max(0, view->numberOfSections());
  // The extra entry closes the list, so that the last section also has a following entry to be
  // measured against.
  sections_.resize(static_cast<std::size_t>(sections) + 1);
  // Each section's place among the items first, so that there is room for every item at once (a
  // long list would otherwise be copied as it grows).
  std::size_t allItems = 0;
  for (int s = 0; s < sections; ++s) {
    sections_[static_cast<std::size_t>(s)].firstItem = allItems;
    allItems += static_cast<std::size_t>(std::max(0, view->numberOfItems(s)));
  }
  // Sections of 3, 0 and 2 items start at 0, 3 and 3, and this closing entry holds 5.
  sections_.back().firstItem = allItems;
  itemFrames_.reserve(allItems);
  for (int s = 0; s < sections; ++s) {
    Section& section = sections_[static_cast<std::size_t>(s)];
    section.start = main;
    // A header or footer's length along the scrolling axis (none at 0 or less).
    auto supplementary = [&](Size reference) {
      const double length = vertical ? reference.height : reference.width;
      if (length <= 0) return 0.0;
      // Moves the running position, so the header must be measured before the items and the footer
      // after them.
      main += length;
      return length;
    };
    section.headerLength =
        supplementary(d ? d->referenceSizeForHeaderInSection(*view, *this, s).value_or(headerSize_) : headerSize_);

    const int items = static_cast<int>(itemsOf(section));
    // An empty section adds no insets, only its header and footer.
    if (items > 0) {
      EdgeInsets inset = d ? d->insetForSectionAt(*view, *this, s).value_or(sectionInset_) : sectionInset_;
      double lineSpacing = d ? d->minimumLineSpacingForSectionAt(*view, *this, s).value_or(lineSpacing_) : lineSpacing_;
      double itemSpacing =
          d ? d->minimumInteritemSpacingForSectionAt(*view, *this, s).value_or(interitemSpacing_) : interitemSpacing_;
      const double crossStart = vertical ? inset.left : inset.top;
      const double crossEnd = cross - (vertical ? inset.right : inset.bottom);
      main += vertical ? inset.top : inset.left;
      double across = crossStart;
      double lineLength = 0;
      bool lineStarted = false;
      for (int i = 0; i < items; ++i) {
        Size size = d ? d->sizeForItemAt(*view, *this, IndexPath(s, i)).value_or(itemSize_) : itemSize_;
        double mainLength = vertical ? size.height : size.width;
        double crossLength = vertical ? size.width : size.height;
        // An item too long for the line still goes first on one, since nothing wraps before the
        // section's first item. The tolerance absorbs rounding on exact fits: with a cross size of
        // 320, insets of 10, no item spacing and items of 100, the third ends at 310 and stays,
        // while the fourth would reach 410 and wraps.
        if (lineStarted && across + crossLength > crossEnd + 1e-9) {
          main += lineLength + lineSpacing;
          across = crossStart;
          lineLength = 0;
        }
        itemFrames_.push_back(rect(main, across, mainLength, crossLength));
        across += crossLength + itemSpacing;
        // Items share the line's leading edge; the longest one decides where the next line begins.
        lineLength = std::max(lineLength, mainLength);
        lineStarted = true;
      }
      // Wrapping adds only finished lines, so the last one is added here, without line spacing
      // after it.
      main += lineLength + (vertical ? inset.bottom : inset.right);
    }

    section.footerLength =
        supplementary(d ? d->referenceSizeForFooterInSection(*view, *this, s).value_or(footerSize_) : footerSize_);
  }
  sections_.back().start = main;
  // Kept with the frames so that frameOf builds header and footer rectangles with the axis and
  // cross size used in this pass.
  vertical_ = vertical;
  cross_ = cross;
  contentSize_ = vertical ? Size{cross, main} : Size{main, cross};
}

// Headers and footers span the whole cross size, ignoring section insets; one without length has
// no frame.
std::optional<Rect> CollectionViewFlowLayout::frameOf(const Band& band) const {
  if (band.length <= 0) return std::nullopt;
  return vertical_ ? Rect(0, band.start, cross_, band.length) : Rect(band.start, 0, band.length, cross_);
}

// Results come in section order: header, items, footer. Every item frame is tested, so the cost
// grows with the total item count.
std::vector<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElements(Rect rect) const {
  std::vector<LayoutAttributes> found;
  for (std::size_t s = 0; s < sectionCount(); ++s) {
    const Section& section = sections_[s];
    const int sectionIndex = static_cast<int>(s);
    if (const auto header = frameOf(headerOf(section)); header && header->intersects(rect)) {
      found.push_back({IndexPath(sectionIndex, 0), CollectionView::elementKindSectionHeader, *header});
    }
    for (std::size_t i = 0; i < itemsOf(section); ++i) {
      const Rect& frame = itemFrames_[section.firstItem + i];
      if (frame.intersects(rect)) found.push_back({IndexPath(sectionIndex, static_cast<int>(i)), {}, frame});
    }
    if (const auto footer = frameOf(footerOf(section)); footer && footer->intersects(rect)) {
      found.push_back({IndexPath(sectionIndex, 0), CollectionView::elementKindSectionFooter, *footer});
    }
  }
  return found;
}

// Null for an index out of range. The pointer lasts only until the next prepare, which rebuilds
// the sections.
const CollectionViewFlowLayout::Section* CollectionViewFlowLayout::section(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= sectionCount()) return nullptr;
  return &sections_[static_cast<std::size_t>(index)];
}

std::optional<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(IndexPath indexPath) const {
  const Section* section = this->section(indexPath.section);
  if (!section || indexPath.item < 0 || static_cast<std::size_t>(indexPath.item) >= itemsOf(*section)) {
    return std::nullopt;
  }
  return LayoutAttributes{indexPath, {}, itemFrames_[section->firstItem + static_cast<std::size_t>(indexPath.item)]};
}

// Headers and footers exist only at item 0 of their section; other items, other kinds and zero
// lengths give none.
std::optional<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, IndexPath indexPath) const {
  const Section* section = this->section(indexPath.section);
  if (!section || indexPath.item != 0) return std::nullopt;
  const std::optional<Rect> frame = kind == CollectionView::elementKindSectionHeader   ? frameOf(headerOf(*section))
                                    : kind == CollectionView::elementKindSectionFooter ? frameOf(footerOf(*section))
                                                                                       : std::nullopt;
  if (!frame) return std::nullopt;
  return LayoutAttributes{indexPath, kind, *frame};
}

}  // namespace platform::ui
