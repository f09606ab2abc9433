// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginTheme.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"

namespace brenvold {

namespace ControlState = platform::ui::ControlState;

// Gives the login screen's controls fixed colours and layout, picking the light or dark look from
// the one flag set at construction. Each call writes straight to the control it is handed and
// remembers nothing. Styling a text field also adds a height constraint and, in the light theme, a
// subview, so it belongs once per field, while the colour setters can be repeated freely.
void LoginTheme::styleTextField(platform::ui::TextField& textField) const {
  // The field must already be owned by a shared_ptr, or shared_from_this has nothing to share.
  auto field = std::static_pointer_cast<platform::ui::TextField>(textField.shared_from_this());
  field->heightAnchor().constraintEqualToConstant(39)->setActive(true);
  field->setTextAlignment(platform::TextAlignment::center);
  field->layer().cornerRadius = 4;
  if (!isLightTheme_) return;
  auto underline = std::make_shared<platform::ui::View>();
  underline->setBackgroundColor(colorWithRGBHex(0xD0CECE));
  // Otherwise the view's frame would become constraints of its own and conflict with the four
  // activated next.
  underline->setTranslatesAutoresizingMaskIntoConstraints(false);
  field->addSubview(underline);
  platform::ui::LayoutConstraint::activate({
      underline->heightAnchor().constraintEqualToConstant(1),
      underline->leftAnchor().constraintEqualTo(field->leftAnchor()),
      field->rightAnchor().constraintEqualTo(underline->rightAnchor()),
      underline->bottomAnchor().constraintEqualTo(field->bottomAnchor()),
  });
}

void LoginTheme::styleErrorLabel(platform::ui::Label& label) const {
  if (isLightTheme_) {
    label.setTextColor(colorWithRGBHex(0xC01010));
    label.setShadowColor(platform::Color::whiteColor());
    label.setShadowOffset({0, 1});
  } else {
    label.setTextColor(colorWithRGBHex(0xFF3333));
  }
}

void LoginTheme::styleBackButton(platform::ui::Button& button) const {
  button.setTitleColor(isLightTheme_ ? colorWithRGBHex(0xA3A3A3) : platform::Color::whiteColor(), ControlState::normal);
  button.setTitleColor(colorWithRGBHex(0x878787), ControlState::disabled);
}

void LoginTheme::styleSubmitButton(platform::ui::Button& button, const Configuration* configuration) {
  // A null configuration is allowed and selects the fallback colour.
  button.setBackgroundColor(configuration ? configuration->tintColor() : colorWithRGBHex(0x95B507));
  button.setTitleColor(platform::Color::whiteColor(), ControlState::normal);
  button.setTitleColor(colorWithRGBHex(0x878787), ControlState::disabled);
}

}  // namespace brenvold
