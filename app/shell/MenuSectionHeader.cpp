// SPDX-License-Identifier: Apache-2.0
#include "app/shell/MenuSectionHeader.h"

#include "platform/foundation/Font.h"
#include "platform/ui/Image.h"

namespace brenvold {

using platform::Color;
using platform::ui::Rect;
using platform::ui::AutoresizingMask::flexibleHeight;
using platform::ui::AutoresizingMask::flexibleWidth;

// Shows a section's title over a background that depends on the theme: a stretched divider image
// in the light one, a faint white layer in the other. The constructor only styles the label; the
// first setMenuSection puts the views in, and later calls just change the text. The header must
// therefore be owned by a shared_ptr and given a section before it shows anything.
MenuSectionHeader::MenuSectionHeader(Rect frame, bool lightTheme) : ImageView(frame), lightTheme_(lightTheme) {
  // Keeps 16 points free at each side and 2 above and below, so a header 32 high gets a label 28
  // high.
  textLabel_ = std::make_shared<platform::ui::Label>(Rect(16, 2, frame.width() - 32, frame.height() - 4));
  textLabel_->setAutoresizingMask(flexibleWidth);
  textLabel_->setBackgroundColor(Color::clear());
  const Color text = lightTheme_ ? Color::white(112 / 255.0) : Color::white(1, 128 / 255.0);
  textLabel_->setTextColor(text);
  textLabel_->setHighlightedTextColor(text);
  textLabel_->setFont(platform::Font::systemFont(13));
  if (lightTheme_) {
    textLabel_->setShadowColor(Color::whiteColor());
    textLabel_->setShadowOffset({0, 1});
  }
}

void MenuSectionHeader::buildOnce() {
  // Views go in once the header is owned (it cannot hand itself out while being made).
  if (built_) return;
  built_ = true;
  const Rect cover(0, 0, frame().width(), frame().height());
  if (lightTheme_) {
    auto divider = platform::ui::Image::named("bg_menu_light_divider.png");
    auto background = std::make_shared<platform::ui::ImageView>(cover);
    // A missing asset leaves the background without an image.
    background->setImage(divider ? divider->stretchableImage(0, 2) : nullptr);
    background->setAutoresizingMask(flexibleWidth | flexibleHeight);
    addSubview(background);
  } else {
    auto background = std::make_shared<platform::ui::View>(cover);
    background->setAutoresizingMask(flexibleWidth | flexibleHeight);
    background->setBackgroundColor(Color::white(1, 15 / 255.0));
    addSubview(background);
  }
  // Added last so that the title lies over the background.
  addSubview(textLabel_);
}

void MenuSectionHeader::setMenuSection(std::shared_ptr<MainMenuSection> section) {
  buildOnce();
  menuSection_ = std::move(section);
  // A missing section or title clears the text, so a reused header does not keep the former one.
  textLabel_->setText(menuSection_ ? menuSection_->title() : std::nullopt);
}

}  // namespace brenvold
