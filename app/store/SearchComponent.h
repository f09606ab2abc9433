// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// Where a list page's search bar sits.
enum class SearchMode { header = 0, scrollable = 1, inNavigationBar = 2 };

/// The search of a store list page: keeps the text, picks the bar's placement by the page's
/// width, hands the text to the page and carries it between bars when the placement changes.
class SearchComponent : public platform::ui::SearchBarDelegate, public std::enable_shared_from_this<SearchComponent> {
 public:
  using OnSearched = std::function<void(const std::optional<std::string>&)>;
  /// Height of the scrolling search header.
  static constexpr double kHeaderHeight = 44;
  /// Delay of the keyboard change after a toggle.
  static constexpr double kFocusDelaySeconds = 0.5;

  static std::shared_ptr<SearchComponent> create(std::weak_ptr<platform::ui::ViewController> parent,
                                                 OnSearched onSearched,
                                                 std::shared_ptr<platform::ui::CollectionView> collectionView);

  virtual void updateMode();
  virtual void updateSearchBar();
  virtual void showSearchBar(bool animated);
  virtual void clearSearch(bool animated, bool notify);
  virtual void toggleSearch(bool animated);
  virtual bool isSearchBarVisible() const;

  SearchMode mode() const { return mode_; }
  const std::optional<std::string>& searchText() const { return searchText_; }
  const std::shared_ptr<platform::ui::SearchBar>& searchBar() const { return searchBar_; }
  /// Makes `bar` the bar in use; a new bar gets this component as delegate and the current text.
  void setSearchBar(std::shared_ptr<platform::ui::SearchBar> bar);
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }

  std::shared_ptr<platform::ui::SearchBar> searchBarInNavigationBar;
  std::shared_ptr<platform::ui::SearchBar> searchBarScrollable;
  std::shared_ptr<platform::ui::SearchBar> searchBarHeader;
  bool shouldSupportInNavigationBar = true;

  // Search-bar delegate
  void searchBarTextDidChange(platform::ui::SearchBar& bar, const std::string& text) override;
  void searchBarSearchButtonClicked(platform::ui::SearchBar& bar) override;
  void searchBarTextDidEndEditing(platform::ui::SearchBar& bar) override;
  void searchBarCancelButtonClicked(platform::ui::SearchBar& bar) override;

 protected:
  SearchComponent(std::weak_ptr<platform::ui::ViewController> parent, OnSearched onSearched,
                  std::shared_ptr<platform::ui::CollectionView> collectionView);

 private:
  void searchBarChanged(const std::shared_ptr<platform::ui::SearchBar>& previous);
  void report();

  std::weak_ptr<platform::ui::ViewController> parent_;
  OnSearched onSearched_;
  std::optional<std::string> searchText_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  SearchMode mode_ = SearchMode::scrollable;
  std::shared_ptr<platform::ui::SearchBar> searchBar_;
};

}  // namespace brenvold
