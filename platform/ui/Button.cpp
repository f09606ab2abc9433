// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/ScreenText.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// Keeps a button's content in maps keyed by control state and answers with the value for the
// current state, falling back to selected and normal. The label and image view are created only
// when asked for, so the maps are the source and refreshContent copies the current values into
// whichever views exist. The setters of titles, title colours and images therefore end with
// refreshContent. A tap sets the highlight around the touch-down actions and clears it again.
Button::Button(ButtonType type, Rect frame) : Control(frame), type_(type) {}

template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  // With highlighted and selected both set and no entry for the pair, the selected entry wins over
  // the normal one; a highlighted entry is not tried.
  if (auto it = values.find(state); it != values.end()) return it->second;
  // Highlighted while selected falls back to selected, then everything to normal.
  if (state & ControlState::selected) {
    if (auto it = values.find(ControlState::selected); it != values.end()) return it->second;
  }
  if (auto it = values.find(ControlState::normal); it != values.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (title)
    titles_[state] = std::move(*title);
  else
    titles_.erase(state);
  refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (color)
    titleColors_[state] = *color;
  else
    titleColors_.erase(state);
  refreshContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
  if (auto color = lookup(titleColors_, state)) return color;
  // With no colour stored, a system button takes its tint and a custom one white, so the result is
  // never empty.
  return type_ == ButtonType::system ? std::optional<Color>(tintColor()) : std::optional<Color>(Color::whiteColor());
}

void Button::setTitleShadowColor(std::optional<Color> color, unsigned state) {
  if (color)
    titleShadowColors_[state] = *color;
  else
    titleShadowColors_.erase(state);
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
  return lookup(titleShadowColors_, state);
}

void Button::setImage(ImagePtr image, unsigned state) {
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refreshContent();
}

ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  if (image)
    backgroundImages_[state] = std::move(image);
  else
    backgroundImages_.erase(state);
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

std::shared_ptr<Label> Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFont(15));
    addSubview(titleLabel_);
    // Fills the new label at once, since setters called before it existed had nothing to update.
    refreshContent();
  }
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    addSubview(imageView_);
    refreshContent();
  }
  return imageView_;
}

void Button::refreshContent() {
  if (titleLabel_) {
    titleLabel_->setText(currentTitle());
    if (auto color = currentTitleColor()) titleLabel_->setTextColor(*color);
  }
  if (imageView_) imageView_->setImage(currentImage());
}

Size Button::sizeThatFits(Size) const {
  // Measures with the label's font once there is a label, else with the 15-point font titleLabel()
  // would give it. Widths add and heights take the larger: a 40x18 title with a 20x24 image gives
  // 60x24 before the content insets.
  Font font = titleLabel_ ? titleLabel_->font() : Font::systemFont(15);
  Size title = TextMeasurer::size(currentTitle().value_or(""), font);
  Size image = currentImage() ? currentImage()->size() : Size{};
  return {title.width + image.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
          std::max(title.height, image.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

std::string Button::screenText() const {
  std::string out;
  if (auto title = currentTitle()) out = ScreenText::quote(*title);
  if (auto image = currentImage()) out += (out.empty() ? "image=" : " image=") + ImageView::describe(image);
  return out + stateText();
}

bool Button::matchesTitle(const TitleMatch& title) const {
  if (auto current = currentTitle(); current && title.matches(*current)) return true;
  if (!accessibilityIdentifier().empty() && title.matches(accessibilityIdentifier())) return true;
  auto image = currentImage();
  return !currentTitle() && image && image->name() && title.matches(*image->name());
}

bool Button::tap() {
  if (!isReachable()) return false;
  // Holds a reference for the whole tap, because an action may drop the last other owner of the
  // button.
  auto self = shared_from_this();
  setHighlighted(true);
  sendActions(ControlEvent::touchDown);
  // Cleared before the main actions run, so they see the button's state without the highlight.
  setHighlighted(false);
  sendActions(ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered);
  return true;
}

}  // namespace platform::ui
