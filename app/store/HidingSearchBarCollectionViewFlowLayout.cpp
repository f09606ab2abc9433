// SPDX-License-Identifier: Apache-2.0
#include "app/store/HidingSearchBarCollectionViewFlowLayout.h"

#include <algorithm>

#include "app/support/DeviceUtility.h"
#include "platform/ui/CollectionView.h"

namespace brenvold {

using platform::ui::Point;
using platform::ui::Size;

namespace {

// Sizes the tiles of a grid and makes room for a search header that scrolls with them. The tile
// size comes from the delegate, or from the device when there is none. The header logic applies
// only while the delegate's search component is in scrollable mode; otherwise content size and
// resting offset stay as the base layout and the drag give them.
Size deviceTileSize() {
  if (DeviceUtility::runOnIPad()) return {163.5, 190};
  if (DeviceUtility::runsOnIPhoneProResolution() || DeviceUtility::runsOnIPhoneSEResolution()) return {175, 190};
  if (DeviceUtility::runOnIPhone4() || DeviceUtility::runsOnIPhone5Resolution()) return {148, 190};
  return {195, 190};
}

}  // namespace

void HidingSearchBarCollectionViewFlowLayout::setDelegate(
    std::weak_ptr<HidingSearchBarCollectionViewFlowLayoutDelegate> delegate) {
  delegate_ = std::move(delegate);
  // Only a live delegate changes the size; clearing it keeps the last one until configure() runs
  // again.
  if (auto target = delegate_.lock()) setItemSize(target->itemSize());
}

void HidingSearchBarCollectionViewFlowLayout::configure() {
  const auto target = delegate();
  setItemSize(target ? target->itemSize() : deviceTileSize());
  setFooterReferenceSize({0, 0});
  setMinimumInteritemSpacing(16);
  setMinimumLineSpacing(20);
  setSectionInset({8, 16, 8, 16});
  setScrollDirection(ScrollDirection::vertical);
}

bool HidingSearchBarCollectionViewFlowLayout::inScrollableMode() const {
  const auto target = delegate();
  const auto search = target ? target->search() : nullptr;
  return search && search->mode() == SearchMode::scrollable;
}

Size HidingSearchBarCollectionViewFlowLayout::collectionViewContentSize() const {
  Size size = CollectionViewFlowLayout::collectionViewContentSize();
  const auto grid = collectionView();
  if (grid && inScrollableMode()) {
    // With 300 points of tiles, a 600 point grid and a 50 point header, the height becomes 650,
    // which leaves just the header's 50 points to scroll.
    size.height = std::max(size.height, grid->frame().size.height + SearchComponent::kHeaderHeight);
  }
  return size;
}

Point HidingSearchBarCollectionViewFlowLayout::targetContentOffset(Point proposed, Point velocity) const {
  (void)velocity;
  const double headerHeight = headerReferenceSize().height;
  if (!inScrollableMode() || proposed.y >= headerHeight) return proposed;
  // delegate() was set a moment ago, or inScrollableMode() would have answered false.
  if (!delegate()->shouldSnapSearchBar()) return proposed;
  const auto grid = collectionView();
  const auto superview = grid ? grid->superview() : nullptr;
  const double pan = grid ? grid->panGestureRecognizer()->translationInView(superview.get()).y : 0;
  // The threshold favours the direction of the drag. With a 50 point header and a proposed offset
  // of 30, a downward pan (limit 40) rests at 0 and shows the header, while an upward one (limit
  // 10) rests at 50 and hides it.
  const double factor = pan > 0 ? 0.8 : 0.2;
  return {proposed.x, proposed.y < factor * headerHeight ? 0 : headerHeight};
}

SearchBarHeaderReuseableView::SearchBarHeaderReuseableView()
    : platform::ui::CollectionReusableView(platform::ui::Rect(0, 0, 320, SearchComponent::kHeaderHeight)) {}

std::shared_ptr<SearchBarHeaderReuseableView> SearchBarHeaderReuseableView::fromNib() {
  auto header = std::make_shared<SearchBarHeaderReuseableView>();
  header->searchBar = std::make_shared<platform::ui::SearchBar>();
  header->searchBar->setFrame(header->bounds());
  header->searchBar->setAccessibilityIdentifier("search");
  header->addSubview(header->searchBar);
  return header;
}

}  // namespace brenvold
