// SPDX-License-Identifier: Apache-2.0
#include "app/education/ExamItemCell.h"

#include "app/education/EditorCellViews.h"

namespace brenvold {

using platform::ui::Rect;

// Shows one named switch and reports its changes. configure copies the model's name and value into
// the views and remembers the editing model, which a flip of the switch then notifies before the
// model's own callback runs.
ExamItemCell::ExamItemCell() : CollectionViewModelCell(Rect(0, 0, 300, 44)) {
  label = addCellSubview<platform::ui::Label>(*this, Rect(12, 2, 220, 40), "");
  switcher = addCellSubview<platform::ui::Switch>(*this, Rect(240, 6, 51, 31), "");
  switcher->addTarget(platform::ui::ControlEvent::valueChanged, [this] { onValueChanged(); });
}

void ExamItemCell::configure() {
  // Without a model the views keep what they last showed.
  if (!vm()) return;
  label->setText(vm()->name);
  switcher->setAccessibilityIdentifier(vm()->name);
  switcher->setOn(vm()->value);
  layer().cornerRadius = 4;
  // Held weakly, so a cell doesn't keep the editing model alive; onValueChanged skips it once it
  // is gone.
  observer = vm()->dataController;
}

void ExamItemCell::onValueChanged() {
  if (auto edited = observer.lock()) edited->didEdit();
  if (vm() && vm()->onChanged) vm()->onChanged(switcher->isOn());
}

}  // namespace brenvold
