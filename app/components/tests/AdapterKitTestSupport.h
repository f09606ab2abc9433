// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/components/CollectionViewAdapter.h"
#include "app/components/CollectionViewCells.h"
#include "app/components/DataSource.h"
#include "app/components/SectionCellHooks.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Nib.h"

namespace brenvold::testing {

/// A text cell that records what the adapter kit told it.
class NameCell : public CollectionViewModelCell<NameCell, std::string>,
                 public CellReadOnlyHandling,
                 public SelectableCell,
                 public EditObservingCell {
 public:
  // Serves as the interface file's name in registerCellNib, and tests compare a cell's reuse
  // identifier with such names.
  static constexpr const char* typeName = "NameCell";
  std::string shown;
  // Empty until setEditingEnabled is called, so a test can tell a cell that was never told from
  // one that was told false.
  std::optional<bool> editingEnabled;
  int selections = 0;
  // Weak, so the cell does not keep the observer alive. Locking it gives null when no observer was
  // handed over.
  std::weak_ptr<EditObserver> observer;

  // A cell without a model shows empty text.
  void configure() override { shown = vm().value_or(""); }
  void setEditingEnabled(bool enabled) override { editingEnabled = enabled; }
  void didSelect() override { ++selections; }
  void setObserver(std::weak_ptr<EditObserver> editObserver) override { observer = std::move(editObserver); }
};

class AddCell : public CollectionViewModelCell<AddCell, std::string> {
 public:
  static constexpr const char* typeName = "AddCell";
};

class EmptyCell : public CollectionViewModelCell<EmptyCell, std::string> {
 public:
  static constexpr const char* typeName = "EmptyCell";
};

/// An app row that shows inclusion instead of selection.
class AppRowCell : public CollectionViewModelCell<AppRowCell, std::string>, public AppInclusionCell {
 public:
  static constexpr const char* typeName = "AppRowCell";
  // Empty until setIncluded is called, which keeps "not told" apart from "not included".
  std::optional<bool> included;
  // The model string is itself the uuid, so it can be matched against the strings in
  // PickableApps::chosen.
  std::optional<std::string> includedAppUuid() const override { return vm(); }
  void setIncluded(bool value) override { included = value; }
};

/// Names with a set of selected item numbers; a toggle reports the item.
class SelectableNames : public ArrayDataSource<std::string>, public SelectableDataSource {
 public:
  using ArrayDataSource::ArrayDataSource;
  // Tests also assign this directly, which notifies nobody.
  std::set<int> selected;
  bool isSelected(int item) const override { return selected.count(item) != 0; }
  void toggleSelection(int item) override {
    // erase returns how many entries it removed, so 0 means the item was not selected and has to
    // be added. Toggling 2 on an empty set gives {2}, and toggling it again gives an empty set.
    if (!selected.erase(item)) selected.insert(item);
    // Sent after the set has changed, so an observer that asks isSelected gets the new state.
    observatory().dataSourceDidChangeItemAt(*this, item);
  }
};

/// Apps chosen by uuid, as the app picker's source keeps them.
class PickableApps : public ArrayDataSource<std::string>, public SelectableDataSource, public AppSelectionDataSource {
 public:
  using ArrayDataSource::ArrayDataSource;
  std::set<std::string> chosen;
  const std::set<std::string>& selectedApps() const override { return chosen; }
  // The item number is turned into a uuid through the list, and at() throws for a number outside
  // it.
  bool isSelected(int item) const override { return chosen.count(items().at(static_cast<std::size_t>(item))) != 0; }
  void toggleSelection(int item) override {
    const auto& uuid = items().at(static_cast<std::size_t>(item));
    // The same erase-or-insert toggle as in SelectableNames, but keyed by uuid, so a choice does
    // not depend on the item's position.
    if (!chosen.erase(uuid)) chosen.insert(uuid);
    observatory().dataSourceDidChangeItemAt(*this, item);
  }
};

class CountingEditObserver : public EditObserver {
 public:
  int edits = 0;
  void didEdit() override { ++edits; }
};

/// Interface files for the test cells and a 375-point-wide flow-layout collection view.
class AdapterKitTest : public ::testing::Test {
 protected:
  // Clears earlier registrations first, so each test starts with just these four. The sizes differ
  // per cell, and tests compare them with the sizes the adapters report.
  AdapterKitTest() {
    platform::ui::Nib::resetForTesting();
    registerCellNib<NameCell>({200, 40});
    registerCellNib<AddCell>({200, 30});
    registerCellNib<EmptyCell>({200, 20});
    registerCellNib<AppRowCell>({300, 60});
  }
  ~AdapterKitTest() override { platform::ui::Nib::resetForTesting(); }

  template <class Cell>
  static void registerCellNib(platform::ui::Size size) {
    // The factory captures the size by value because it can run after this function has returned.
    // Each run makes a new cell with a frame of that size.
    platform::ui::Nib::registerNib(Cell::typeName, [size] {
      auto cell = std::make_shared<Cell>();
      cell->setFrame(platform::ui::Rect(0, 0, size.width, size.height));
      return platform::ui::Nib::TopLevelObjects{cell};
    });
  }

  // Must stay declared before collectionView, whose initializer uses it; members are initialized
  // in declaration order.
  std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout =
      std::make_shared<platform::ui::CollectionViewFlowLayout>();
  std::shared_ptr<platform::ui::CollectionView> collectionView =
      std::make_shared<platform::ui::CollectionView>(platform::ui::Rect(0, 0, 375, 2000), layout);
};

}  // namespace brenvold::testing
