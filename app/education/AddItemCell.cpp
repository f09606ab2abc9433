// SPDX-License-Identifier: Apache-2.0
#include "app/education/AddItemCell.h"

#include "app/education/EditorCellViews.h"
#include "app/education/EducationStyle.h"
#include "platform/ui/Image.h"

namespace brenvold {

using platform::ui::Rect;

// Draws the round add button of an add row and passes its tap to the operation held in the row's
// model; the model's selector serves as the button's accessibility identifier.
AddItemCell::AddItemCell() : CollectionViewModelCell(Rect(0, 0, 220, 60)) {
  button = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system, Rect(8, 8, 34, 34));
  button->setImage(platform::ui::Image::named("ic_add"));
  contentView()->addSubview(button);
  button->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onButtonPressed(); });
}

void AddItemCell::awakeFromNib() {
  const auto tint = educationTintColor();
  button->layer().borderWidth = 2;
  // Half of the button's 34-point side, so the outline closes to a circle.
  button->layer().cornerRadius = 17;
  button->layer().borderColor = tint;
  button->setTintColor(tint);
}

void AddItemCell::configure() { button->setAccessibilityIdentifier(vm() ? vm()->selector : ""); }

void AddItemCell::onButtonPressed() {
  // A tap without a model, or with a model that has no operation, does nothing.
  if (vm() && vm()->perform) vm()->perform();
}

}  // namespace brenvold
