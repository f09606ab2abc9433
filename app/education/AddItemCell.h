// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/ButtonConfig.h"
#include "app/components/CollectionViewCells.h"
#include "platform/ui/Button.h"

namespace brenvold {

/// The add row after a section's items: an outlined button whose look its interface file gives.
class AddItemCell : public CollectionViewModelCell<AddItemCell, ButtonConfig> {
 public:
  static constexpr const char* typeName = "AddItemCell";

  AddItemCell();
  void awakeFromNib();
  /// Shows nothing of the model; the button answers to the model's operation name.
  void configure() override;
  void onButtonPressed();

  std::shared_ptr<platform::ui::Button> button;
};

}  // namespace brenvold
