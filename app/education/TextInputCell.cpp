// SPDX-License-Identifier: Apache-2.0
#include "app/education/TextInputCell.h"

#include "app/education/EditorCellViews.h"
#include "platform/foundation/Bundle.h"

namespace brenvold {

using platform::ui::Rect;

// Builds a row with a fixed label and an editable text field, fills the field from the cell's
// config, and passes each edit first to the config's callback and then to the edit observer.
TextInputCell::TextInputCell() : CollectionViewModelCell(Rect(0, 0, 300, 44)) {
  name = addCellSubview<platform::ui::Label>(*this, Rect(12, 2, 80, 40), "");
  name->setText(platform::Bundle::main().localizedString("Name"));
  textField = addCellSubview<platform::ui::TextField>(*this, Rect(100, 2, 190, 40), "Name");
  textField->addTarget(platform::ui::ControlEvent::editingChanged, [this] { textFieldDidChange(); });
}

void TextInputCell::configure() {
  if (!vm()) return;
  textField->setText(vm()->value);
  textField->setEnabled(vm()->canEdit);
  // Kept as a weak pointer, so the row does not keep the editing model alive; textFieldDidChange
  // locks it before use.
  observer = vm()->dataController;
}

void TextInputCell::textFieldDidChange() {
  if (vm() && vm()->onChanged) vm()->onChanged(textField->text());
  if (auto edited = observer.lock()) edited->didEdit();
}

}  // namespace brenvold
