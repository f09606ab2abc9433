// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextRange.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Declares a search field and the delegate that hears of its editing. The input calls `enterText`,
// `pressReturn` and `tap` act as the user and report to the delegate, while plain setters such as
// `setText` change state silently. Focus links the two as well: the delegate can refuse it, and is
// told when editing begins and ends. The bar holds its delegate weakly, so someone else must own
// it.
class SearchBar;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar&) {}
  virtual void searchBarTextDidEndEditing(SearchBar&) {}
  virtual void searchBarTextDidChange(SearchBar&, const std::string& searchText) { (void)searchText; }
  virtual void searchBarSearchButtonClicked(SearchBar&) {}
  virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

/// A search field. Typing reports each change to the delegate; the return key is the search button.
class SearchBar : public View {
 public:
  // The trailing underscore is needed because `default` is a keyword.
  enum class BarStyle { default_, black };
  using View::View;
  std::string kind() const override { return "SearchBar"; }

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows, bool animated = false) {
    (void)animated;
    showsCancel_ = shows;
  }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  const std::optional<Color>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { barTint_ = color; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
  // While this is on, as it is at first, `pressReturn` returns false for an empty text and tells
  // the delegate nothing.
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }

  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // Without a delegate editing is allowed. The delegate is asked anew on each call, and the cast
  // is there because its callback takes a non-const bar.
  bool canBecomeFirstResponder() const override {
    auto d = delegate();
    return !d || d->searchBarShouldBeginEditing(const_cast<SearchBar&>(*this));
  }
  bool isTextInput() const override { return true; }

  std::string screenText() const override;
  // The field is found by its identifier or its placeholder, not by the text typed into it; an
  // empty identifier is skipped so that it is never offered as a name.
  bool matchesField(const TitleMatch& name) const override {
    return (!accessibilityIdentifier().empty() && name.matches(accessibilityIdentifier())) ||
           (placeholder_ && name.matches(*placeholder_));
  }
  // The title exists only while the cancel button shows, in step with `tap`, which returns false
  // without it.
  bool matchesTitle(const TitleMatch& title) const override { return showsCancel_ && title.matches("Cancel"); }
  /// The cancel button.
  bool tap() override;
  bool enterText(const std::string& text) override;
  bool pressReturn() override;

 protected:
  void didBecomeFirstResponder() override {
    // The local shared pointer keeps the delegate alive for the length of the call.
    if (auto d = delegate()) d->searchBarTextDidBeginEditing(*this);
  }
  void didResignFirstResponder() override {
    if (auto d = delegate()) d->searchBarTextDidEndEditing(*this);
  }

 private:
  std::string text_;
  std::optional<std::string> placeholder_;
  bool showsCancel_ = false;
  BarStyle barStyle_ = BarStyle::default_;
  std::optional<Color> barTint_;
  ReturnKeyType returnKeyType_ = ReturnKeyType::search;
  bool enablesReturnKey_ = true;
  std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace platform::ui
