// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/components/CollectionViewCells.h"
#include "app/components/SectionCellHooks.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

namespace brenvold {

struct ExamItemCellConfig {
  bool value = false;
  /// Already localized; the switch answers to it in the screen text.
  std::string name;
  std::function<void(bool)> onChanged;
  /// The editing model, told of each change.
  std::weak_ptr<EditObserver> dataController;
};

/// The lesson editor's exam switch. It stays operable in the read-only mode.
class ExamItemCell : public CollectionViewModelCell<ExamItemCell, ExamItemCellConfig> {
 public:
  using Config = ExamItemCellConfig;
  static constexpr const char* typeName = "ExamItemCell";

  ExamItemCell();
  void configure() override;
  /// The switch: marks the model edited, then `onChanged` with the switch's state.
  void onValueChanged();

  std::shared_ptr<platform::ui::Label> label;
  std::shared_ptr<platform::ui::Switch> switcher;
  std::weak_ptr<EditObserver> observer;
};

}  // namespace brenvold
