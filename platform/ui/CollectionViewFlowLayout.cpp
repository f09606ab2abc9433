// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace platform::ui {

void CollectionViewLayout::invalidateLayout() {
  ++invalidations_;
  if (auto view = collectionView()) view->layoutInvalidated();
}

void CollectionViewFlowLayout::prepare() {
  attributes_.clear();
  contentSize_ = {};
  auto view = collectionView();
  if (!view) return;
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
  const int sections = view->numberOfSections();
  // One place per item and at most a header and a footer per section, made at once (a long list
  // would otherwise be copied as it grows).
  std::size_t elements = 0;
  for (int s = 0; s < sections; ++s) elements += 2 + static_cast<std::size_t>(std::max(0, view->numberOfItems(s)));
  attributes_.reserve(elements);
  for (int s = 0; s < sections; ++s) {
    auto supplementary = [&](const char* kind, Size reference) {
      double length = vertical ? reference.height : reference.width;
      if (length <= 0) return;
      attributes_.push_back({IndexPath(s, 0), kind, rect(main, 0, length, cross)});
      main += length;
    };
    Size header = d ? d->referenceSizeForHeaderInSection(*view, *this, s).value_or(headerSize_) : headerSize_;
    supplementary(CollectionView::elementKindSectionHeader, header);

    const int items = view->numberOfItems(s);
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
        IndexPath path(s, i);
        Size size = d ? d->sizeForItemAt(*view, *this, path).value_or(itemSize_) : itemSize_;
        double mainLength = vertical ? size.height : size.width;
        double crossLength = vertical ? size.width : size.height;
        if (lineStarted && across + crossLength > crossEnd + 1e-9) {
          main += lineLength + lineSpacing;
          across = crossStart;
          lineLength = 0;
        }
        attributes_.push_back({path, {}, rect(main, across, mainLength, crossLength)});
        across += crossLength + itemSpacing;
        lineLength = std::max(lineLength, mainLength);
        lineStarted = true;
      }
      main += lineLength + (vertical ? inset.bottom : inset.right);
    }

    Size footer = d ? d->referenceSizeForFooterInSection(*view, *this, s).value_or(footerSize_) : footerSize_;
    supplementary(CollectionView::elementKindSectionFooter, footer);
  }
  contentSize_ = vertical ? Size{cross, main} : Size{main, cross};
}

std::vector<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElements(Rect rect) const {
  std::vector<LayoutAttributes> found;
  for (const auto& attributes : attributes_) {
    if (attributes.frame.intersects(rect)) found.push_back(attributes);
  }
  return found;
}

std::optional<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(IndexPath indexPath) const {
  for (const auto& attributes : attributes_) {
    if (attributes.elementKind.empty() && attributes.indexPath == indexPath) return attributes;
  }
  return std::nullopt;
}

std::optional<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, IndexPath indexPath) const {
  for (const auto& attributes : attributes_) {
    if (attributes.elementKind == kind && attributes.indexPath == indexPath) return attributes;
  }
  return std::nullopt;
}

}  // namespace platform::ui
