// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/components/ProgrammingError.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Nib.h"

namespace brenvold {

// Cells and headers are laid out in interface files named after their type: each such class
// declares `static constexpr const char* typeName`, which is also its reuse identifier.

/// A cell class as a value: its type name.
struct CellType {
  std::string name;
  template <class Cell>
  static CellType of() {
    return {Cell::typeName};
  }
  friend bool operator==(const CellType&, const CellType&) = default;
};

/// Base of the kit's cells; `configure` fills the outlets from the cell's model.
class CustomCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  virtual void configure() {}
};

/// Base of section headers and other supplementary views.
class CustomCollectionReusableView : public platform::ui::CollectionReusableView {
 public:
  using CollectionReusableView::CollectionReusableView;
};

/// Makes the cell of one item.
class CellBuilder {
 public:
  virtual ~CellBuilder() = default;
  virtual CellType cellType() const = 0;
  virtual std::shared_ptr<platform::ui::CollectionViewCell> cell(platform::ui::CollectionView& collectionView,
                                                                 platform::ui::IndexPath indexPath) const = 0;
};

/// The frame size of the first top-level object of the interface file, or 0×0 when there is none
/// or it is not a view.
platform::ui::Size nibSize(const std::string& nibName);
template <class ViewClass>
platform::ui::Size nibSize() {
  return nibSize(ViewClass::typeName);
}

/// Registers the interface file named after the cell type for cells of the same reuse identifier.
void registerCellType(platform::ui::CollectionView& collectionView, const CellType& cellType);
template <class Cell>
void registerCellType(platform::ui::CollectionView& collectionView) {
  registerCellType(collectionView, CellType::of<Cell>());
}

/// Registers the interface file named after the view class as a supplementary view of the kind.
void registerSupplementaryViewType(platform::ui::CollectionView& collectionView, const std::string& typeName,
                                   const std::string& kind);
template <class ViewClass>
void registerSupplementaryViewType(platform::ui::CollectionView& collectionView, const std::string& kind) {
  registerSupplementaryViewType(collectionView, ViewClass::typeName, kind);
}

/// The supplementary view registered under the class's type name; another class is a programming error.
template <class ViewClass>
std::shared_ptr<ViewClass> dequeueSupplementaryView(platform::ui::CollectionView& collectionView,
                                                    const std::string& kind, platform::ui::IndexPath indexPath) {
  auto view = std::dynamic_pointer_cast<ViewClass>(
      collectionView.dequeueReusableSupplementaryView(kind, ViewClass::typeName, indexPath));
  if (!view) programmingError(std::string("supplementary view is not a ") + ViewClass::typeName);
  return view;
}

/// A cell showing one view model.
template <class Derived, class VM>
class CollectionViewModelCell : public CustomCollectionViewCell {
 public:
  using ViewModel = VM;
  using CustomCollectionViewCell::CustomCollectionViewCell;

  const std::optional<VM>& vm() const { return vm_; }
  void setVm(std::optional<VM> vm) { vm_ = std::move(vm); }

  /// The cell registered under the class's type name with the model set and configured; none when
  /// that identifier gives a cell of another class.
  static std::shared_ptr<Derived> dequeue(platform::ui::CollectionView& collectionView,
                                          platform::ui::IndexPath indexPath, VM viewModel) {
    auto cell = std::dynamic_pointer_cast<Derived>(collectionView.dequeueReusableCell(Derived::typeName, indexPath));
    if (!cell) return nullptr;
    cell->setVm(std::move(viewModel));
    cell->configure();
    return cell;
  }

  /// Builds a cell of the class for one model; never fails (a plain cell stands in).
  struct Builder : CellBuilder {
    VM vm;
    explicit Builder(VM viewModel) : vm(std::move(viewModel)) {}
    CellType cellType() const override { return CellType::of<Derived>(); }
    std::shared_ptr<platform::ui::CollectionViewCell> cell(platform::ui::CollectionView& collectionView,
                                                           platform::ui::IndexPath indexPath) const override {
      if (auto cell = Derived::dequeue(collectionView, indexPath, vm)) return cell;
      return std::make_shared<platform::ui::CollectionViewCell>();
    }
  };

 private:
  std::optional<VM> vm_;
};

}  // namespace brenvold
