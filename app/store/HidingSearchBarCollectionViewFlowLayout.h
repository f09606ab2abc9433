// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/store/SearchComponent.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/SearchBar.h"

namespace brenvold {

/// The list page as its grid's layout asks it.
class HidingSearchBarCollectionViewFlowLayoutDelegate {
 public:
  virtual ~HidingSearchBarCollectionViewFlowLayoutDelegate() = default;
  virtual platform::ui::Size itemSize() = 0;
  virtual std::shared_ptr<SearchComponent> search() = 0;
  /// False while refreshing; else whether the bar in use holds a non-empty text.
  virtual bool shouldSnapSearchBar() const = 0;
};

/// The list pages' flow layout: keeps the grid tall enough to scroll the search header out of view
/// and snaps the header fully in or out when a drag ends.
class HidingSearchBarCollectionViewFlowLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  std::shared_ptr<HidingSearchBarCollectionViewFlowLayoutDelegate> delegate() const { return delegate_.lock(); }
  /// Also takes the delegate's item size.
  void setDelegate(std::weak_ptr<HidingSearchBarCollectionViewFlowLayoutDelegate> delegate);
  /// Item size, no footers, spacing 16, line spacing 20, insets 8/16/8/16, vertical scrolling.
  void configure();

  platform::ui::Size collectionViewContentSize() const override;
  platform::ui::Point targetContentOffset(platform::ui::Point proposed, platform::ui::Point velocity) const override;

 private:
  bool inScrollableMode() const;
  std::weak_ptr<HidingSearchBarCollectionViewFlowLayoutDelegate> delegate_;
};

/// The grid's section header that carries the scrolling search bar.
class SearchBarHeaderReuseableView : public platform::ui::CollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "SearchBarHeaderReuseableView";
  /// A header as its interface file builds it (register this as the grid's header factory).
  static std::shared_ptr<SearchBarHeaderReuseableView> fromNib();
  SearchBarHeaderReuseableView();
  std::string kind() const override { return "SearchHeader"; }
  std::shared_ptr<platform::ui::SearchBar> searchBar;
};

}  // namespace brenvold
