// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/CollectionViewAdapter.h"
#include "app/components/CollectionViewCells.h"
#include "app/components/SectionCellHooks.h"
#include "app/education/RestrictionItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

namespace brenvold {

/// A restriction switch of the lesson editor. Its switch follows the editor's read-only mode; the
/// switch answers to the restriction's title in the screen text.
class RestrictionItemCell : public CollectionViewModelCell<RestrictionItemCell, std::shared_ptr<RestrictionItem>>,
                            public CellReadOnlyHandling,
                            public EditObservingCell {
 public:
  static constexpr const char* typeName = "RestrictionItemCell";

  RestrictionItemCell();
  void configure() override;
  /// The switch: marks the model edited, writes the value, then lets the item's owner know.
  void onValueChanged();
  void setEditingEnabled(bool isEnabled) override { switcher->setEnabled(isEnabled); }
  void setObserver(std::weak_ptr<EditObserver> editObserver) override { observer = std::move(editObserver); }

  std::shared_ptr<platform::ui::Label> label;
  std::shared_ptr<platform::ui::Switch> switcher;
  std::shared_ptr<platform::ui::View> separatorView;
  std::weak_ptr<EditObserver> observer;
};

}  // namespace brenvold
