// SPDX-License-Identifier: Apache-2.0
#include "app/education/NoContentButtonCell.h"

#include "app/education/EducationStyle.h"

namespace brenvold {

using platform::ui::Rect;

// Shows one button whose title and accessibility identifier configure copies from the model, while
// a tap looks the model up afresh and runs its action.
NoContentButtonCell::NoContentButtonCell() : CollectionViewModelCell(Rect(0, 0, 300, 50)) {
  button = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system, Rect(12, 6, 200, 38));
  contentView()->addSubview(button);
  button->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { onButtonPressed(); });
}

void NoContentButtonCell::awakeFromNib() {
  button->layer().cornerRadius = 4;
  button->setBackgroundColor(educationTintColor());
}

void NoContentButtonCell::configure() {
  // Without a model the button keeps the title and identifier it had before.
  if (!vm()) return;
  button->setTitle(vm()->title, platform::ui::ControlState::normal);
  button->setAccessibilityIdentifier(vm()->selector);
}

void NoContentButtonCell::onButtonPressed() {
  // A model without an action leaves the tap without effect.
  if (vm() && vm()->perform) vm()->perform();
}

}  // namespace brenvold
