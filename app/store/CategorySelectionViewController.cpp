// SPDX-License-Identifier: Apache-2.0
#include "app/store/CategorySelectionViewController.h"

#include <algorithm>

#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/session/AppSettings.h"
#include "app/session/CategoryModel.h"
#include "app/support/StringHelpers.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

namespace {

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

// Shows the store's category filter as a grouped table with three sections: a switch for grouping,
// a switch for apps without a category, and one row per category with a checkmark. The delegate
// owns the categories and the selection, and the table reads both from it whenever it builds a
// cell. A tap or a switch copies the selection, changes one entry and hands the copy back. The
// section numbers are also the order on screen, and kSectionCount has to grow with them.
constexpr int kGroupingSection = 0;
constexpr int kWithoutCategorySection = 1;
constexpr int kCategoriesSection = 2;
constexpr int kSectionCount = 3;

constexpr const char* kCategoryCellIdentifier = "CategoryCell";

// Looks the key up in the main bundle directly, whereas other texts on this screen go through
// localizedStringForKey.
std::string standardLocalizedString(std::string_view key) { return platform::Bundle::main().localizedString(key); }

// Falls back to a fixed blue when there is no shell configuration.
platform::Color popoverSecondaryTint() {
  const auto configuration = shellConfiguration();
  return configuration ? configuration->secondaryTintColor() : colorWithRGBHex(0x45A4FF);
}

bool isChosen(const CategorySelection& selection, const std::shared_ptr<CategoryModel>& category) {
  return selection.isChosen(category);
}

}  // namespace

CategorySelectionViewController::CategorySelectionViewController() : TableViewController(TableView::Style::grouped) {}

// The identifiers must be registered before the table asks for its first cell, since cellForRowAt
// dequeues by them.
void CategorySelectionViewController::loadView() {
  TableViewController::loadView();
  const auto table = tableView();
  table->registerCellClass<GroupAppsByCategoryCell>(GroupAppsByCategoryCell::kReuseIdentifier);
  table->registerCellClass<WithoutCategoryCell>(WithoutCategoryCell::kReuseIdentifier);
  table->registerCellClass<TableViewCell>(kCategoryCellIdentifier);
}

void CategorySelectionViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  tableView()->setTintColor(popoverSecondaryTint());
}

void CategorySelectionViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  const auto table = tableView();
  table->numberOfSections();  // counts the rows, which sizes the content
  // The table scrolls and bounces only if its rows don't fit: content 500 high in bounds of 400
  // scrolls, content of 300 stays still.
  const bool taller = table->contentSize().height > table->bounds().size.height;
  table->setBounces(taller);
  table->setScrollEnabled(taller);
}

// The width is the inherited one, capped at kMaximumWidth. The height is added up from the table's
// own section and footer rectangles, so it follows the number of categories. Asking for the size
// doesn't load the view; until the view is loaded the height is 0.
platform::ui::Size CategorySelectionViewController::preferredContentSize() const {
  const double width = std::min(TableViewController::preferredContentSize().width, kMaximumWidth);
  double height = 0;
  if (const auto table = std::dynamic_pointer_cast<TableView>(viewIfLoaded())) {
    for (int section = 0; section < kSectionCount; ++section) {
      height += table->rectForSection(section).size.height + table->rectForFooterInSection(section).size.height;
    }
  }
  return {width, height};
}

// Gives null without a delegate and for a row outside the list, so callers need only one check. A
// non-null result also tells them that the delegate is there, and they use it without testing
// again.
std::shared_ptr<CategoryModel> CategorySelectionViewController::categoryAt(int row) const {
  if (!categorySelectionDelegate || row < 0) return nullptr;
  const auto& categories = categorySelectionDelegate->categories();
  return static_cast<std::size_t>(row) < categories.size() ? categories[static_cast<std::size_t>(row)] : nullptr;
}

int CategorySelectionViewController::numberOfSections(TableView&) { return kSectionCount; }

int CategorySelectionViewController::numberOfRowsInSection(TableView&, int section) {
  switch (section) {
    case kGroupingSection:
    case kWithoutCategorySection:
      return 1;
    case kCategoriesSection:
      // Without a delegate the section stays in place but has no rows.
      return categorySelectionDelegate ? static_cast<int>(categorySelectionDelegate->categories().size()) : 0;
    default:
      return 0;
  }
}

// The two switch sections return early, and what is left is treated as a category row. Cells are
// reused, so the state shown is read afresh on each call.
std::shared_ptr<TableViewCell> CategorySelectionViewController::cellForRowAt(TableView& table, IndexPath indexPath) {
  const auto self = std::static_pointer_cast<CategorySelectionViewController>(shared_from_this());
  if (indexPath.section == kGroupingSection) {
    auto cell = std::dynamic_pointer_cast<GroupAppsByCategoryCell>(
        table.dequeueReusableCell(GroupAppsByCategoryCell::kReuseIdentifier, indexPath));
    // Covers a dequeued cell that is missing or of another class.
    if (!cell) cell = std::make_shared<GroupAppsByCategoryCell>();
    cell->setDelegate(std::static_pointer_cast<GroupAppsByCategoryCellDelegate>(self));
    cell->setTitle(standardLocalizedString("Group Apps By Category"));
    // The store's container read the setting first, taking the server's answer when none was stored.
    cell->groupAppsByCategorySwitch()->setOn(AppSettings::instance()->groupAppsByCategory(std::nullopt));
    return cell;
  }
  if (indexPath.section == kWithoutCategorySection) {
    auto cell = std::dynamic_pointer_cast<WithoutCategoryCell>(
        table.dequeueReusableCell(WithoutCategoryCell::kReuseIdentifier, indexPath));
    if (!cell) cell = std::make_shared<WithoutCategoryCell>();
    cell->setDelegate(std::static_pointer_cast<WithoutCategoryCellDelegate>(self));
    cell->setTitle(standardLocalizedString("Without category"));
    const auto without = categorySelectionDelegate ? categorySelectionDelegate->withoutCategory() : nullptr;
    // Off when there is no delegate or it has no category standing for "without"; the null test
    // comes first and guards the use of the delegate after it.
    cell->withoutCategorySwitch()->setOn(without && isChosen(categorySelectionDelegate->categorySelection(), without));
    return cell;
  }
  auto cell = table.dequeueReusableCell(kCategoryCellIdentifier, indexPath);
  cell->setTintColor(popoverSecondaryTint());
  if (const auto category = categoryAt(indexPath.item)) {
    cell->textLabel()->setText(category->name());
    cell->setAccessoryType(isChosen(categorySelectionDelegate->categorySelection(), category)
                               ? TableViewCell::AccessoryType::checkmark
                               : TableViewCell::AccessoryType::none);
  }
  return cell;
}

std::optional<std::string> CategorySelectionViewController::titleForHeaderInSection(TableView&, int section) {
  switch (section) {
    case kGroupingSection:
      return standardLocalizedString("Group Apps");
    case kWithoutCategorySection:
      return localizedStringForKey("Categories");
    default:
      return std::nullopt;
  }
}

std::optional<std::string> CategorySelectionViewController::titleForFooterInSection(TableView&, int section) {
  switch (section) {
    case kGroupingSection:
      return standardLocalizedString("GroupAppsByCategoryHint");
    case kWithoutCategorySection:
      return localizedStringForKey("WithoutCategoriesHint");
    case kCategoriesSection:
      return localizedStringForKey("SelectedCategoriesHint");
    default:
      return std::nullopt;
  }
}

// Returning no path refuses the selection, so the two switch rows react to their switches and not
// to a tap on the row.
std::optional<IndexPath> CategorySelectionViewController::willSelectRowAt(TableView&, IndexPath indexPath) {
  if (indexPath.section != kCategoriesSection) return std::nullopt;
  return indexPath;
}

void CategorySelectionViewController::didSelectRowAt(TableView& table, IndexPath indexPath) {
  platform::RunLoop::assertMainThread();
  if (indexPath.section != kCategoriesSection) return;
  const auto category = categoryAt(indexPath.item);
  if (!category) return;
  // This is a copy: the change takes effect only when it is handed back through
  // setCategorySelection.
  auto selection = categorySelectionDelegate->categorySelection();
  // Writes an entry even where the category had none. With everything chosen and no entries, the
  // first tap finds true from the state of the rest and stores false for this category alone; the
  // others stay chosen.
  selection[category] = !isChosen(selection, category);
  categorySelectionDelegate->setCategorySelection(std::move(selection));
  // Must follow the hand-back, because the rebuilt cell reads its checkmark from the delegate's
  // selection.
  table.reloadRows({indexPath}, TableView::RowAnimation::automatic);
}

// Takes the same path as a row tap but stores the switch's value instead of toggling. No row is
// reloaded, as the switch already shows its new state.
void CategorySelectionViewController::withoutCategorySwitched(bool isOn) {
  platform::RunLoop::assertMainThread();
  if (!categorySelectionDelegate) return;
  const auto without = categorySelectionDelegate->withoutCategory();
  if (!without) return;
  auto selection = categorySelectionDelegate->categorySelection();
  selection[without] = isOn;
  categorySelectionDelegate->setCategorySelection(std::move(selection));
}

void CategorySelectionViewController::groupAppsByCategorySwitched(bool isOn) {
  platform::RunLoop::assertMainThread();
  // The new value goes to the delegate alone; this screen doesn't write it to AppSettings, from
  // which the switch is filled when its cell is built.
  if (categorySelectionDelegate) categorySelectionDelegate->setGroupAppsByCategory(isOn);
}

}  // namespace brenvold
