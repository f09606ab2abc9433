// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/ButtonConfig.h"
#include "app/components/CollectionViewCells.h"
#include "platform/ui/Button.h"

namespace brenvold {

/// Stands for an empty section: a filled button titled with the section's add title.
class NoContentButtonCell : public CollectionViewModelCell<NoContentButtonCell, ButtonConfig> {
 public:
  static constexpr const char* typeName = "NoContentButtonCell";

  NoContentButtonCell();
  void awakeFromNib();
  /// The title; the button also answers to the model's operation name.
  void configure() override;
  void onButtonPressed();

  std::shared_ptr<platform::ui::Button> button;
};

}  // namespace brenvold
