// SPDX-License-Identifier: Apache-2.0
#include "app/education/RestrictionItemCell.h"

#include "app/education/EditorCellViews.h"
#include "app/education/EducationStyle.h"

namespace brenvold {

using platform::ui::Rect;

// Ties a switch to a restriction item: configure reads the flag through the item's getter, and a
// change by the user goes back through its setter.
RestrictionItemCell::RestrictionItemCell() : CollectionViewModelCell(Rect(0, 0, 300, 50)) {
  label = addCellSubview<platform::ui::Label>(*this, Rect(12, 4, 220, 42), "");
  switcher = addCellSubview<platform::ui::Switch>(*this, Rect(240, 10, 51, 31), "");
  separatorView = addCellSubview<platform::ui::View>(*this, Rect(12, 49, 288, 1), "");
  switcher->addTarget(platform::ui::ControlEvent::valueChanged, [this] { onValueChanged(); });
}

void RestrictionItemCell::configure() {
  if (!vm() || !*vm()) return;
  const auto& item = **vm();
  label->setText(item.name);
  switcher->setAccessibilityIdentifier(item.name);
  // An unset flag and a missing getter both show as off.
  switcher->setOn(item.getter && item.getter().value_or(false));
  const auto tint = educationTintColor();
  setTintColor(tint);
  layer().cornerRadius = 4;
  separatorView->setHidden(true);
  switcher->setOnTintColor(tint);
}

void RestrictionItemCell::onValueChanged() {
  // The observer hears of the edit before the value is written, and even when the cell has no
  // item.
  if (auto edited = observer.lock()) edited->didEdit();
  if (!vm() || !*vm()) return;
  // This copy of the shared pointer keeps the item alive through both callbacks, even if one
  // replaces the cell's model.
  const auto item = *vm();
  if (item->setter) item->setter(switcher->isOn());
  if (item->onUpdated) item->onUpdated();
}

}  // namespace brenvold
