// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <string>

#include "platform/ui/Control.h"

namespace platform::ui {

/// Page dots. The current page is always a valid page (0 when there are none).
class PageControl : public Control {
 public:
  using Control::Control;
  std::string kind() const override { return "PageControl"; }

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Clamps the current page again, since the count may have shrunk: at index 4 of 5 pages, a new
    // count of 3 moves it to 2.
    setCurrentPage(current_);
  }
  int currentPage() const { return current_; }
  // The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs a range
  // that is not reversed. With 3 pages, 7 becomes 2 and -1 becomes 0.
  void setCurrentPage(int page) { current_ = std::clamp(page, 0, std::max(0, pages_ - 1)); }
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  const std::optional<Color>& pageIndicatorTintColor() const { return pageTint_; }
  void setPageIndicatorTintColor(std::optional<Color> color) { pageTint_ = color; }
  const std::optional<Color>& currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> color) { currentTint_ = color; }

  std::string screenText() const override {
    if (pages_ == 0 || (pages_ == 1 && hidesForSinglePage_)) return "none";
    // The index counts from 0 but the text from 1: index 1 of 3 pages gives "2/3".
    return std::to_string(current_ + 1) + "/" + std::to_string(pages_);
  }

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> pageTint_;
  std::optional<Color> currentTint_;
};

}  // namespace platform::ui
