// SPDX-License-Identifier: Apache-2.0
#include "app/store/SearchComponent.h"

#include <algorithm>

#include "app/support/MainQueue.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

using platform::ui::SearchBar;

// Keeps one search text while the bar that edits it changes place with the page's width.
// updateSearchBar picks the mode and its bar, and searchBarChanged then takes over the delegate
// role, fills in the text and reports it. Typing and clearing reach the page through the same
// callback. In scrollable mode the bar is a section header that is hidden by scrolling past its
// height.
std::shared_ptr<SearchComponent> SearchComponent::create(std::weak_ptr<platform::ui::ViewController> parent,
                                                         OnSearched onSearched,
                                                         std::shared_ptr<platform::ui::CollectionView> collectionView) {
  // The constructor is protected, which rules out make_shared; shared ownership is needed for the
  // weak_from_this calls.
  return std::shared_ptr<SearchComponent>(
      new SearchComponent(std::move(parent), std::move(onSearched), std::move(collectionView)));
}

SearchComponent::SearchComponent(std::weak_ptr<platform::ui::ViewController> parent, OnSearched onSearched,
                                 std::shared_ptr<platform::ui::CollectionView> collectionView)
    : parent_(std::move(parent)), onSearched_(std::move(onSearched)), collectionView_(std::move(collectionView)) {}

void SearchComponent::updateMode() {
  const auto parent = parent_.lock();
  // With the page gone, the last mode stays in force.
  if (!parent) return;
  if (parent->traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::regular) {
    mode_ = shouldSupportInNavigationBar ? SearchMode::inNavigationBar : SearchMode::scrollable;
  } else {
    mode_ = searchBarHeader ? SearchMode::header : SearchMode::scrollable;
  }
}

void SearchComponent::updateSearchBar() {
  const SearchMode oldMode = mode_;
  // Taken before updateMode changes the mode: an offset of exactly 44 means that the header was
  // scrolled just out of sight.
  const bool restedHidden =
      oldMode == SearchMode::scrollable && collectionView_ && collectionView_->contentOffset().y == kHeaderHeight;
  updateMode();
  switch (mode_) {
    case SearchMode::header:
      setSearchBar(searchBarHeader);
      break;
    case SearchMode::scrollable:
      setSearchBar(searchBarScrollable);
      break;
    case SearchMode::inNavigationBar:
      setSearchBar(searchBarInNavigationBar);
      break;
  }
  // The bar was set above even for an unchanged mode, so a newly assigned bar is still picked up;
  // only the reload and scrolling are skipped.
  if (mode_ == oldMode || !collectionView_) return;
  collectionView_->reloadData();
  if (mode_ == SearchMode::scrollable) {
    // A running search keeps its scroll position instead of having its bar hidden. An empty string
    // counts as one here, as only nullopt means no search.
    if (searchText_) return;
    // Lays out the reloaded content first, so that the offset applies to the new layout.
    collectionView_->layoutIfNeeded();
    if (searchBarScrollable) collectionView_->setContentOffset({0, kHeaderHeight}, false);
  } else if (restedHidden) {
    collectionView_->layoutIfNeeded();
    // The scrolling header no longer applies, so the 44 that hid it would now cut off the top of
    // the content.
    collectionView_->setContentOffset({0, 0}, false);
  }
}

void SearchComponent::setSearchBar(std::shared_ptr<SearchBar> bar) {
  auto previous = std::move(searchBar_);
  searchBar_ = std::move(bar);
  searchBarChanged(previous);
}

void SearchComponent::searchBarChanged(const std::shared_ptr<SearchBar>& previous) {
  // Setting the same bar again, or none, neither touches a delegate nor reports.
  if (!searchBar_ || searchBar_ == previous) return;
  auto owner = std::dynamic_pointer_cast<SearchComponent>(searchBar_->delegate());
  if (owner && owner.get() != this) {
    // The bar moves over from another page's component, with its text.
    owner->setSearchBar(nullptr);
    // The owner's text is still there, because setting its bar to null returns early in
    // searchBarChanged. It replaces this component's text, even when it is nullopt.
    searchText_ = owner->searchText_;
  }
  searchBar_->setText(searchText_.value_or(""));
  searchBar_->setDelegate(weak_from_this());
  report();
}

void SearchComponent::report() {
  if (onSearched_) onSearched_(searchText_);
}

bool SearchComponent::isSearchBarVisible() const {
  if (mode_ != SearchMode::scrollable || !collectionView_) return false;
  const auto visible = collectionView_->indexPathsForVisibleSupplementaryElements(
      platform::ui::CollectionView::elementKindSectionHeader);
  // The bar is the header of the first section, hence index path (0, 0).
  return std::find(visible.begin(), visible.end(), platform::ui::IndexPath(0, 0)) != visible.end();
}

void SearchComponent::showSearchBar(bool animated) {
  if (mode_ == SearchMode::scrollable && isSearchBarVisible()) return;
  if (collectionView_) collectionView_->setContentOffset({0, 0}, animated);
}

void SearchComponent::clearSearch(bool animated, bool notify) {
  searchText_.reset();
  if (searchBar_) searchBar_->setText("");
  if (notify) report();
  if (searchBarScrollable && collectionView_) {
    // Scrollable mode hides the header again with 44; the other modes go to the top.
    collectionView_->setContentOffset({0, mode_ == SearchMode::scrollable ? kHeaderHeight : 0}, animated);
  }
  if (searchBar_ && searchBar_->isFirstResponder()) searchBar_->resignFirstResponder();
}

void SearchComponent::toggleSearch(bool animated) {
  // Read before the calls below scroll the header, and reused for the later focus change. Outside
  // scrollable mode it is false, so a toggle there shows and focuses the bar.
  const bool hide = isSearchBarVisible();
  if (hide) {
    clearSearch(animated, true);
  } else {
    showSearchBar(animated);
  }
  postToMainAfter(platform::Seconds(kFocusDelaySeconds), weak_from_this(), [hide](SearchComponent& self) {
    // Checked when the delay ends, since the bar may have moved to another component by then.
    if (!self.searchBar_) return;
    if (hide) {
      self.searchBar_->resignFirstResponder();
    } else {
      self.searchBar_->becomeFirstResponder();
    }
  });
}

void SearchComponent::searchBarTextDidChange(SearchBar&, const std::string& text) {
  // Emptying the field stores an empty string, not nullopt; clearSearch resets it fully.
  searchText_ = text;
  report();
}

void SearchComponent::searchBarSearchButtonClicked(SearchBar& bar) { bar.resignFirstResponder(); }
void SearchComponent::searchBarTextDidEndEditing(SearchBar& bar) { bar.resignFirstResponder(); }
// Cancel gives up the keyboard but keeps the text and the results.
void SearchComponent::searchBarCancelButtonClicked(SearchBar& bar) { bar.resignFirstResponder(); }

}  // namespace brenvold
