// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/components/CollectionViewCells.h"
#include "app/components/SectionCellHooks.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace brenvold {

struct TextInputCellConfig {
  std::string value;
  std::function<void(std::string)> onChanged;
  bool canEdit = true;
  /// The editing model, told of each change.
  std::weak_ptr<EditObserver> dataController;
};

/// The lesson editor's name row. Its field answers to "Name" in the screen text.
class TextInputCell : public CollectionViewModelCell<TextInputCell, TextInputCellConfig> {
 public:
  using Config = TextInputCellConfig;
  static constexpr const char* typeName = "TextInputCell";

  TextInputCell();
  void configure() override;
  /// Each change of the text: `onChanged` with it, then the model is marked edited.
  void textFieldDidChange();

  std::shared_ptr<platform::ui::TextField> textField;
  std::shared_ptr<platform::ui::Label> name;
  std::weak_ptr<EditObserver> observer;
};

}  // namespace brenvold
