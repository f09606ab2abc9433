// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/SelectAppActionButton.h"

#include "app/catalog/CatalogImages.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenText.h"

namespace brenvold {

using platform::Color;
using platform::Font;
using namespace platform::ui;

namespace {
// Builds a list button that switches between a titled pill and a menu icon. create sets colours
// and font and ends in the pill look; showButtonAsMenu swaps the pictures, and the size and
// picture calculations use whatever picture is current. Going back to the pill does not bring back
// the title, so callers set it after showButtonAsMenu. menu_ and titleAlpha_ are kept so that
// screenText can tell what is visible.
constexpr unsigned kPressedStates[] = {ControlState::highlighted, ControlState::selected,
                                       ControlState::highlighted | ControlState::selected};
}  // namespace

std::shared_ptr<SelectAppActionButton> SelectAppActionButton::create(Rect frame) {
  auto button = std::make_shared<SelectAppActionButton>(frame);
  const Color grey = Color::rgba(80 / 255.0, 80 / 255.0, 80 / 255.0);
  button->setTitleColor(grey);
  button->setTitleColor(Color::rgba(grey.red, grey.green, grey.blue, 128 / 255.0), ControlState::disabled);
  button->setTitleShadowColor(Color::white(1, 96 / 255.0));
  button->titleLabel()->setShadowOffset({0, 1});
  button->titleLabel()->setFont(Font::systemFont(11));
  button->setClipsToBounds(true);
  button->showButtonAsMenu(false);
  return button;
}

// Pictures are stored per state, so each look clears what the other one set; otherwise a pressed
// menu button would still have the pressed pill behind its icon.
void SelectAppActionButton::showButtonAsMenu(bool menu) {
  menu_ = menu;
  if (menu) {
    setTitle(std::nullopt);
    for (unsigned state : {ControlState::normal, ControlState::disabled}) setBackgroundImage(nullptr, state);
    for (unsigned state : kPressedStates) setBackgroundImage(nullptr, state);
    setImage(catalogImageNamed("ic_list_menu_default.png"));
    for (unsigned state : kPressedStates) setImage(catalogImageNamed("ic_list_menu_active.png"), state);
  } else {
    setBackgroundImage(catalogImageNamed("btn_list_default.png")->stretchableImage(5, 14));
    for (unsigned state : kPressedStates) {
      setBackgroundImage(catalogImageNamed("btn_list_pressed.png")->stretchableImage(5, 14), state);
    }
    setBackgroundImage(catalogImageNamed("btn_list_disabled.png")->stretchableImage(5, 14), ControlState::disabled);
    setImage(nullptr);
    for (unsigned state : kPressedStates) setImage(nullptr, state);
  }
  setBackgroundColor(Color::clear());
}

void SelectAppActionButton::setTitleAlpha(double alpha) {
  titleAlpha_ = alpha;
  titleLabel()->setAlpha(alpha);
}

Size SelectAppActionButton::sizeThatFits(Size size) const {
  Size fitted = Button::sizeThatFits(size);
  if (currentImage()) fitted.width += 10;
  return fitted;
}

Rect SelectAppActionButton::imageRectForContentRect(Rect contentRect) const {
  const Size image = currentImage() ? currentImage()->size() : Size{};
  // On a phone, a button 64 wide with a picture 20 wide puts the picture at x = 64 - 20 - 10 = 34.
  // Without a picture the size is zero.
  const double inset = Device::current().isPad() ? 5 : 10;
  return Rect(frame().size.width - image.width - inset,
              contentRect.minY() + (contentRect.size.height - image.height) / 2, image.width, image.height);
}

Rect SelectAppActionButton::backgroundRectForBounds(Rect bounds) const {
  const auto& in = backgroundEdgeInsets_;
  return Rect(bounds.minX() + in.left, bounds.minY() + in.top, bounds.size.width - in.left - in.right,
              bounds.size.height - in.top - in.bottom);
}

std::string SelectAppActionButton::screenText() const {
  if (menu_) return "menu" + stateText();
  const auto title = currentTitle();
  // With no visible title only the state text is left, and its first character, which would follow
  // the title, is dropped. The empty case is tested first because substr(1) on an empty string
  // throws.
  if (!title || titleAlpha_ <= 0) return stateText().empty() ? "" : stateText().substr(1);
  return ScreenText::quote(*title) + stateText();
}

}  // namespace brenvold
