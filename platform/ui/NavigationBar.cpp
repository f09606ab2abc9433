// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/NavigationBar.h"

#include "platform/ui/ScreenText.h"

namespace platform::ui {

// Shows the top navigation item, with a back button named after the item below it, and routes taps
// by title to either. The text, the matching and the taps all go through backButtonTitle and
// itemTitled, and work from items_ afresh on each call. The navigation controller supplies the
// items, the back action and the width, which starts at 0.
NavigationBar::NavigationBar() : View(Rect(0, 0, 0, 44)) {}

std::optional<std::string> NavigationBar::shownTitle() const {
  return items_.empty() ? std::nullopt : items_.back()->title();
}

std::optional<std::string> NavigationBar::backButtonTitle() const {
  auto top = topItem();
  auto back = backItem();
  if (!top || !back || top->hidesBackButton()) return std::nullopt;
  // Left items take the back button's place unless the top item says they supplement it.
  if (!top->leftBarButtonItems().empty() && !top->leftItemsSupplementBackButton()) return std::nullopt;
  // A titled back item wins over the item's own title: "Mail" over "Inbox". Without either, the
  // button reads "Back"; an empty title is not replaced.
  if (back->backBarButtonItem() && back->backBarButtonItem()->title()) return back->backBarButtonItem()->title();
  return back->title().value_or("Back");
}

std::string NavigationBar::screenText() const {
  std::string out;
  auto top = topItem();
  if (auto back = backButtonTitle()) out += "< " + ScreenText::quote(*back) + " ";
  if (top) {
    for (const auto& item : top->leftBarButtonItems()) {
      if (item->isVisible()) out += item->screenText() + " ";
    }
  }
  if (top && top->titleView()) {
    out += top->titleView()->kind();
    if (auto text = top->titleView()->screenText(); !text.empty()) out += " " + text;
  } else if (const auto title = shownTitle(); title && !title->empty()) {
    out += ScreenText::quote(*title);
  } else if (!out.empty()) {
    // No title: the items alone, without an empty one between them.
    out.pop_back();
  }
  if (top) {
    // Right items are listed as they stand on screen: the first one is rightmost.
    const auto& right = top->rightBarButtonItems();
    // Stored as Edit, Share, the items read "Share Edit".
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
      if ((*it)->isVisible()) out += " " + (*it)->screenText();
    }
  }
  return out;
}

std::shared_ptr<BarButtonItem> NavigationBar::itemTitled(const TitleMatch& title) const {
  auto top = topItem();
  if (!top) return nullptr;
  // Left items win over right ones with the same title. Disabled items are returned too, so that
  // isEnabledForTitle and disabledReasonForTitle can report on them.
  for (const auto* list : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
    for (const auto& item : *list) {
      if (item->isVisible() && item->matchesTitle(title)) return item;
    }
  }
  return nullptr;
}

bool NavigationBar::matchesTitle(const TitleMatch& title) const {
  if (auto back = backButtonTitle(); back && (title.matches(*back) || title.text() == "<")) return true;
  return itemTitled(title) != nullptr;
}

bool NavigationBar::isEnabledForTitle(const TitleMatch& title) const {
  auto item = itemTitled(title);
  // No matching item counts as enabled, which covers the back button.
  return !item || item->isEnabled();
}

std::string NavigationBar::disabledReasonForTitle(const TitleMatch& title) const {
  auto item = itemTitled(title);
  return item ? item->disabledReason() : std::string();
}

bool NavigationBar::tapTitle(const TitleMatch& title) {
  // The item's action may change the bar's items.
  if (auto item = itemTitled(title)) return item->tap();
  // Reached only when no bar item matched, so an item with the same title as the back button takes
  // the tap.
  if (auto back = backButtonTitle(); back && (title.matches(*back) || title.text() == "<") && backAction_) {
    // A copy, so that the running function survives if the action sets a new back action.
    auto action = backAction_;
    action();
    return true;
  }
  return false;
}

}  // namespace platform::ui
